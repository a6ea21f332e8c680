#pragma once

#include "tokensigner.h"
#include "upgrade/cdeviceupgradebean.h"

#include <QObject>
#include <QString>

class DownloadWriter;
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
    // Runs a check whose end downloads the offered package. Only this starts
    // a download; a failed check ends the download asked for as failed.
    void StartDownload();
    CDeviceUpgradeBean GetUpgradeBean() const { return m_upgradeBean; }
    // The offered version of the running or last download, which later
    // checks do not change.
    QString downloadVersion() const { return m_download.version; }

    // Folder that receives downloaded packages ("UpgradeBag" beside the
    // executable unless changed).
    void setDownloadDir(const QString &dir) { m_strBagDir = dir; }

    // Returns 0 when the folder was created (or creation was tried), -1 when it existed.
    static int MakeDir(const QString &path);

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

    // The service's token and version replies, read as the client reads them.
    static TokenReply ParseTokenResponse(const QByteArray &body);
    static VersionReply ParseVersionResponse(const QByteArray &body);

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
    // What a check ends with: the main page told (sigCheckUpdateFinish) and/or
    // the download of the offer started.
    struct CheckAsk {
        bool announce = false;
        bool download = false;
        bool any() const { return announce || download; }
    };
    // One download, fixed when it starts: later checks do not touch it.
    struct Download {
        QString url; // changes with each redirect
        QString version;
        QString md5; // digest the package must have; empty when none given
        int redirects = 0;
    };

    void IniNetwork();
    void GetVersionData();
    void SetTokenRequest(const QString &nonce, qint64 timestamp);
    QByteArray BuildTokenBody() const;
    QByteArray BuildVersionBody() const;
    QString SignTokenRequest() const;
    static QByteArray DeriveSigningKey();

    QNetworkReply *postJson(QNetworkAccessManager *manager, const QString &path,
                            const QByteArray &body, const QByteArray &authorization = {});
    static QByteArray readReplyBody(QNetworkReply *reply);
    // Forgets the offer of the last check (status 11).
    void clearOffer();
    void failCheck();
    // Ends the check on the wire: starts a check asked for meanwhile.
    void endCheck();
    int startTransfer();
    void failDownload(int status);
    // The one end of a download: reported once, the stall check stopped.
    void finishDownload(bool ok, const QString &path);
    bool finishedFileMatches(const QString &path) const;
    void takeReplyData();
    void replyDrained();
    void onWriterFinished(bool ok, const QByteArray &md5, const QString &error);
    void dropReply(bool abort);

    QString m_strBaseUrl;
    QNetworkAccessManager *m_pVersionManager = nullptr;
    QNetworkAccessManager *m_pDownloadManager = nullptr;
    QNetworkAccessManager *m_pTokenManager = nullptr;
    QString m_strToken;
    qint64 m_lExpireTime = 0;
    QString m_strTokenNonce;
    qint64 m_lTokenTimestamp = 0;

    qint64 m_lLastProgress = 0; // bytes received at the last stall check
    QTimer *m_pCheckTimer = nullptr;
    bool m_bDownloadOk = false;
    bool m_bDownload = false; // the check on the wire ends with a download
    QString m_strFilePath;
    QString m_strTempFilePath;
    QFileInfo *m_pFileInfo = nullptr;
    DownloadWriter *m_pFile = nullptr; // writes the temporary file
    QNetworkReply *m_pReply = nullptr;

    CDeviceUpgradeBean m_upgradeBean;
    TokenRequest m_tokenRequest;
    QString m_strCurVersion;

    // One check on the wire at a time; checks asked for meanwhile share it.
    bool m_bChecking = false;
    QString m_strCheckVersion; // version the check on the wire asks about
    bool m_bAnnounce = false;  // the check on the wire ends with sigCheckUpdateFinish
    CheckAsk m_asked;          // asked for, not yet on the wire
    // The token exchange on the wire and whether it carries the signed body.
    QNetworkReply *m_pTokenReply = nullptr;
    bool m_bTokenAnswer = false;
    QNetworkReply *m_pVersionReply = nullptr;

    QString m_strNewMd5; // digest offered by the last check
    Download m_download;
    QString m_strBagDir;
    // The block being filled from the reply, taken from the writer.
    QByteArray *m_pBlock = nullptr;
    int m_nBlockUsed = 0;
    qint64 m_lReceived = 0;    // bytes of the package taken off the reply
    bool m_bReplyDone = false; // the reply ended; its rest is being written
};
