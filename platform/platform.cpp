/*
 * Holds the process-wide backend and picks it on first use. backend() fills an empty slot from
 * chooseBackend(), which reads CAMKEEPER_BACKEND, and setBackend() swaps the slot directly. Once
 * an application object exists, a post routine resets the slot when the application shuts down.
 */
#include "platform/platform.h"

#include "platform/sim/simbackend.h"
#ifdef CAMKEEPER_NATIVE_LINUX
#include "platform/linux/linuxbackend.h"
#endif
#ifdef Q_OS_WIN
#include "platform/windows/winbackend.h"
#endif

#include <QCoreApplication>
#include <QDebug>

namespace platform
{

namespace
{

// A function-local static, so the slot exists before any caller touches it and is shared by
// backend(), setBackend() and releaseBackend().
std::unique_ptr<Backend> &instance()
{
    static std::unique_ptr<Backend> backend;
    return backend;
}

std::unique_ptr<Backend> chooseBackend()
{
    // The native backend where one exists; CAMKEEPER_BACKEND=sim forces the
    // simulated camera.
    const QByteArray wanted = qgetenv("CAMKEEPER_BACKEND");
    if (wanted == "sim")
        return std::make_unique<sim::SimBackend>(/*handControls=*/true);
#if defined(CAMKEEPER_NATIVE_LINUX) || defined(Q_OS_WIN)
    if (!wanted.isEmpty() && wanted != "native")
        qWarning() << "unknown backend" << wanted << "- using the native one";
#ifdef Q_OS_WIN
    return std::make_unique<windows::WinBackend>();
#else
    return std::make_unique<linuxos::LinuxBackend>();
#endif
#else
    if (!wanted.isEmpty())
        qWarning() << "no backend" << wanted << "on this system - using the simulated camera";
    return std::make_unique<sim::SimBackend>(/*handControls=*/true);
#endif
}

} // namespace

QUuid devSpecificNodeType()
{
    return QUuid(0x941C7AC0, 0xC559, 0x11D0, 0x8A, 0x2B, 0x00, 0xA0, 0xC9, 0x25, 0x5A, 0xC1);
}

static void releaseBackend()
{
    instance().reset();
}

Backend &backend()
{
    if (!instance()) {
        instance() = chooseBackend();
        // A backend holds timers and windows: it goes with the application.
        static bool routineAdded = false;
        // Registered at most once per process; without an application object no routine is added,
        // and the backend then lives until static destruction.
        if (QCoreApplication::instance() && !routineAdded) {
            qAddPostRoutine(releaseBackend);
            routineAdded = true;
        }
    }
    return *instance();
}

void setBackend(std::unique_ptr<Backend> backend)
{
    instance() = std::move(backend);
}

} // namespace platform
