#pragma once

// Reading sysfs: attributes, and the USB device or interface a node hangs from.

#include <QString>

#include <optional>

namespace platform::linuxos
{

// An attribute file's text without the trailing newline; empty when absent.
QString readAttribute(const QString &dir, const QString &name);

struct UsbDevice {
    QString sysPath;   // the device's folder (holds idVendor, descriptors)
    QString vendorId;  // four hex digits as sysfs writes them, "2207"
    QString productId; // "0017"
    QString serial;    // may be empty
    QString product;   // the product string; may be empty
};

// The USB device among `path` and its ancestors (symbolic links resolved).
std::optional<UsbDevice> usbDeviceOf(const QString &path);

// The bInterfaceNumber of the USB interface among `path` and its ancestors,
// -1 when there is none.
int usbInterfaceOf(const QString &path);

// "8:1" as a device number (kernel encoding: major << 20 | minor); 0 when malformed.
quint32 parseDevNumber(const QString &text);

} // namespace platform::linuxos
