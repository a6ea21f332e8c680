#pragma once

#include <QByteArray>
#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

// The web engine refuses to start as root with its sandbox on; the program
// (and every test suite that shows the help page) turns it off there. Must
// run before the application object exists.
inline void allowWebEngineAsRoot()
{
#ifdef Q_OS_UNIX
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
#endif
}
