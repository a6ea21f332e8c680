// The cloud client's handling of the service's JSON replies (token challenge
// and answer, version check) and the file names it makes from them. The
// first byte chooses the reply; the rest is its body. Invariants: every name
// the client would create in its download folder stays a plain name inside
// it, and a version reply's offer is exactly what the body announced.
#include "online/cloudnet.h"
#include "online/conlineupgrade.h"
#include "tests/fuzz/fuzzcheck.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>

#include <algorithm>
#include <cstring>

namespace
{

// A finished reply with a fixed body and no error.
class CannedReply : public QNetworkReply
{
public:
    explicit CannedReply(const QByteArray &body) : m_body(body)
    {
        setOpenMode(QIODevice::ReadOnly);
        setFinished(true);
    }
    void abort() override {}
    qint64 bytesAvailable() const override
    {
        return m_body.size() - m_pos + QNetworkReply::bytesAvailable();
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 n = std::min(maxSize, qint64(m_body.size()) - m_pos);
        std::memcpy(data, m_body.constData() + m_pos, size_t(n));
        m_pos += n;
        return n;
    }

private:
    QByteArray m_body;
    qint64 m_pos = 0;
};

void checkSafeName(const QString &name)
{
    const QString safe = cloudnet::safeFileName(name);
    FUZZ_CHECK(!safe.isEmpty() && safe != QLatin1String(".") && safe != QLatin1String(".."));
    FUZZ_CHECK(safe == name || safe.startsWith(QLatin1String("download_")));
    for (const QChar c : safe)
        FUZZ_CHECK(c.unicode() >= 0x20 && !QStringLiteral("/\\:*?\"<>|").contains(c));
    const QString folder = QStringLiteral("/bag");
    FUZZ_CHECK(QDir::cleanPath(folder + QLatin1Char('/') + safe).startsWith(folder + '/'));
}

QString member(const QJsonObject &object, const char *path)
{
    QJsonObject at = object;
    const QStringList names = QString::fromLatin1(path).split(QLatin1Char('/'));
    for (int i = 0; i + 1 < names.size(); ++i)
        at = at.value(names[i]).toObject();
    return at.value(names.last()).toString();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    fuzz::ensureApplication();
    // Nothing listens there: a request the client makes fails at once.
    qputenv("CAMKEEPER_CLOUD_URL", "https://127.0.0.1:1");
    const QByteArray body(reinterpret_cast<const char *>(data) + 1, int(size - 1));
    checkSafeName(QString::fromUtf8(body));

    {
        COnlineUpgrade client;
        if (data[0] & 1) {
            client.slotIniNetwork();
            client.slotTokenGetFinished(new CannedReply(body));
            client.slotTokenGetFinished(new CannedReply(body));
        } else {
            client.slotCheckUpdateFinished(new CannedReply(body));
            const CDeviceUpgradeBean offer = client.GetUpgradeBean();
            const QJsonObject root = QJsonDocument::fromJson(body).object();
            FUZZ_CHECK(offer.nStatus == CDeviceUpgradeBean::CheckSucceeded);
            FUZZ_CHECK(offer.strNewVersion == member(root, "data/versionInfo/version"));
            FUZZ_CHECK(offer.strUrl == member(root, "data/versionInfo/url"));
            checkSafeName(offer.strNewVersion);
            checkSafeName(QUrl(offer.strUrl, QUrl::TolerantMode).fileName(QUrl::FullyDecoded) +
                          QStringLiteral("downloading"));
        }
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
