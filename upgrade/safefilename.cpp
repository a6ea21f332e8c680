#include "upgrade/safefilename.h"

#include <QCryptographicHash>
#include <QRegularExpression>

namespace filenames
{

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

} // namespace filenames
