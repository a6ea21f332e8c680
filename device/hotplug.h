#pragma once

// Decoding of the system's device-change messages into the main window's
// hot-plug notification (flag, vid, pid). Plain functions, so every system
// can test them; a backend that receives such messages calls them.

#include <QString>

#include <optional>

namespace hotplug
{

enum : unsigned {
    DevNodesChanged = 0x0007,
    DeviceArrival = 0x8000,
    DeviceRemoveComplete = 0x8004,
};

enum : unsigned {
    DevTypeVolume = 2,
    DevTypeDeviceInterface = 5,
};

struct Notification {
    int flag = 0;
    QString vid;
    QString pid;
};

// vid and pid of a device-interface name such as
// \\?\USB#VID_2207&PID_0017&MI_00#...: the last four characters of the first
// and second "&" parts of the second "#" field. False for names of ten
// characters or fewer, names containing "USBSTOR", and names lacking the
// second field or its "&".
bool decodeInterfaceName(const QString &name, QString *vid, QString *pid);

// The notification for one device-change message, if it carries one.
// `interfaceName` is read for device interfaces, `volumeFlags` for volumes.
std::optional<Notification> decodeDeviceChange(unsigned event, unsigned deviceType,
                                               const QString &interfaceName, unsigned volumeFlags);

} // namespace hotplug
