#include "cli/climain.h"

#include "app/apppaths.h"
#include "app/crashreporter.h"
#include "app/logfile.h"
#include "cli/commandline.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>
#include <QTimer>

#include <csignal>
#include <cstdio>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <signal.h>
#include <unistd.h>
#endif

namespace
{

volatile std::sig_atomic_t gInterrupted = 0;

#ifndef Q_OS_WIN
extern "C" void onInterrupt(int)
{
    gInterrupted = 1;
}
#endif

#ifdef Q_OS_WIN
// Runs on a thread of its own that the console starts; it only sets the flag.
BOOL WINAPI onConsoleControl(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
        gInterrupted = 1;
        return TRUE;
    default:
        return FALSE;
    }
}

bool stdoutIsTerminal()
{
    return ::_isatty(::_fileno(stdout)) != 0;
}
#else
bool stdoutIsTerminal()
{
    return ::isatty(STDOUT_FILENO) == 1;
}
#endif

} // namespace

int cli::main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // The log file is named relative to the data folder; paths the user
    // typed stay relative to where the command was given.
    const QString workingDirectory = QDir::currentPath();
    QDir::setCurrent(AppPaths::dataFolder());
    crashreporter::setDumpFolder(AppPaths::dumpFolder());
    logfile::install();

    QTextStream out(stdout);
    QTextStream err(stderr);
    CommandLine commandLine(out, err, stdoutIsTerminal());
    commandLine.setWorkingDirectory(workingDirectory);

    // The handler only sets a flag; the running command's waits see it
    // within a tenth of a second. Without SA_RESTART a question waiting for
    // its answer ends at once and counts as "no".
#ifdef Q_OS_WIN
    ::SetConsoleCtrlHandler(onConsoleControl, TRUE);
#else
    struct sigaction action = {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
#endif
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &commandLine, [&commandLine] {
        if (gInterrupted) {
            gInterrupted = 0;
            commandLine.interrupt();
        }
    });
    watch.start(100);

    return commandLine.run(QCoreApplication::arguments());
}
