#pragma once

#include "tokensigner.h"
#include "upgrade/cdeviceupgradebean.h"

#include <QObject>
#include <QString>

class QFile;
class QFileInfo;
class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

// Client of the cloud service: signed token handshake, version check and the
// download of the offered firmware package. Lives on the GUI thread; all work
// starts from the event loop through queued self-connections.
class COnlineUpgrade : public QObject
{
    Q_OBJECT
public:
    explicit COnlineUpgrade(QObject *parent = nullptr);
    ~COnlineUpgrade() override;

    // Asks the service for a firmware newer than curVersion.
    void CheckUpdate(QString curVersion);
    // Runs a check whose end downloads the offered package.
    void StartDownload();
    CDeviceUpgradeBean GetUpgradeBean() const { return m_upgradeBean; }

    // Folder that receives downloaded packages ("UpgradeBag" beside the
    // executable unless changed).
    void setDownloadDir(const QString &dir) { m_strBagDir = dir; }

    // Returns 0 when the folder was created (or creation was tried), -1 when it existed.
    static int MakeDir(const QString &path);

signals:
    void sigCheckUpdate();
    void sigTokenGet();
    void sigIniNetwork();
    void sigDownload();
    void sigCheckUpdateFinish(QString strUrl);
    void sigDownloadProgress(qint64 percent);
    void sigDownloadFinish(bool ok, QString path);

public slots:
    void slotIniNetwork();
    int slotCheckUpdate();
    void slotTokenGet();
    void slotTokenGetFinished(QNetworkReply *reply);
    void slotCheckUpdateFinished(QNetworkReply *reply);
    int slotDownload();
    void slotDownloadProgress(qint64 bytesReceived, qint64 bytesTotal);
    void slotNetReplyReadyRead();
    void slotNetReplyFinished();
    void slotCheckTimer();

private:
    struct TokenRequest {
        QString vendor = QString::fromUtf8(tokensigner::kVendor);
        QString deviceSerial;
        QString algorithm = QString::fromUtf8(tokensigner::kAlgorithm);
        QString nonce;
        qint64 timestamp = 0;
        QString signature;
        bool armed = false;
        void reset() { *this = TokenRequest{QString(), {}, QString(), {}, 0, {}, false}; }
    };
    struct TokenReply {
        QString accessToken;
        qint64 expireTime = 0;
        QString nonce;
        qint64 timestamp = 0;
    };
    struct VersionReply {
        qint64 isNeedUpgrade = 0;
        QString version;
        QString url;
        qint64 expireTime = 0;
        qint64 size = 0;
        QString md5;
    };

    void IniNetwork();
    void GetVersionData();
    void SetTokenRequest(const QString &nonce, qint64 timestamp);
    QByteArray BuildTokenBody() const;
    QByteArray BuildVersionBody() const;
    static TokenReply ParseTokenResponse(const QByteArray &body);
    static VersionReply ParseVersionResponse(const QByteArray &body);
    QString SignTokenRequest() const;
    static QByteArray DeriveSigningKey();

    QNetworkReply *postJson(QNetworkAccessManager *manager, const QString &path,
                            const QByteArray &body, const QByteArray &authorization = {});
    static QByteArray readReplyBody(QNetworkReply *reply);
    // Forgets the offer of the last check (status 11).
    void clearOffer();
    void failCheck();
    void failDownload(int status);
    bool finishedFileMatches(const QString &path) const;
    void appendReplyData();
    void flushWriteBlock();

    QString m_strBaseUrl;
    QNetworkAccessManager *m_pVersionManager = nullptr;
    QNetworkAccessManager *m_pDownloadManager = nullptr;
    QNetworkAccessManager *m_pTokenManager = nullptr;
    QString m_strToken;
    qint64 m_lExpireTime = 0;
    QString m_strTokenNonce;
    qint64 m_lTokenTimestamp = 0;

    qint64 m_lLastProgress = 0;
    QTimer *m_pCheckTimer = nullptr;
    bool m_bDownloadOk = false;
    bool m_bDownload = false;
    QString m_strFilePath;
    QString m_strTempFilePath;
    QFileInfo *m_pFileInfo = nullptr;
    QFile *m_pFile = nullptr;
    QNetworkReply *m_pReply = nullptr;

    CDeviceUpgradeBean m_upgradeBean;
    TokenRequest m_tokenRequest;
    QString m_strCurVersion;

    QString m_strNewMd5;  // digest the offered package must have; empty when none given
    int m_nRedirects = 0; // redirects followed by the running download
    QString m_strBagDir;
    QByteArray m_writeBlock; // gathers downloaded data for large writes
    int m_nWriteBlockUsed = 0;
};
