#include "cloudnet.h"

#include "cloudconfig.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QLocale>
#include <QSslCertificate>
#include <QSslSocket>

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

} // namespace cloudnet
