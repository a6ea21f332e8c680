#include "device/pollingwait.h"

#include "device/timescale.h"

#include <QEventLoop>
#include <QTimer>

int pollUntil(int passes, const std::function<bool()> &condition, const PassWait &wait,
              int intervalMs)
{
    QTimer timer;
    QEventLoop loop;
    const PassWait pass = wait ? wait : PassWait([&] {
        if (!timer.isActive()) {
            // Precise: a coarse timer may end a pass up to 5% before its interval.
            timer.setTimerType(Qt::PreciseTimer);
            QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
            timer.start(timescale::ms(intervalMs));
        }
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
