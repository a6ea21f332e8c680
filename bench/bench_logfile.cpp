// Throughput of the log handler: open, write, flush and close per line.
#include "app/logfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    // The handler writes log.txt in the current directory, so the output lands in the temporary
    // folder and is deleted with it.
    QDir::setCurrent(dir.path());
    const QMessageLogContext context("bench_logfile.cpp", 20, "main", "default");
    const QString message = QStringLiteral("uvc extend format error data[0]: aa data[1]: bb");

    constexpr int kLines = 20000;
    QElapsedTimer timer;
    timer.start();
    // Calling the handler directly skips Qt's dispatch. About 20000 short lines stay well below
    // the rotation size, so no rotation is timed.
    for (int i = 0; i < kLines; ++i)
        logfile::messageHandler(QtInfoMsg, context, message);
    const double seconds = timer.nsecsElapsed() / 1e9;
    std::printf("log_lines_per_s: %.0f lines/s\n", kLines / seconds);
    return 0;
}
