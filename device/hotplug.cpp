/*
 * Turns one device-change message into the main window's flag/vid/pid notification. A node change
 * gives 2. Arrival or removal of a device interface with a readable name gives 1 or 0 with its vid
 * and pid. A volume with zero flags gives 11 or 10. Anything else gives no notification.
 */
#include "device/hotplug.h"

#include <QStringList>

namespace hotplug
{

bool decodeInterfaceName(const QString &name, QString *vid, QString *pid)
{
    // Mass-storage (USBSTOR) interface names give nothing here, so drives are reported only
    // through the volume branch.
    if (name.size() <= 10 || name.contains(QLatin1String("USBSTOR")))
        return false;
    const QStringList fields = name.split(QLatin1Char('#'));
    if (fields.size() < 2)
        return false;
    const QStringList parts = fields[1].split(QLatin1Char('&'));
    if (parts.size() < 2)
        return false;
    *vid = parts[0].right(4);
    *pid = parts[1].right(4);
    return true;
}

std::optional<Notification> decodeDeviceChange(unsigned event, unsigned deviceType,
                                               const QString &interfaceName, unsigned volumeFlags)
{
    if (event == DevNodesChanged)
        return Notification{2, QString(), QString()};
    if (event != DeviceArrival && event != DeviceRemoveComplete)
        return std::nullopt;
    const bool arrival = event == DeviceArrival;
    if (deviceType == DevTypeDeviceInterface) {
        Notification n;
        if (!decodeInterfaceName(interfaceName, &n.vid, &n.pid))
            return std::nullopt;
        n.flag = arrival ? 1 : 0;
        return n;
    }
    if (deviceType == DevTypeVolume && volumeFlags == 0)
        return Notification{arrival ? 11 : 10, QString(), QString()};
    return std::nullopt;
}

} // namespace hotplug
