/*
 * Supplies the cloud service's base URL, the TLS settings for its requests and the scheme test for
 * package addresses. Environment variables can replace the endpoint and add certificate
 * authorities, and the build flag kInsecureTls turns peer verification off and lets plain http
 * through. sslConfiguration keeps the authorities it reads in function statics between calls.
 */
#include "cloudnet.h"

#include "cloudconfig.h"

#include <QDebug>
#include <QLocale>
#include <QSslCertificate>
#include <QSslSocket>
#include <QUrl>

namespace cloudnet
{

QString baseUrl()
{
    const QString overridden = qEnvironmentVariable("CAMKEEPER_CLOUD_URL");
    // An empty value counts as unset, so the locale decides.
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
    // Comparing with the last name read means an unset variable on the first call reads nothing,
    // and clearing the variable later empties extra.
    if (caFile != extraFile) {
        extraFile = caFile;
        extra = caFile.isEmpty() ? QList<QSslCertificate>() : QSslCertificate::fromPath(caFile);
        // An unreadable file only logs; verification continues with the system authorities alone.
        if (!caFile.isEmpty() && extra.isEmpty())
            qCritical() << "no certificate authority read from" << caFile;
    }
    config.setCaCertificates(system + extra);
    return config;
}

bool packageUrlAllowed(const QUrl &url, QString *why)
{
    // Lowercased, so "HTTPS" passes; a relative URL has an empty scheme and is refused as
    // unsupported.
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

} // namespace cloudnet
