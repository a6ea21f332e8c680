#include "upgrade/hostedtask.h"

#include "device/timescale.h"

#include <QEventLoop>
#include <QTimer>

HostedTask::HostedTask(QObject *host)
{
    if (host)
        connect(host, &QObject::destroyed, this, &HostedTask::hostDestroyed);
}

HostedTask::~HostedTask() = default;

void HostedTask::abandon()
{
    m_abandoned = true;
    if (m_loop)
        m_loop->quit();
}

void HostedTask::hostDestroyed()
{
    m_hostGone = true;
    abandon();
    if (!isRunning())
        deleteLater();
}

HostedTask::Running::Running(HostedTask *task) : m_task(task)
{
    ++task->m_running;
}

HostedTask::Running::~Running()
{
    if (m_task && --m_task->m_running == 0 && m_task->m_hostGone)
        m_task->deleteLater();
}

bool HostedTask::tick()
{
    if (m_abandoned)
        return false;
    QEventLoop loop;
    QTimer timer;
    // Precise: a coarse timer may end a tick up to 5% before its second.
    timer.setTimerType(Qt::PreciseTimer);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(timescale::ms(1000));
    QPointer<HostedTask> self(this);
    m_loop = &loop;
    // exec() returns -1 at once when the application is leaving its loops.
    const int code = loop.exec();
    if (!self)
        return false;
    m_loop = nullptr;
    if (code != 0)
        m_abandoned = true;
    return !m_abandoned;
}

PassWait HostedTask::secondPass()
{
    QPointer<HostedTask> self(this);
    return [self] { return self && self->tick(); };
}

void HostedTask::waitSeconds(int n)
{
    Running running(this);
    for (int i = 0; i < n && tick(); ++i) {
    }
}
