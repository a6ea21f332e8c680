/*
 * Reads sysfs attribute files and finds the nearest USB device or interface above a node. It walks
 * the node's resolved path upwards and recognises each folder by the attribute files it holds.
 * Device numbers are packed as major << 20 | minor, the value parseMountInfo() stores for each
 * entry.
 */
#include "platform/linux/sysfs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace platform::linuxos
{

QString readAttribute(const QString &dir, const QString &name)
{
    QFile file(dir + QLatin1Char('/') + name);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // At most 4096 bytes are read; trimming drops the trailing newline, and a missing file gives
    // an empty string.
    return QString::fromUtf8(file.read(4096)).trimmed();
}

namespace
{

// Walks from `path` (resolved) towards the root until `accept` holds.
template <typename Accept> QString findAncestor(const QString &path, Accept accept)
{
    // Resolves symbolic links; a path that does not exist gives an empty string, so the loop does
    // not run and the result is empty.
    QString dir = QFileInfo(path).canonicalFilePath();
    // The root folder itself is never tested.
    while (!dir.isEmpty() && dir != QLatin1String("/")) {
        if (accept(dir))
            return dir;
        // path() of a folder is its parent, for "/sys/a/b" "/sys/a".
        const QString parent = QFileInfo(dir).path();
        if (parent == dir)
            break;
        dir = parent;
    }
    return QString();
}

} // namespace

std::optional<UsbDevice> usbDeviceOf(const QString &path)
{
    const QString dir = findAncestor(path, [](const QString &d) {
        return QFileInfo::exists(d + QLatin1String("/idVendor")) &&
               QFileInfo::exists(d + QLatin1String("/idProduct"));
    });
    if (dir.isEmpty())
        return std::nullopt;
    UsbDevice device;
    device.sysPath = dir;
    // Lower case, so comparisons with ids taken elsewhere do not depend on the case sysfs writes.
    device.vendorId = readAttribute(dir, QStringLiteral("idVendor")).toLower();
    device.productId = readAttribute(dir, QStringLiteral("idProduct")).toLower();
    device.serial = readAttribute(dir, QStringLiteral("serial"));
    device.product = readAttribute(dir, QStringLiteral("product"));
    return device;
}

int usbInterfaceOf(const QString &path)
{
    const QString dir = findAncestor(path, [](const QString &d) {
        return QFileInfo::exists(d + QLatin1String("/bInterfaceNumber"));
    });
    if (dir.isEmpty())
        return -1;
    bool ok = false;
    // sysfs writes bInterfaceNumber in hex, so "0a" reads as 10; unreadable text gives -1.
    const int number = readAttribute(dir, QStringLiteral("bInterfaceNumber")).toInt(&ok, 16);
    return ok ? number : -1;
}

quint32 parseDevNumber(const QString &text)
{
    const QStringList parts = text.trimmed().split(QLatin1Char(':'));
    if (parts.size() != 2)
        return 0;
    bool okMajor = false, okMinor = false;
    const quint32 major = parts[0].toUInt(&okMajor);
    const quint32 minor = parts[1].toUInt(&okMinor);
    // The major must fit in 12 bits and the minor in 20 bits, so the packed value fits in 32 bits;
    // "8:1" gives 8 << 20 | 1 = 8388609.
    if (!okMajor || !okMinor || major >= (1u << 12) || minor >= (1u << 20))
        return 0;
    return major << 20 | minor;
}

} // namespace platform::linuxos
