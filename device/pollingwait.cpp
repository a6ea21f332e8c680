#include "device/pollingwait.h"

#include "device/timescale.h"

#include <QEventLoop>
#include <QTimer>

int pollUntil(int passes, const std::function<bool()> &condition, int intervalMs)
{
    QTimer timer;
    QEventLoop loop;
    // Precise: a coarse timer may end a pass up to 5% before its interval.
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(timescale::ms(intervalMs));
    for (int pass = 0; pass < passes; ++pass) {
        loop.exec();
        if (condition()) {
            timer.stop();
            return 0;
        }
    }
    timer.stop();
    return -1;
}
