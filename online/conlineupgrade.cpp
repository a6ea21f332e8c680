#include "conlineupgrade.h"

#include "app/apppaths.h"
#include "cloudconfig.h"
#include "cloudnet.h"
#include "cloudprotocol.h"
#include "device/timescale.h"
#include "directaccessmanager.h"
#include "downloadwriter.h"
#include "tokensigner.h"
#include "upgrade/firmwarepackage.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslError>
#include <QTimer>

namespace
{

constexpr int kStallCheckMs = 30000;
constexpr qint64 kMinPackageBytes = 1024;
constexpr qint64 kReplyBufferBytes = DownloadWriter::kBlockBytes;

QByteArray toIndentedJson(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

// A member read as a 32-bit integer; missing or of another kind reads as 0.
qint64 intMember(const QJsonObject &object, const char *name)
{
    return object.value(QLatin1String(name)).toInt();
}

QString textMember(const QJsonObject &object, const char *name)
{
    return object.value(QLatin1String(name)).toString();
}

QJsonObject objectMember(const QJsonObject &object, const char *name)
{
    return object.value(QLatin1String(name)).toObject();
}

QJsonObject parseObject(const QByteArray &body)
{
    return QJsonDocument::fromJson(body).object();
}

void logSslErrors(QNetworkReply *, const QList<QSslError> &errors)
{
    for (const QSslError &error : errors)
        qCritical() << "TLS error:" << error.errorString();
}

} // namespace

COnlineUpgrade::COnlineUpgrade(QObject *parent)
    : QObject(parent), m_strBagDir(AppPaths::bagFolder())
{
    connect(this, &COnlineUpgrade::sigIniNetwork, this, &COnlineUpgrade::slotIniNetwork,
            Qt::QueuedConnection);
    connect(this, &COnlineUpgrade::sigCheckUpdate, this, &COnlineUpgrade::slotCheckUpdate,
            Qt::QueuedConnection);
    connect(this, &COnlineUpgrade::sigTokenGet, this, &COnlineUpgrade::slotTokenGet,
            Qt::QueuedConnection);
    connect(this, &COnlineUpgrade::sigDownload, this, &COnlineUpgrade::slotDownload,
            Qt::QueuedConnection);
    emit sigIniNetwork();
}

COnlineUpgrade::~COnlineUpgrade()
{
    // Running replies die with their managers; nothing of theirs may reach
    // this half-destroyed object.
    if (m_pReply)
        disconnect(m_pReply, nullptr, this, nullptr);
    for (QNetworkAccessManager *manager :
         {m_pTokenManager, m_pVersionManager, m_pDownloadManager}) {
        if (manager)
            disconnect(manager, nullptr, this, nullptr);
        delete manager;
    }
    delete m_pFile; // drops what is still queued and waits for its thread
    delete m_pFileInfo;
    delete m_pCheckTimer;
}

void COnlineUpgrade::CheckUpdate(QString curVersion)
{
    m_strCurVersion = curVersion;
    qInfo() << "m_strCurVersion" << m_strCurVersion;
    m_asked.announce = true;
    emit sigCheckUpdate();
}

void COnlineUpgrade::StartDownload()
{
    qInfo() << "m_strCurVersion" << m_strCurVersion;
    // Until the check confirms it, the download is the offer the user took.
    if (!m_pReply)
        m_download = Download{m_upgradeBean.strUrl, m_upgradeBean.strNewVersion, m_strNewMd5, 0};
    m_asked.download = true;
    emit sigCheckUpdate();
}

int COnlineUpgrade::MakeDir(const QString &path)
{
    QDir dir(path);
    if (dir.exists()) {
        qInfo() << "MakeDir has exit ";
        return -1;
    }
    dir.mkpath(QStringLiteral("."));
    qInfo() << "MakeDir SUCCEED ";
    return 0;
}

// ---- network set-up and version check ----

void COnlineUpgrade::slotIniNetwork()
{
    m_lLastProgress = 0;
    m_pFileInfo = nullptr;
    m_pFile = nullptr;
    m_pReply = nullptr;
    IniNetwork();
}

void COnlineUpgrade::IniNetwork()
{
    qInfo() << "IniNetwork !!!!!!!!!!";
    m_pTokenManager = new QNetworkAccessManager;
    connect(m_pTokenManager, &QNetworkAccessManager::finished, this,
            &COnlineUpgrade::slotTokenGetFinished);
    m_pVersionManager = new QNetworkAccessManager;
    connect(m_pVersionManager, &QNetworkAccessManager::finished, this,
            &COnlineUpgrade::slotCheckUpdateFinished);
    // The package is read on this thread, straight from the socket into the file.
    m_pDownloadManager = new DirectAccessManager;
    m_pFile = new DownloadWriter;
    connect(m_pFile, &DownloadWriter::blockFreed, this, &COnlineUpgrade::takeReplyData);
    connect(m_pFile, &DownloadWriter::finished, this, &COnlineUpgrade::onWriterFinished);
    for (QNetworkAccessManager *manager : {m_pTokenManager, m_pVersionManager, m_pDownloadManager})
        connect(manager, &QNetworkAccessManager::sslErrors, this, &logSslErrors);
    m_pCheckTimer = new QTimer;
    connect(m_pCheckTimer, &QTimer::timeout, this, &COnlineUpgrade::slotCheckTimer);
    m_strBaseUrl = cloudnet::baseUrl();
}

int COnlineUpgrade::slotCheckUpdate()
{
    // Several notifications of one plug-in, a click during a check: a check
    // asked for while one is on the wire for the same version shares it; one
    // for another version follows it.
    if (!m_asked.any())
        return 0;
    if (m_bChecking) {
        if (m_strCurVersion == m_strCheckVersion) {
            qInfo() << "check joins the one running";
            m_bAnnounce |= m_asked.announce;
            m_bDownload |= m_asked.download;
            m_asked = CheckAsk();
        }
        return 0;
    }
    m_bChecking = true;
    m_strCheckVersion = m_strCurVersion;
    m_bAnnounce = m_asked.announce;
    m_bDownload = m_asked.download;
    m_asked = CheckAsk();
    if (m_lExpireTime > QDateTime::currentSecsSinceEpoch())
        GetVersionData();
    else
        slotTokenGet();
    return 0;
}

void COnlineUpgrade::endCheck()
{
    m_bChecking = false;
    m_bAnnounce = false;
    m_bDownload = false;
    if (m_asked.any())
        emit sigCheckUpdate();
}

QNetworkReply *COnlineUpgrade::postJson(QNetworkAccessManager *manager, const QString &path,
                                        const QByteArray &body, const QByteArray &authorization)
{
    QNetworkRequest request(QUrl(m_strBaseUrl + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QStringLiteral("application/json;charset=UTF-8"));
    request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
    if (!authorization.isNull())
        request.setRawHeader("Authorization", authorization);
    request.setSslConfiguration(cloudnet::sslConfiguration());
    QNetworkReply *reply = manager->post(request, body);
    // A reply that grows past any sensible answer is cut off; it is then
    // handled as a transport failure.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > cloudnet::kMaxReplyBytes) {
            qCritical() << "cloud reply too large, aborted:" << received;
            reply->abort();
        }
    });
    return reply;
}

