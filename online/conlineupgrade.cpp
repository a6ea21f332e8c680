#include "conlineupgrade.h"

#include "app/apppaths.h"
#include "cloudconfig.h"
#include "cloudnet.h"
#include "cloudprotocol.h"
#include "device/timescale.h"
#include "directaccessmanager.h"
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
#include <QThread>
#include <QTimer>

namespace
{

constexpr int kStallCheckMs = 30000;
constexpr qint64 kMinPackageBytes = 1024;
constexpr int kWriteBlockBytes = 1024 * 1024;
#ifdef Q_OS_WIN
constexpr int kAfterCloseMs = 400;
#endif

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
    delete m_pFile;
    delete m_pFileInfo;
    delete m_pCheckTimer;
}

void COnlineUpgrade::CheckUpdate(QString curVersion)
{
    m_strCurVersion = curVersion;
    qInfo() << "m_strCurVersion" << m_strCurVersion;
    emit sigCheckUpdate();
}

void COnlineUpgrade::StartDownload()
{
    m_bDownload = true;
    CheckUpdate(m_strCurVersion);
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
    for (QNetworkAccessManager *manager : {m_pTokenManager, m_pVersionManager, m_pDownloadManager})
        connect(manager, &QNetworkAccessManager::sslErrors, this, &logSslErrors);
    m_pCheckTimer = new QTimer;
    connect(m_pCheckTimer, &QTimer::timeout, this, &COnlineUpgrade::slotCheckTimer);
    m_bDownload = false;
    m_strBaseUrl = cloudnet::baseUrl();
}

int COnlineUpgrade::slotCheckUpdate()
{
    if (m_lExpireTime > QDateTime::currentSecsSinceEpoch())
        GetVersionData();
    else
        slotTokenGet();
    return 0;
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
    postJson(m_pTokenManager, QString::fromLatin1(cloudprotocol::kTokenPath), body);
}

