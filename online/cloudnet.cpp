#include "cloudnet.h"

#include "cloudconfig.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QLocale>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslSocket>
#include <QUrl>

namespace cloudnet
{

QString baseUrl()
{
    const QString overridden = qEnvironmentVariable("CAMKEEPER_CLOUD_URL");
    if (!overridden.isEmpty())
        return overridden;
    if (QLocale().language() == QLocale::Chinese)
        return QString::fromUtf8(cloudconfig::kBaseUrlCn);
    return QString::fromUtf8(cloudconfig::kBaseUrlIntl);
}

QSslConfiguration sslConfiguration()
{
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setProtocol(QSsl::AnyProtocol);
    if (cloudconfig::kInsecureTls) {
        config.setPeerVerifyMode(QSslSocket::VerifyNone);
        return config;
    }
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    // Reading the system's authorities is slow; they are read once, and the
    // extra file again only when its name changes.
    static const QList<QSslCertificate> system = QSslConfiguration::systemCaCertificates();
    static QString extraFile;
    static QList<QSslCertificate> extra;
    const QString caFile = qEnvironmentVariable("CAMKEEPER_CA_FILE");
    if (caFile != extraFile) {
        extraFile = caFile;
        extra = caFile.isEmpty() ? QList<QSslCertificate>() : QSslCertificate::fromPath(caFile);
        if (!caFile.isEmpty() && extra.isEmpty())
            qCritical() << "no certificate authority read from" << caFile;
    }
    config.setCaCertificates(system + extra);
    return config;
}

namespace
{

// Device names that Windows opens instead of a file, whatever extension follows.
bool isReservedDeviceName(const QString &name)
{
    static const QRegularExpression reserved(
        QStringLiteral("^(CON|PRN|AUX|NUL|CONIN\\$|CONOUT\\$|(COM|LPT)[0-9\u00b9\u00b2\u00b3])$"),
        QRegularExpression::CaseInsensitiveOption);
    const QString base = name.section(QLatin1Char('.'), 0, 0).trimmed();
    return reserved.match(base).hasMatch();
}

} // namespace

bool packageUrlAllowed(const QUrl &url, QString *why)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme == QLatin1String("http")) {
        if (cloudconfig::kInsecureTls)
            return true;
        *why = QStringLiteral("plain http is refused for the package");
        return false;
    }
    *why = QStringLiteral("unsupported scheme");
    return false;
}

QString safeFileName(const QString &name)
{
    static const QString forbidden = QStringLiteral("/\\:*?\"<>|");
    // Windows drops a trailing dot or space, so such a name would not be the
    // file that was asked for.
    bool safe = !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
                name.size() <= 200 && !name.endsWith(QLatin1Char('.')) &&
                !name.endsWith(QLatin1Char(' ')) && !isReservedDeviceName(name);
    for (const QChar c : name) {
        if (!safe)
            break;
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || forbidden.contains(c))
            safe = false;
    }
    if (safe)
        return name;
    const QByteArray digest =
        QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return QStringLiteral("download_") + QString::fromLatin1(digest);
}

} // namespace cloudnet
