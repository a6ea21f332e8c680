#pragma once

#include "platform/platform.h"

#include <QAbstractNativeEventFilter>
#include <QPointer>
#include <QVector>

namespace platform::windows
{

// Device-change messages of the main window: registers the window for disk
// and capture interface notifications and turns each WM_DEVICECHANGE that
// reaches it into deviceChanged(). Messages always take their default course.
class WinNotifications : public DeviceNotifications, public QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    WinNotifications();
    ~WinNotifications() override;

    int registerWindow(QWidget *window) override;
    bool nativeEventFilter(const QByteArray &eventType, void *message, long *result) override;

private:
    QPointer<QWidget> m_window;
    QVector<void *> m_registrations;
};

} // namespace platform::windows
