/*
 * Polls for the camera on a repeating timer, stopping at the first tick that finds an upgrade
 * running or a device mode above 0, or at the third tick.
 */
#include "upgrade/postupgradequery.h"

#include "device/timescale.h"

#include <QtDebug>

PostUpgradeQuery::PostUpgradeQuery(std::function<int()> findDevice, std::function<bool()> upgrading,
                                   QObject *parent)
    : QObject(parent), m_findDevice(std::move(findDevice)), m_upgrading(std::move(upgrading))
{
    m_timer.setInterval(timescale::ms(3000));
    connect(&m_timer, &QTimer::timeout, this, &PostUpgradeQuery::tick);
}

void PostUpgradeQuery::start()
{
    m_timer.start();
}

void PostUpgradeQuery::stop()
{
    // Resetting the count here lets a later start() get three fresh ticks.
    m_ticks = 0;
    m_timer.stop();
}

void PostUpgradeQuery::tick()
{
    ++m_ticks;
    qInfo() << "queryAfterUpgraded";
    if (m_upgrading())
        stop();
    else if (m_findDevice() > 0)
        stop();
    else if (m_ticks >= 3)
        stop();
}
