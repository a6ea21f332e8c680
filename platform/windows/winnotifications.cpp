/*
 * Turns Windows device-change messages for one registered window into deviceChanged signals. The
 * constructor installs the object as a native event filter. registerWindow records the window and
 * asks Windows to notify it for two interface classes. nativeEventFilter picks out WM_DEVICECHANGE
 * for that window and hands the header fields to hotplug::decodeDeviceChange. The destructor
 * removes the filter and releases the registration handles.
 */
#include "platform/windows/winnotifications.h"

#include "device/hotplug.h"

// clang-format off
#include <windows.h>
#include <dbt.h>
// clang-format on

#include <QCoreApplication>
#include <QUuid>
#include <QWidget>

namespace platform::windows
{

WinNotifications::WinNotifications()
{
    // Without an application instance there is no event stream, so the object then never sees
    // messages.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installNativeEventFilter(this);
}

WinNotifications::~WinNotifications()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
    // A second registerWindow call appends more handles rather than replacing the earlier ones,
    // and all of them are released together here.
    for (void *registration : qAsConst(m_registrations))
        UnregisterDeviceNotification(registration);
}

int WinNotifications::registerWindow(QWidget *window)
{
    m_window = window;
    const HWND handle = reinterpret_cast<HWND>(window->winId());
    // Disks first, then capture devices.
    const GUID classes[] = {QUuid("{53F56307-B6BF-11D0-94F2-00A0C91EFB8B}"),
                            QUuid("{65E8773D-8F56-11D0-A3B9-00A0C9223196}")};
    int failed = 0;
    for (const GUID &interfaceClass : classes) {
        DEV_BROADCAST_DEVICEINTERFACE_W filter{};
        filter.dbcc_size = sizeof filter;
        filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
        filter.dbcc_reserved = 0;
        filter.dbcc_classguid = interfaceClass;
        HDEVNOTIFY registration =
            RegisterDeviceNotificationW(handle, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
        if (registration)
            m_registrations.append(registration);
        else
            ++failed;
    }
    // This is the count of classes that could not be registered: 0 when both succeeded, 2 when
    // neither did.
    return failed;
}

bool WinNotifications::nativeEventFilter(const QByteArray &eventType, void *message, long *result)
{
    Q_UNUSED(result)
    if (eventType != "windows_generic_MSG" || !m_window)
        return false;
    const MSG *msg = static_cast<const MSG *>(message);
    if (msg->message != WM_DEVICECHANGE ||
        msg->hwnd != reinterpret_cast<HWND>(m_window->internalWinId()))
        return false;

    unsigned deviceType = 0;
    QString interfaceName;
    unsigned volumeFlags = 0;
    // lParam is read only for arrival and remove-complete, and only when it is non-null. Every
    // other event reaches the decoder with device type 0, an empty interface name and flags 0.
    const auto *header = reinterpret_cast<const DEV_BROADCAST_HDR *>(msg->lParam);
    if ((msg->wParam == DBT_DEVICEARRIVAL || msg->wParam == DBT_DEVICEREMOVECOMPLETE) && header) {
        deviceType = header->dbch_devicetype;
        if (deviceType == DBT_DEVTYP_DEVICEINTERFACE)
            interfaceName = QString::fromWCharArray(
                reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE_W *>(header)->dbcc_name);
        else if (deviceType == DBT_DEVTYP_VOLUME)
            volumeFlags = reinterpret_cast<const DEV_BROADCAST_VOLUME *>(header)->dbcv_flags;
    }
    if (const auto notification = hotplug::decodeDeviceChange(unsigned(msg->wParam), deviceType,
                                                              interfaceName, volumeFlags))
        emit deviceChanged(notification->flag, notification->vid, notification->pid);
    return false; // the message takes its default course too
}

} // namespace platform::windows