QByteArray COnlineUpgrade::readReplyBody(QNetworkReply *reply)
{
    if (reply->bytesAvailable() > cloudnet::kMaxReplyBytes) {
        qCritical() << "cloud reply too large, not parsed:" << reply->bytesAvailable();
        return QByteArray();
    }
    return reply->readAll();
}

void COnlineUpgrade::slotTokenGet()
{
    const QByteArray body = BuildTokenBody();
    qInfo() << "start to get Token" << m_tokenRequest.signature;
    qInfo() << "slotTokenGet -->  " << QString::fromUtf8(body);
    m_bTokenAnswer = m_tokenRequest.armed;
    m_pTokenReply = postJson(m_pTokenManager, QString::fromLatin1(cloudprotocol::kTokenPath), body);
}

void COnlineUpgrade::slotTokenGetFinished(QNetworkReply *reply)
{
    reply->deleteLater();
    // Only the reply to the exchange on the wire counts, read as the step
    // that was sent: a challenge reply is never taken as an answer.
    if (reply != m_pTokenReply) {
        qCritical() << "token reply of no running exchange, ignored";
        return;
    }
    m_pTokenReply = nullptr;
    const QNetworkReply::NetworkError error = reply->error();
    if (error != QNetworkReply::NoError && error != QNetworkReply::AuthenticationRequiredError) {
        qCritical() << "get Token failed!!!! strSignature is" << m_tokenRequest.signature;
        qCritical() << "token request error:" << reply->errorString();
        // A signed body is good for one nonce only: the next check starts
        // with a fresh challenge.
        m_tokenRequest.reset();
        failCheck();
        return;
    }
    const QByteArray body = readReplyBody(reply);
    qInfo() << "slotTokenGetFinished -->  " << QString::fromUtf8(body);
    const TokenReply answer = ParseTokenResponse(body);

    if (!m_bTokenAnswer) {
        SetTokenRequest(answer.nonce, answer.timestamp);
        if (answer.nonce.isEmpty()) {
            m_tokenRequest.armed = false;
            qCritical() << "token challenge without nonce";
            failCheck();
            return;
        }
        qInfo() << "first get Token succeed" << m_tokenRequest.signature;
        slotTokenGet();
        return;
    }

    m_strToken = answer.accessToken;
    m_lExpireTime = answer.expireTime;
    m_strTokenNonce = answer.nonce;
    m_lTokenTimestamp = answer.timestamp;
    m_tokenRequest.reset();
    if (m_strToken.isEmpty()) {
        qCritical() << "token answer without token";
        failCheck();
        return;
    }
    qInfo() << "get Token succeed!!!! strSignature is" << m_strToken;
    GetVersionData();
}

