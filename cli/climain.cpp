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
#include <signal.h>
#include <unistd.h>

namespace
{

volatile std::sig_atomic_t gInterrupted = 0;

extern "C" void onInterrupt(int)
{
    gInterrupted = 1;
}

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
    CommandLine commandLine(out, err, ::isatty(STDOUT_FILENO) == 1);
    commandLine.setWorkingDirectory(workingDirectory);

    // The handler only sets a flag; the running command's waits see it
    // within a tenth of a second. Without SA_RESTART a question waiting for
    // its answer ends at once and counts as "no".
    struct sigaction action = {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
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