void COnlineUpgrade::slotTokenGetFinished(QNetworkReply *reply)
{
    reply->deleteLater();
    const QNetworkReply::NetworkError error = reply->error();
    if (error != QNetworkReply::NoError && error != QNetworkReply::AuthenticationRequiredError) {
        qCritical() << "get Token failed!!!! strSignature is" << m_tokenRequest.signature;
        qCritical() << "token request error:" << reply->errorString();
        failCheck();
        return;
    }
    const QByteArray body = readReplyBody(reply);
    qInfo() << "slotTokenGetFinished -->  " << QString::fromUtf8(body);
    const TokenReply answer = ParseTokenResponse(body);

    if (!m_tokenRequest.armed) {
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
    m_bDownloadOk = false;
    m_upgradeBean.strNewVersion.clear();
    m_upgradeBean.strUrl.clear();
    m_upgradeBean.nStatus = CDeviceUpgradeBean::CheckFailed;
    m_strNewMd5.clear();
}

void COnlineUpgrade::failCheck()
{
    clearOffer();
    emit sigCheckUpdateFinish(m_upgradeBean.strUrl);
}

void COnlineUpgrade::GetVersionData()
{
    const QByteArray body = BuildVersionBody();
    qInfo() << "start to get VersionDate. m_strcurVersion is " << m_strCurVersion;
    qInfo() << "GetVersionData -->  " << QString::fromUtf8(body);
    postJson(m_pVersionManager, QString::fromLatin1(cloudprotocol::kVersionPath), body,
             m_strToken.toLocal8Bit());
}

void COnlineUpgrade::slotCheckUpdateFinished(QNetworkReply *reply)
{
    if (reply->error() != QNetworkReply::NoError) {
        clearOffer();
        qCritical() << "get VersionDate fail! ";
        qCritical() << "version request error:" << reply->errorString();
    } else {
        const QByteArray body = readReplyBody(reply);
        qInfo() << "slotCheckUpdateFinished -->  " << QString::fromUtf8(body);
        const VersionReply answer = ParseVersionResponse(body);
        m_upgradeBean.strNewVersion = answer.version;
        m_upgradeBean.strUrl = answer.url;
        m_strNewMd5 = answer.md5;
        m_bDownloadOk = true;
        m_upgradeBean.nStatus = CDeviceUpgradeBean::CheckSucceeded;
        qInfo() << "get VersionDate succeeded! m_strNewVersion is " << answer.version
                << " m_strNewVerURL is " << answer.url;
    }
    reply->deleteLater();
    m_nRedirects = 0;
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
    object.insert(QStringLiteral("deviceVersion"), m_strCurVersion);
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
    if (!m_bDownload) {
        qInfo() << "m_bDownload is false";
        emit sigCheckUpdateFinish(m_upgradeBean.strUrl);
        return -1;
    }
    m_bDownload = false;
    if (m_upgradeBean.strUrl.isEmpty())
        return 0;
    if (m_pReply) {
        qCritical() << "slotDownload a download is already running";
        return 0;
    }

    const QUrl url(m_upgradeBean.strUrl, QUrl::TolerantMode);
    // Only the web: a file: or ftp: address from the network must not make
    // the program copy local files or speak other protocols.
    if (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")) {
        qCritical() << "slotDownload unsupported url  " << m_upgradeBean.strUrl;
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
    m_strFilePath =
        m_strBagDir + QLatin1Char('/') + cloudnet::safeFileName(m_upgradeBean.strNewVersion);
    delete m_pFileInfo;
    m_pFileInfo = new QFileInfo(m_strFilePath);
    delete m_pFile;
    m_pFile = new QFile(m_strTempFilePath);

    // A package is only what the service described: with an md5 in the
    // version reply, a file that does not match it is neither reused nor kept.
    if (m_pFileInfo->exists()) {
        if (finishedFileMatches(m_strFilePath)) {
            delete m_pFile;
            m_pFile = nullptr;
            emit sigDownloadFinish(true, m_strFilePath);
            qInfo() << "slotDownload downfile has exist  ";
            return 0;
        }
        qCritical() << "slotDownload existing file does not match md5, downloading again";
        QFile::remove(m_strFilePath);
    }

    if (!m_pFile->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        delete m_pFile;
        m_pFile = nullptr;
        failDownload(CDeviceUpgradeBean::DownloadFailed);
        qCritical() << "slotDownload open file failed  ";
        return -1;
    }

    QNetworkRequest request(url);
    request.setSslConfiguration(cloudnet::sslConfiguration());
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    m_pReply = m_pDownloadManager->get(request);
    connect(m_pReply, &QNetworkReply::readyRead, this, &COnlineUpgrade::slotNetReplyReadyRead);
    connect(m_pReply, &QNetworkReply::downloadProgress, this,
            &COnlineUpgrade::slotDownloadProgress);
    connect(m_pReply, &QNetworkReply::finished, this, &COnlineUpgrade::slotNetReplyFinished);
    m_upgradeBean.nStatus = CDeviceUpgradeBean::Downloading;
    qInfo() << "slotDownload start to download url is  " << m_upgradeBean.strUrl;
    m_bDownloadOk = true;
    m_lLastProgress = 0;
    m_nWriteBlockUsed = 0;
    m_pCheckTimer->start(timescale::ms(kStallCheckMs));
    return 0;
}

void COnlineUpgrade::slotNetReplyReadyRead()
{
    qInfo() << "slotNetReplyReadyRead 1111111 : ";
    if (m_pFile && m_pReply && m_pReply->isRunning()) {
        qInfo() << "slotNetReplyReadyRead 22222 : ";
        appendReplyData();
    }
}

void COnlineUpgrade::appendReplyData()
{
    // The reply's data is gathered into one reused block and written a block
    // at a time: a few large writes, whatever size the network hands over.
    if (m_writeBlock.size() != kWriteBlockBytes)
        m_writeBlock.resize(kWriteBlockBytes);
    for (;;) {
        const qint64 got = m_pReply->read(m_writeBlock.data() + m_nWriteBlockUsed,
                                          kWriteBlockBytes - m_nWriteBlockUsed);
        if (got <= 0)
            break;
        m_nWriteBlockUsed += int(got);
        if (m_nWriteBlockUsed == kWriteBlockBytes)
            flushWriteBlock();
    }
}

void COnlineUpgrade::flushWriteBlock()
{
    if (m_nWriteBlockUsed > 0 && m_pFile &&
        m_pFile->write(m_writeBlock.constData(), m_nWriteBlockUsed) != m_nWriteBlockUsed) {
        // The download is lost; the rest is still taken off the reply.
        if (m_bDownloadOk)
            qCritical() << "slotNetReplyReadyRead write failed" << m_pFile->errorString();
        m_bDownloadOk = false;
    }
    m_nWriteBlockUsed = 0;
}

void COnlineUpgrade::slotDownloadProgress(qint64 bytesReceived, qint64 bytesTotal)
{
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
    if (m_lLastProgress == m_upgradeBean.lProgress) {
        qCritical() << "download made no progress at" << m_lLastProgress;
        emit sigDownloadFinish(false, QString());
    } else {
        m_lLastProgress = m_upgradeBean.lProgress;
    }
}

void COnlineUpgrade::failDownload(int status)
{
    m_bDownloadOk = false;
    m_upgradeBean.nStatus = status;
    emit sigDownloadFinish(false, QString());
}

bool COnlineUpgrade::finishedFileMatches(const QString &path) const
{
    if (m_strNewMd5.isEmpty())
        return true;
    return QString::fromLatin1(firmwarepackage::fileMd5(path, 1 << 20))
               .compare(m_strNewMd5, Qt::CaseInsensitive) == 0;
}

void COnlineUpgrade::slotNetReplyFinished()
{
    if (m_pFile) {
        qInfo() << "slotNetReplyFinished close file : ";
        // Whatever is still buffered belongs to the file as well.
        if (m_pReply && m_pReply->error() == QNetworkReply::NoError)
            appendReplyData();
        flushWriteBlock();
        m_writeBlock = QByteArray();
        if (!m_pFile->flush())
            m_bDownloadOk = false;
        m_pFile->close();
        delete m_pFile;
        m_pFile = nullptr;
#ifdef Q_OS_WIN
        // Gives scanners that open a freshly closed file time to let go of it
        // before the rename.
        QThread::msleep(timescale::ms(kAfterCloseMs));
#endif
    }
    if (m_pCheckTimer->isActive())
        m_pCheckTimer->stop();
    if (!m_pReply)
        return;

    QNetworkReply *reply = m_pReply;
    m_pReply = nullptr;
    disconnect(reply, nullptr, this, nullptr);
    const QNetworkReply::NetworkError error = reply->error();
    const QString errorText = reply->errorString();
    const QString target =
        reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl().toString();
    const QUrl requestUrl = reply->url();
    qInfo() << "slotDownloadFinished RedirectionTargetAttribute : " << target;
    reply->close();
    reply->deleteLater();

    if (error != QNetworkReply::NoError) {
        failDownload(CDeviceUpgradeBean::DownloadFailed);
        qCritical() << "Download Reply Error, errorCode: " << int(error);
        qCritical() << "download error:" << errorText;
    } else if (!target.isEmpty()) {
        if (++m_nRedirects > cloudnet::kMaxRedirects) {
            qCritical() << "Download too many redirects:" << m_nRedirects - 1;
            failDownload(CDeviceUpgradeBean::DownloadFailed);
            return;
        }
        m_upgradeBean.strUrl = requestUrl.resolved(QUrl(target)).toString();
        m_bDownload = true;
        slotDownload();
    } else if (!m_bDownloadOk) {
        failDownload(CDeviceUpgradeBean::DownloadFailed);
    } else if (!finishedFileMatches(m_strTempFilePath)) {
        qCritical() << "Download md5 mismatch, expected" << m_strNewMd5;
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
        emit sigDownloadFinish(true, m_strFilePath);
    }
}
