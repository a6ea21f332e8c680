#pragma once

#include <QByteArray>
#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

// The web engine refuses to start as root with its sandbox on; suites that
// show the help page turn it off there, as the program does.
inline void allowWebEngineAsRoot()
{
#ifdef Q_OS_UNIX
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
#endif
}
