// The cloud client's readers of the service's JSON replies (token challenge
// and answer, version check) and the file names it makes from them. The
// first byte chooses the reply; the rest is its body. Invariants: every name
// the client would create in its download folder stays a plain name inside
// it, and a reply reads as exactly what the body holds.
#include "online/cloudnet.h"
#include "online/conlineupgrade.h"
#include "tests/fuzz/fuzzcheck.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>

namespace
{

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
    const QByteArray body(reinterpret_cast<const char *>(data) + 1, int(size - 1));
    checkSafeName(QString::fromUtf8(body));

    if (data[0] & 1) {
        const COnlineUpgrade::TokenReply token = COnlineUpgrade::ParseTokenResponse(body);
        const QJsonObject root = QJsonDocument::fromJson(body).object();
        FUZZ_CHECK(token.nonce == member(root, "data/nonce"));
        FUZZ_CHECK(token.accessToken == member(root, "data/accessToken"));
    } else {
        const COnlineUpgrade::VersionReply offer = COnlineUpgrade::ParseVersionResponse(body);
        const QJsonObject root = QJsonDocument::fromJson(body).object();
        FUZZ_CHECK(offer.version == member(root, "data/versionInfo/version"));
        FUZZ_CHECK(offer.url == member(root, "data/versionInfo/url"));
        checkSafeName(offer.version);
        checkSafeName(QUrl(offer.url, QUrl::TolerantMode).fileName(QUrl::FullyDecoded) +
                      QStringLiteral("downloading"));
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