void COnlineUpgrade::clearOffer()
{
    m_upgradeBean.strNewVersion.clear();
    m_upgradeBean.strUrl.clear();
    m_upgradeBean.nStatus = CDeviceUpgradeBean::CheckFailed;
    m_strNewMd5.clear();
}

void COnlineUpgrade::failCheck()
{
    clearOffer();
    const bool download = m_bDownload;
    endCheck();
    emit sigCheckUpdateFinish(m_upgradeBean.strUrl);
    if (download) {
        qCritical() << "slotDownload not started: the check failed";
        failDownload(CDeviceUpgradeBean::DownloadFailed);
    }
}

void COnlineUpgrade::GetVersionData()
{
    const QByteArray body = BuildVersionBody();
    qInfo() << "start to get VersionDate. m_strcurVersion is " << m_strCheckVersion;
    qInfo() << "GetVersionData -->  " << QString::fromUtf8(body);
    m_pVersionReply = postJson(m_pVersionManager, QString::fromLatin1(cloudprotocol::kVersionPath),
                               body, m_strToken.toLocal8Bit());
}

void COnlineUpgrade::slotCheckUpdateFinished(QNetworkReply *reply)
{
    if (reply != m_pVersionReply) {
        reply->deleteLater();
        qCritical() << "version reply of no running check, ignored";
        return;
    }
    m_pVersionReply = nullptr;
    if (reply->error() != QNetworkReply::NoError) {
        clearOffer();
        qCritical() << "get VersionDate fail! ";
        qCritical() << "version request error:" << reply->errorString();
        if (reply->error() == QNetworkReply::AuthenticationRequiredError) {
            // The service no longer takes the token: the next check fetches
            // a new one instead of failing until it expires.
            qCritical() << "token refused, dropped";
            m_strToken.clear();
            m_lExpireTime = 0;
        }
    } else {
        const QByteArray body = readReplyBody(reply);
        qInfo() << "slotCheckUpdateFinished -->  " << QString::fromUtf8(body);
        const VersionReply answer = ParseVersionResponse(body);
        m_upgradeBean.strNewVersion = answer.version;
        m_upgradeBean.strUrl = answer.url;
        m_strNewMd5 = answer.md5;
        m_upgradeBean.nStatus = CDeviceUpgradeBean::CheckSucceeded;
        qInfo() << "get VersionDate succeeded! m_strNewVersion is " << answer.version
                << " m_strNewVerURL is " << answer.url;
    }
    reply->deleteLater();
    emit sigDownload();
}

// ---- bodies, parsing and signing ----

QByteArray COnlineUpgrade::BuildTokenBody() const
{
    QJsonObject object;
    if (m_tokenRequest.armed) {
        object.insert(QStringLiteral("vendor"), m_tokenRequest.vendor);
        object.insert(QStringLiteral("deviceSerial"), m_tokenRequest.deviceSerial);
        object.insert(QStringLiteral("algorithm"), m_tokenRequest.algorithm);
        object.insert(QStringLiteral("nonce"), m_tokenRequest.nonce);
        object.insert(QStringLiteral("timestamp"), m_tokenRequest.timestamp);
        object.insert(QStringLiteral("signature"), m_tokenRequest.signature);
    }
    return toIndentedJson(object);
}

