#pragma once

#include "device/pollingwait.h"

#include <QObject>
#include <QPointer>

class QEventLoop;
class QTimer;

// A long piece of work of a page that waits in local event loops (so the
// window keeps painting). It is not the page's child: when the page is
// destroyed during a wait, the wait ends at once, the task touches nothing
// of the page or its device again, and it deletes itself when its work has
// unwound. The same happens when the application leaves its event loops.
class HostedTask : public QObject
{
    Q_OBJECT
public:
    explicit HostedTask(QObject *host);
    ~HostedTask() override;

    // True once the work was told to stop; no verdict follows then.
    bool abandoned() const { return m_abandoned; }
    bool isRunning() const { return m_running > 0; }

    // One-second passes for the device waits that end at once when the task
    // is abandoned. Used while the work is running.
    PassWait secondPass();
    // Lets n one-second ticks pass while events are handled.
    void waitSeconds(int n);

public slots:
    // Ends the current wait and every later one at once.
    virtual void abandon();

protected:
    // Marks the work as running for its lifetime.
    class Running
    {
    public:
        explicit Running(HostedTask *task);
        ~Running();

    private:
        QPointer<HostedTask> m_task;
    };

private:
    void hostDestroyed();
    // Waits for the next timeout of `timer` (started at the first tick with
    // a one-second period) in a local loop; false when abandoned meanwhile.
    bool tick(QTimer &timer);

    QEventLoop *m_loop = nullptr;
    bool m_abandoned = false;
    bool m_hostGone = false;
    int m_running = 0;
};
