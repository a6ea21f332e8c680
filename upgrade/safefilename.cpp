#include "upgrade/safefilename.h"

#include <QCryptographicHash>

namespace filenames
{

QString safeFileName(const QString &name)
{
    static const QString forbidden = QStringLiteral("/\\:*?\"<>|");
    bool safe = !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
                name.size() <= 200;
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
