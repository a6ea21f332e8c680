#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QNetworkReply>
#include <QPointer>

class QSslSocket;

// An HTTP/1.1 GET read on the thread that owns the reply. Qt's own engine
// runs every request on a network thread and hands the body over in queued
// chunks, so a large download keeps two threads busy; here the body goes from
// the socket straight to the reader. Behaves as a QNetworkReply of Qt's engine
// with manual redirects: the same signals in the same order (metaDataChanged,
// readyRead, downloadProgress at most every 100 ms and once at the end,
// errorOccurred, finished), status and redirect attributes, raw and known
// headers, HTTP errors mapped to the same error codes, TLS errors reported
// through sslErrors().
class DirectHttpReply : public QNetworkReply
{
    Q_OBJECT
public:
    // Starts from the event loop, so no signal is emitted before the caller
    // has connected to it.
    explicit DirectHttpReply(const QNetworkRequest &request, QObject *parent = nullptr);
    ~DirectHttpReply() override;

    void abort() override;
    void close() override;
    qint64 bytesAvailable() const override;
    void ignoreSslErrors() override;
    void setReadBufferSize(qint64 size) override;

    // Error code of Qt's engine for an HTTP status of 400 or more.
    static NetworkError errorForStatus(int status);

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    void ignoreSslErrorsImplementation(const QList<QSslError> &errors) override;
    void sslConfigurationImplementation(QSslConfiguration &configuration) const override;

private:
    enum class Stage { Connecting, Head, Body, Done };
    enum class Framing { Length, Chunked, UntilClose };
    enum class ChunkStage { Size, Data, DataEnd, Trailer, Done };

    void start();
    void sendRequest();
    void onSocketReadyRead();
    void deliverQueued();
    void processBody();
    void onSocketDisconnected();
    void onSocketError();
    bool readHead();
    bool applyHead();
    bool decodeChunks();
    void deliver();
    qint64 directAvailable() const;
    qint64 arrived() const { return m_bodyTaken + directAvailable(); }
    void complete();
    void fail(NetworkError code, const QString &text);
    void releaseSocket();

    QPointer<QSslSocket> m_socket;
    Stage m_stage = Stage::Connecting;
    Framing m_framing = Framing::UntilClose;
    int m_status = 0;
    QByteArray m_reason;
    QList<QPair<QByteArray, QByteArray>> m_headers;
    qint64 m_headBytes = 0;
    qint64 m_contentLength = -1;
    // Body bytes taken off the socket, by the reader or into m_pending.
    qint64 m_bodyTaken = 0;
    // Body bytes that could not be handed over straight from the socket:
    // decoded chunks, or what was left unread when the socket closed.
    QByteArray m_pending;
    qint64 m_pendingPos = 0;
    QByteArray m_chunkRaw;
    ChunkStage m_chunkStage = ChunkStage::Size;
    qint64 m_chunkLeft = 0;
    // Body bytes announced to the reader by readyRead().
    qint64 m_lastArrived = 0;
    bool m_deliveryQueued = false;
    QElapsedTimer m_progressChoke;
    bool m_ignoreAllSslErrors = false;
    QList<QSslError> m_ignoredSslErrors;
};
