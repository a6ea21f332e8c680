#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

// After an upgrade that ends with nothing connected, looks for the camera
// again every 3000 ms, at most three times, stopping once something is found
// or another upgrade is running.
class PostUpgradeQuery : public QObject
{
    Q_OBJECT
public:
    // `findDevice` runs a discovery and returns the new device mode;
    // `upgrading` tells whether an upgrade is under way.
    PostUpgradeQuery(std::function<int()> findDevice, std::function<bool()> upgrading,
                     QObject *parent = nullptr);

    void start();
    bool isActive() const { return m_timer.isActive(); }

private:
    void tick();
    void stop();

    std::function<int()> m_findDevice;
    std::function<bool()> m_upgrading;
    QTimer m_timer;
    int m_ticks = 0;
};