QByteArray COnlineUpgrade::BuildVersionBody() const
{
    QJsonObject object;
    object.insert(QStringLiteral("deviceModel"), QString::fromUtf8(tokensigner::kDeviceModel));
    object.insert(QStringLiteral("deviceVersion"), m_strCheckVersion);
    return toIndentedJson(object);
}

COnlineUpgrade::TokenReply COnlineUpgrade::ParseTokenResponse(const QByteArray &body)
{
    const QJsonObject data = objectMember(parseObject(body), "data");
    TokenReply reply;
    reply.accessToken = textMember(data, "accessToken");
    reply.expireTime = intMember(data, "expireTime");
    reply.nonce = textMember(data, "nonce");
    reply.timestamp = intMember(data, "timestamp");
    return reply;
}

COnlineUpgrade::VersionReply COnlineUpgrade::ParseVersionResponse(const QByteArray &body)
{
    const QJsonObject data = objectMember(parseObject(body), "data");
    const QJsonObject info = objectMember(data, "versionInfo");
    VersionReply reply;
    reply.isNeedUpgrade = intMember(data, "isNeedUpgrade");
    reply.version = textMember(info, "version");
    reply.url = textMember(info, "url");
    reply.expireTime = intMember(info, "expireTime");
    reply.size = intMember(info, "size");
    reply.md5 = textMember(info, "md5");
    return reply;
}

void COnlineUpgrade::SetTokenRequest(const QString &nonce, qint64 timestamp)
{
    m_tokenRequest.vendor = QString::fromUtf8(tokensigner::kVendor);
    m_tokenRequest.algorithm = QString::fromUtf8(tokensigner::kAlgorithm);
    m_tokenRequest.timestamp = timestamp;
    m_tokenRequest.nonce = nonce;
    m_tokenRequest.armed = true;
    m_tokenRequest.deviceSerial = QString::fromUtf8(cloudconfig::kDeviceId);
    m_tokenRequest.signature = SignTokenRequest();
}

QString COnlineUpgrade::SignTokenRequest() const
{
    return tokensigner::signForDeployment(m_tokenRequest.nonce, m_tokenRequest.timestamp);
}

QByteArray COnlineUpgrade::DeriveSigningKey()
{
    return tokensigner::deploymentKey();
}

// ---- package download ----

int COnlineUpgrade::slotDownload()
{
    // The check on the wire ends here.
    const bool announce = m_bAnnounce;
    const bool download = m_bDownload;
    endCheck();
    if (!download) {
        qInfo() << "m_bDownload is false";
        emit sigCheckUpdateFinish(m_upgradeBean.strUrl);
        return -1;
    }
    if (announce)
        emit sigCheckUpdateFinish(m_upgradeBean.strUrl);
    if (m_pReply) {
        qCritical() << "slotDownload a download is already running";
        return 0;
    }
    if (m_upgradeBean.strUrl.isEmpty()) {
        // The dialog waits for an end: nothing to fetch is a failed download.
        qCritical() << "slotDownload nothing offered";
        failDownload(CDeviceUpgradeBean::DownloadFailed);
        return 0;
    }
    // What this download fetches, checks and is named after is fixed now.
    m_download = Download{m_upgradeBean.strUrl, m_upgradeBean.strNewVersion, m_strNewMd5, 0};
    return startTransfer();
}

