#pragma once

// Hot-plug through a libudev monitor, read on the event loop.

#include "platform/platform.h"

#include <optional>

struct udev;
struct udev_monitor;
class QSocketNotifier;

namespace platform::linuxos
{

// What one udev event says, as far as the notifications need it.
struct UdevEvent {
    QString action;    // "add", "remove", ...
    QString subsystem; // "usb", "video4linux", "block", "sound"
    QString devtype;   // "usb_device", "disk", "partition", ...
    QString sysname;   // "video0", "sda1", "card1", ...
    QString vendorId;  // ID_VENDOR_ID, hex ("2207"); may be empty
    QString productId; // ID_MODEL_ID
    QString fsUsage;   // ID_FS_USAGE ("filesystem" on a volume)
};

struct Notice {
    int flag = 0;
    QString vid;
    QString pid;
};

// The notification the main window expects for one udev event, if any:
// a capture node added/removed is an interface arrival/removal (1/0, with vid
// and pid in upper case, empty when not known); a file system on a block device added/removed is a
// volume arrival/removal (11/10); a USB device or a sound card added/removed
// is a change of the device tree (2).
std::optional<Notice> noticeForEvent(const UdevEvent &event);

class UdevNotifications : public DeviceNotifications
{
    Q_OBJECT
public:
    using DeviceNotifications::DeviceNotifications;
    ~UdevNotifications() override;
    int registerWindow(QWidget *window) override;

private:
    void receive();

    udev *m_udev = nullptr;
    udev_monitor *m_monitor = nullptr;
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace platform::linuxos
