#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QTcpServer>

class QSslSocket;

// An HTTPS server on loopback that plays the cloud service: token challenge
// and signed answer (the signature is checked), version check and package
// download. Everything it does is configurable through config().
class CloudEmulator : public QTcpServer
{
    Q_OBJECT
public:
    struct Config {
        bool challengeWith401 = false; // answer the challenge with HTTP 401
        bool challengeWithoutNonce = false;
        bool answerWithoutToken = false;
        int answerStatus = 200; // anything else fails the signed token request
        int tokenLifetimeSeconds = 3600;
        int versionStatus = 200;     // anything else fails the version request
        int versionReplyPadding = 0; // extra bytes of white space in the version reply
        QString offeredVersion = QStringLiteral("2.0.0");
        QString offeredUrl;            // empty: "latest version", nothing offered
        bool sendMd5 = false;          // md5 of the package in the version reply
        QString md5Override;           // sent instead of the real md5 when not empty
        QByteArray packageData;        // served under /packages/<any name>
        QString packageFile;           // served instead of packageData when set
        bool chunked = false;          // no Content-Length, chunked encoding
        int redirects = 0;             // redirects before the package is served
        bool relativeRedirect = false; // redirect targets given as relative paths
        bool redirectToHttp = false;   // redirect targets given as plain http URLs
        int packageStatus = 200;       // anything else fails the download
        int stallAtPercent = -1;       // stop sending at this percent ...
        int stallMs = -1;              // ... for this long (-1: until releaseStall())
        qint64 bytesPerSecond = 0;     // download rate limit; 0: as fast as possible
    };
    struct Request {
        QByteArray method;
        QByteArray path;
        QMap<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
    };

    explicit CloudEmulator(QObject *parent = nullptr);
    ~CloudEmulator() override;

    // Loads the server certificate and key (PEM) and listens on 127.0.0.1.
    bool start(const QString &certFile, const QString &keyFile, quint16 port = 0);
    QString baseUrl() const;
    // A URL under which the package is served, ending in the given name.
    QString packageUrl(const QString &name) const;

    Config &config() { return m_config; }
    QList<Request> requests() const { return m_requests; }
    void clearRequests() { m_requests.clear(); }
    int refusedSignatures() const { return m_refusedSignatures; }
    // Forgets every token handed out: later version requests get HTTP 401.
    void revokeTokens() { m_tokens.clear(); }
    // Resumes every download held by stallAtPercent.
    void releaseStall();

signals:
    void requestReceived(const QByteArray &method, const QByteArray &path);

protected:
    void incomingConnection(qintptr handle) override;

private:
    struct Connection;
    void onReadyRead(QSslSocket *socket);
    void handle(QSslSocket *socket, const Request &request);
    void handleToken(QSslSocket *socket, const Request &request);
    void handleVersion(QSslSocket *socket, const Request &request);
    void handlePackage(QSslSocket *socket, const Request &request);
    void pump(QSslSocket *socket);
    void respond(QSslSocket *socket, int status, const QByteArray &body,
                 const QByteArray &extraHeaders = {});
    QByteArray packageMd5() const;
    qint64 packageSize() const;

    Config m_config;
    QSslCertificate m_certificate;
    QSslKey m_key;
    QList<Request> m_requests;
    QHash<QSslSocket *, Connection *> m_connections;
    QSet<QString> m_nonces;
    QSet<QString> m_tokens;
    int m_refusedSignatures = 0;
};