int COnlineUpgrade::startTransfer()
{
    const QUrl url(m_download.url, QUrl::TolerantMode);
    // Only the web, and only over TLS: a file: or ftp: address from the
    // network must not make the program copy local files or speak other
    // protocols, and a package read in clear could be swapped on the way.
    QString why;
    if (!cloudnet::packageUrlAllowed(url, &why)) {
        qCritical() << "slotDownload refused url  " << m_download.url << why;
        failDownload(CDeviceUpgradeBean::DownloadFailed);
        return -1;
    }
    QString fileName = url.fileName(QUrl::FullyDecoded);
    if (fileName.isEmpty())
        fileName = QStringLiteral("index.html");
    qInfo() << "slotDownload fileName is  " << fileName;
    MakeDir(m_strBagDir);

    // Both names come from the network; neither may leave the download folder.
    m_strTempFilePath = m_strBagDir + QLatin1Char('/') +
                        cloudnet::safeFileName(fileName + QStringLiteral("downloading"));
    m_strFilePath = m_strBagDir + QLatin1Char('/') + cloudnet::safeFileName(m_download.version);
    delete m_pFileInfo;
    m_pFileInfo = new QFileInfo(m_strFilePath);

    // A package is only what the service described: with an md5 in the
    // version reply, a file that does not match it is neither reused nor kept.
    if (m_pFileInfo->exists()) {
        if (finishedFileMatches(m_strFilePath)) {
            finishDownload(true, m_strFilePath);
            qInfo() << "slotDownload downfile has exist  ";
            return 0;
        }
        qCritical() << "slotDownload existing file does not match md5, downloading again";
        QFile::remove(m_strFilePath);
    }

    m_pBlock = nullptr;
    m_nBlockUsed = 0;
    if (!m_pFile->start(m_strTempFilePath, !m_download.md5.isEmpty())) {
        failDownload(CDeviceUpgradeBean::DownloadFailed);
        qCritical() << "slotDownload open file failed  ";
        return -1;
    }

    QNetworkRequest request(url);
    request.setSslConfiguration(cloudnet::sslConfiguration());
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    m_pReply = m_pDownloadManager->get(request);
    // Bounded: while the disk is behind, the network waits instead of the
    // data piling up in memory, and no single read of the socket runs long.
    m_pReply->setReadBufferSize(kReplyBufferBytes);
    connect(m_pReply, &QNetworkReply::readyRead, this, &COnlineUpgrade::slotNetReplyReadyRead);
    connect(m_pReply, &QNetworkReply::downloadProgress, this,
            &COnlineUpgrade::slotDownloadProgress);
    connect(m_pReply, &QNetworkReply::finished, this, &COnlineUpgrade::slotNetReplyFinished);
    m_upgradeBean.nStatus = CDeviceUpgradeBean::Downloading;
    qInfo() << "slotDownload start to download url is  " << m_download.url;
    m_bDownloadOk = true;
    m_bReplyDone = false;
    m_lReceived = 0;
    m_lLastProgress = 0;
    m_pCheckTimer->start(timescale::watchdogMs(kStallCheckMs));
    return 0;
}

void COnlineUpgrade::slotNetReplyReadyRead()
{
    qInfo() << "slotNetReplyReadyRead 1111111 : ";
    if (m_pReply && !m_bReplyDone && m_pReply->isRunning()) {
        qInfo() << "slotNetReplyReadyRead 22222 : ";
        takeReplyData();
    }
}

void COnlineUpgrade::takeReplyData()
{
    // The reply's data goes into blocks that the writer's thread puts on
    // disk; while every block waits for the disk the rest stays with the
    // reply, and blockFreed() brings the reader back here.
    if (!m_pReply)
        return;
    for (;;) {
        if (!m_pBlock) {
            m_pBlock = m_pFile->freeBlock();
            m_nBlockUsed = 0;
            if (!m_pBlock)
                return;
        }
        const qint64 got = m_pReply->read(m_pBlock->data() + m_nBlockUsed,
                                          DownloadWriter::kBlockBytes - m_nBlockUsed);
        if (got <= 0)
            break;
        m_nBlockUsed += int(got);
        if (m_nBlockUsed == DownloadWriter::kBlockBytes) {
            m_pFile->submit(m_pBlock, m_nBlockUsed);
            m_pBlock = nullptr;
        }
    }
    if (m_bReplyDone)
        replyDrained();
}

void COnlineUpgrade::replyDrained()
{
    if (m_pBlock && m_nBlockUsed > 0)
        m_pFile->submit(m_pBlock, m_nBlockUsed);
    m_pBlock = nullptr;
    m_nBlockUsed = 0;
    // The writer reports when the file is complete and closed.
    m_pFile->finish();
}

void COnlineUpgrade::slotDownloadProgress(qint64 bytesReceived, qint64 bytesTotal)
{
    m_lReceived = bytesReceived;
    // At the end of a reply without a length the network layer reports the
    // received count as the total; only an announced length counts.
    if (m_pReply && !m_pReply->header(QNetworkRequest::ContentLengthHeader).isValid())
        bytesTotal = -1;
    if (bytesTotal < kMinPackageBytes) {
        qCritical() << "slotDownloadProgress false return ";
        m_bDownloadOk = false;
        return;
    }
    m_upgradeBean.lProgress = bytesReceived * 100 / bytesTotal;
    m_upgradeBean.nStatus = CDeviceUpgradeBean::Downloading;
    emit sigDownloadProgress(m_upgradeBean.lProgress);
    qInfo() << "slotDownloadProgress report m_lUgdProgress " << m_upgradeBean.lProgress;
}

