#pragma once

// Reads the extension units of a USB device's UVC video-control interfaces
// from its raw descriptors (the device descriptor followed by the active
// configuration, as sysfs' `descriptors` file holds them).

#include <QByteArray>
#include <QString>
#include <QUuid>
#include <QVector>

namespace platform::linuxos
{

struct ExtensionUnit {
    int interfaceNumber = -1; // the video-control interface it belongs to
    int unitId = 0;
    QUuid guid;
    QByteArray guidBytes; // the 16 bytes as the descriptor stores them
    int controlCount = 0;
};

struct DescriptorScan {
    QVector<ExtensionUnit> units;
    // Set when the bytes end in a malformed descriptor; units read before it
    // are kept.
    QString problem;
};

// The GUID of 16 descriptor bytes (little-endian fields, as USB stores them).
QUuid guidFromUsbBytes(const char *bytes);

DescriptorScan scanExtensionUnits(const QByteArray &descriptors);

} // namespace platform::linuxos
