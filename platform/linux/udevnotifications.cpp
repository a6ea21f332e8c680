/*
 * Watches udev for usb, video4linux, block and sound events and turns each into the window's
 * device-change signal. registerWindow() sets up the libudev context and monitor once and hands
 * the monitor's socket to a QSocketNotifier. receive() then runs on the event loop for each
 * readable event and copies the fields it needs into a UdevEvent. noticeForEvent() decides which
 * flag, if any, is emitted. The destructor deletes the notifier before releasing the monitor and
 * context.
 */
#include "platform/linux/udevnotifications.h"

#include "platform/linux/deviceio.h"

#include <QDebug>
#include <QRegularExpression>
#include <QSocketNotifier>

#include <libudev.h>
#include <unistd.h>

namespace platform::linuxos
{

std::optional<Notice> noticeForEvent(const UdevEvent &e)
{
    // Only "add" and "remove" lead to a notice; "change", "bind" and other actions are dropped.
    const bool add = e.action == QLatin1String("add");
    if (!add && e.action != QLatin1String("remove"))
        return std::nullopt;
    if (e.subsystem == QLatin1String("video4linux"))
        return Notice{add ? 1 : 0, e.vendorId.toUpper(), e.productId.toUpper()};
    if (e.subsystem == QLatin1String("block")) {
        // A partition, or a whole disk that carries a file system directly, counts as a volume;
        // other disks give no notice.
        if (e.devtype == QLatin1String("partition") || e.fsUsage == QLatin1String("filesystem"))
            return Notice{add ? 11 : 10, QString(), QString()};
        return std::nullopt;
    }
    if (e.subsystem == QLatin1String("usb")) {
        // Both adding and removing a USB device give 2; USB interfaces give none.
        if (e.devtype == QLatin1String("usb_device"))
            return Notice{2, QString(), QString()};
        return std::nullopt;
    }
    if (e.subsystem == QLatin1String("sound")) {
        static const QRegularExpression card(QStringLiteral("^card[0-9]+$"));
        // Only the card entries themselves match, "card1" but not "controlC1" or "pcmC1D0p".
        if (card.match(e.sysname).hasMatch())
            return Notice{2, QString(), QString()};
    }
    return std::nullopt;
}

UdevNotifications::~UdevNotifications()
{
    delete m_notifier;
    if (m_monitor)
        udev_monitor_unref(m_monitor);
    if (m_udev)
        udev_unref(m_udev);
}

int UdevNotifications::registerWindow(QWidget *)
{
    static const char *const subsystems[] = {"usb", "video4linux", "block", "sound"};
    const int all = int(std::size(subsystems));
    // A second call keeps the existing monitor and reports no failure.
    if (m_monitor)
        return 0;
    m_udev = udev_new();
    if (!m_udev) {
        qWarning().noquote() << "udev_new failed:" << errnoText(errno);
        // Returning the number of subsystems says that none of them is watched; further down, the
        // return value counts only the filters that failed.
        return all;
    }
    // Events as udev has processed them, with its properties; the kernel's
    // own where no udev daemon runs (containers, minimal systems).
    const bool daemon = ::access("/run/udev/control", F_OK) == 0;
    m_monitor = udev_monitor_new_from_netlink(m_udev, daemon ? "udev" : "kernel");
    if (!m_monitor) {
        qWarning().noquote() << "cannot watch udev events:" << errnoText(errno);
        return all;
    }
    int failed = 0;
    for (const char *subsystem : subsystems) {
        const int rc =
            udev_monitor_filter_add_match_subsystem_devtype(m_monitor, subsystem, nullptr);
        // A failed filter is counted and the other subsystems are still added.
        if (rc < 0) {
            qWarning().noquote() << "cannot watch" << subsystem << ":" << errnoText(-rc);
            ++failed;
        }
    }
    const int rc = udev_monitor_enable_receiving(m_monitor);
    if (rc < 0) {
        qWarning().noquote() << "cannot receive udev events:" << errnoText(-rc);
        return all;
    }
    // The notifier has no parent; the destructor deletes it.
    m_notifier = new QSocketNotifier(udev_monitor_get_fd(m_monitor), QSocketNotifier::Read);
    connect(m_notifier, &QSocketNotifier::activated, this, &UdevNotifications::receive);
    return failed;
}

void UdevNotifications::receive()
{
    // A null device means nothing could be read this time.
    udev_device *device = udev_monitor_receive_device(m_monitor);
    if (!device)
        return;
    // libudev returns null for a missing value; null becomes an empty string.
    const auto text = [](const char *value) { return QString::fromUtf8(value ? value : ""); };
    UdevEvent event;
    event.action = text(udev_device_get_action(device));
    event.subsystem = text(udev_device_get_subsystem(device));
    event.devtype = text(udev_device_get_devtype(device));
    event.sysname = text(udev_device_get_sysname(device));
    event.vendorId = text(udev_device_get_property_value(device, "ID_VENDOR_ID"));
    event.productId = text(udev_device_get_property_value(device, "ID_MODEL_ID"));
    event.fsUsage = text(udev_device_get_property_value(device, "ID_FS_USAGE"));
    // Kernel events carry no ID_* properties, so the ids are read from the parent USB device's
    // attributes; on removal that parent may already be gone and the ids stay empty.
    if (event.vendorId.isEmpty()) {
        // Without udev's properties, the USB device above still tells (while it is there).
        if (udev_device *usb =
                udev_device_get_parent_with_subsystem_devtype(device, "usb", "usb_device")) {
            event.vendorId = text(udev_device_get_sysattr_value(usb, "idVendor"));
            event.productId = text(udev_device_get_sysattr_value(usb, "idProduct"));
        }
    }
    // Released once every field has been copied into a QString.
    udev_device_unref(device);
    if (const std::optional<Notice> notice = noticeForEvent(event))
        emit deviceChanged(notice->flag, notice->vid, notice->pid);
}

} // namespace platform::linuxos