void COnlineUpgrade::slotCheckTimer()
{
    if (!m_pReply || m_bReplyDone)
        return;
    // Any byte counts as progress: a slow transfer of a large package is not
    // a stalled one.
    if (m_lLastProgress != m_lReceived) {
        m_lLastProgress = m_lReceived;
        return;
    }
    // A stalled download ends here, once: the transfer is aborted and what
    // arrived of it removed, so nothing can start from it later.
    qCritical() << "download made no progress at" << m_lReceived << "bytes, aborted";
    dropReply(true);
    m_pFile->cancel();
    QFile::remove(m_strTempFilePath);
    failDownload(CDeviceUpgradeBean::DownloadFailed);
}

void COnlineUpgrade::dropReply(bool abort)
{
    QNetworkReply *reply = m_pReply;
    m_pReply = nullptr;
    m_bReplyDone = false;
    if (!reply)
        return;
    disconnect(reply, nullptr, this, nullptr);
    if (abort)
        reply->abort();
    else
        reply->close();
    reply->deleteLater();
}

void COnlineUpgrade::failDownload(int status)
{
    m_bDownloadOk = false;
    m_upgradeBean.nStatus = status;
    finishDownload(false, QString());
}

void COnlineUpgrade::finishDownload(bool ok, const QString &path)
{
    m_pCheckTimer->stop();
    emit sigDownloadFinish(ok, path);
}

bool COnlineUpgrade::finishedFileMatches(const QString &path) const
{
    if (m_download.md5.isEmpty())
        return true;
    return QString::fromLatin1(firmwarepackage::fileMd5(path, 1 << 20))
               .compare(m_download.md5, Qt::CaseInsensitive) == 0;
}

void COnlineUpgrade::slotNetReplyFinished()
{
    if (!m_pReply || m_bReplyDone)
        return;
    m_pCheckTimer->stop();
    const QNetworkReply::NetworkError error = m_pReply->error();
    const QString errorText = m_pReply->errorString();
    const QString target =
        m_pReply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl().toString();
    const QUrl requestUrl = m_pReply->url();
    qInfo() << "slotDownloadFinished RedirectionTargetAttribute : " << target;

    if (error != QNetworkReply::NoError) {
        dropReply(false);
        m_pFile->cancel();
        failDownload(CDeviceUpgradeBean::DownloadFailed);
        qCritical() << "Download Reply Error, errorCode: " << int(error);
        qCritical() << "download error:" << errorText;
    } else if (!target.isEmpty()) {
        dropReply(false);
        m_pFile->cancel();
        if (++m_download.redirects > cloudnet::kMaxRedirects) {
            qCritical() << "Download too many redirects:" << m_download.redirects - 1;
            failDownload(CDeviceUpgradeBean::DownloadFailed);
            return;
        }
        m_download.url = requestUrl.resolved(QUrl(target)).toString();
        startTransfer();
    } else {
        // Whatever the reply still holds belongs to the file as well.
        qInfo() << "slotNetReplyFinished close file : ";
        m_bReplyDone = true;
        takeReplyData();
    }
}

void COnlineUpgrade::onWriterFinished(bool ok, const QByteArray &md5, const QString &error)
{
    if (!m_pReply || !m_bReplyDone)
        return; // a download given up meanwhile
    dropReply(false);
    if (!ok) {
        qCritical() << "slotNetReplyReadyRead write failed" << error;
        failDownload(CDeviceUpgradeBean::DownloadFailed);
    } else if (!m_bDownloadOk) {
        failDownload(CDeviceUpgradeBean::DownloadFailed);
    } else if (!m_download.md5.isEmpty() &&
               QString::fromLatin1(md5).compare(m_download.md5, Qt::CaseInsensitive) != 0) {
        qCritical() << "Download md5 mismatch, expected" << m_download.md5;
        QFile::remove(m_strTempFilePath);
        failDownload(CDeviceUpgradeBean::DownloadFailed);
    } else {
        // A final file that appeared meanwhile is replaced, so the reported
        // path always holds what was just downloaded.
        QFile::remove(m_strFilePath);
        if (!QFile::rename(m_strTempFilePath, m_strFilePath)) {
            qCritical() << "Download rename failed" << m_strTempFilePath << m_strFilePath;
            failDownload(CDeviceUpgradeBean::DownloadFailed);
            return;
        }
        m_upgradeBean.nStatus = CDeviceUpgradeBean::DownloadFinished;
        finishDownload(true, m_strFilePath);
    }
}
