#include "upgrade/hostedtask.h"

#include <QEventLoop>
#include <QTimer>

#include <memory>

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

bool HostedTask::tick(QTimer &timer)
{
    if (m_abandoned)
        return false;
    QEventLoop loop;
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    startPassClock(timer);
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
    // One repeating timer for the whole wait: the passes keep a one-second
    // rhythm however long each check between them takes.
    auto timer = std::make_shared<QTimer>();
    QPointer<HostedTask> self(this);
    return [self, timer] { return self && self->tick(*timer); };
}

void HostedTask::waitSeconds(int n)
{
    Running running(this);
    QTimer timer;
    for (int i = 0; i < n && tick(timer); ++i) {
    }
}
