/*
 * Walks a buffer of concatenated USB descriptors, each starting with its length and type bytes. It
 * collects every UVC extension unit that follows a video-control interface descriptor. Each
 * interface descriptor decides which interface the class-specific descriptors after it belong to.
 * A length that cannot be right stops the walk, while an extension unit too short for its declared
 * fields is only noted and skipped.
 */
#include "platform/linux/uvcdescriptors.h"

namespace platform::linuxos
{

namespace
{

enum : int {
    DescInterface = 0x04,
    DescClassInterface = 0x24,
    ClassVideo = 0x0E,
    SubclassVideoControl = 0x01,
    VcExtensionUnit = 0x06,
    // bLength, bDescriptorType, bDescriptorSubtype, bUnitID, GUID (16),
    // bNumControls, bNrInPins: the fixed part before the source ids.
    XuFixedPart = 22,
};

quint8 at(const QByteArray &bytes, int offset)
{
    // QByteArray holds signed chars; the cast keeps bytes above 127 from turning negative.
    return quint8(bytes.at(offset));
}

} // namespace

QUuid guidFromUsbBytes(const char *b)
{
    const auto u = [b](int i) { return quint32(quint8(b[i])); };
    // The first three fields are little-endian and the last eight bytes keep their order: bytes 78
    // 56 34 12 … give data1 0x12345678.
    return QUuid(u(0) | u(1) << 8 | u(2) << 16 | u(3) << 24, ushort(u(4) | u(5) << 8),
                 ushort(u(6) | u(7) << 8), uchar(b[8]), uchar(b[9]), uchar(b[10]), uchar(b[11]),
                 uchar(b[12]), uchar(b[13]), uchar(b[14]), uchar(b[15]));
}

DescriptorScan scanExtensionUnits(const QByteArray &bytes)
{
    DescriptorScan scan;
    bool inVideoControl = false;
    int interfaceNumber = -1;
    for (int offset = 0; offset < bytes.size();) {
        const int remaining = bytes.size() - offset;
        if (remaining < 2) {
            scan.problem = QStringLiteral("truncated descriptor at byte %1").arg(offset);
            break;
        }
        const int length = at(bytes, offset);
        const int type = at(bytes, offset + 1);
        // A length below 2 would never advance the offset, and one beyond the end would read past
        // the buffer.
        if (length < 2 || length > remaining) {
            scan.problem =
                QStringLiteral("bad descriptor length %1 at byte %2").arg(length).arg(offset);
            break;
        }
        const QByteArray d = bytes.mid(offset, length);
        offset += length;

        if (type == DescInterface) {
            if (length < 9) {
                scan.problem = QStringLiteral("short interface descriptor");
                break;
            }
            // Byte 2 is bInterfaceNumber; bytes 5 and 6 are the interface class and subclass.
            interfaceNumber = at(d, 2);
            // Any other interface ends the video-control section until the next interface
            // descriptor.
            inVideoControl = at(d, 5) == ClassVideo && at(d, 6) == SubclassVideoControl;
            continue;
        }
        if (!inVideoControl || type != DescClassInterface || length < 3 ||
            at(d, 2) != VcExtensionUnit)
            continue;

        // bControlSize follows the source ids; bmControls and iExtension follow it.
        const int pins = length > XuFixedPart - 1 ? at(d, XuFixedPart - 1) : 0;
        // bControlSize sits after the fixed 22 bytes and the source ids; with 1 pin and a control
        // size of 2, the unit needs at least 22 + 1 + 1 + 2 + 1 = 27 bytes.
        const int controlSizeAt = XuFixedPart + pins;
        if (length <= controlSizeAt || length < controlSizeAt + 1 + at(d, controlSizeAt) + 1) {
            scan.problem = QStringLiteral("truncated extension unit");
            // Unlike a bad length, this keeps scanning; problem holds the last fault found.
            continue;
        }
        ExtensionUnit unit;
        unit.interfaceNumber = interfaceNumber;
        unit.unitId = at(d, 3);
        unit.guidBytes = d.mid(4, 16);
        unit.guid = guidFromUsbBytes(unit.guidBytes.constData());
        // Byte 20 is bNumControls.
        unit.controlCount = at(d, 20);
        scan.units.append(unit);
    }
    return scan;
}

} // namespace platform::linuxos
