/*
 * Runs bounded polls that keep events flowing. pollUntil alternates one pass wait with a condition
 * test. Its default pass runs a local event loop until the repeating one-second timer from
 * startPassClock fires.
 */
#include "device/pollingwait.h"

#include "device/timescale.h"

#include <QEventLoop>
#include <QTimer>

void startPassClock(QTimer &timer)
{
    // A running clock is left alone, so later passes keep its phase.
    if (timer.isActive())
        return;
    // Precise: a coarse timer may end a pass up to 5% before its second.
    timer.setTimerType(Qt::PreciseTimer);
    timer.start(timescale::ms(1000));
}

int pollUntil(int passes, const std::function<bool()> &condition, const PassWait &wait)
{
    QTimer timer;
    QEventLoop loop;
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    const PassWait pass = wait ? wait : PassWait([&] {
        startPassClock(timer);
        loop.exec();
        return true;
    });
    for (int i = 0; i < passes; ++i) {
        if (!pass())
            return -1;
        if (condition())
            return 0;
    }
    return -1;
}
