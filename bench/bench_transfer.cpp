// The package transfer (copy + digest + checksum file) of a 256 MiB package
// against `cp` followed by `md5sum` of the same file on the same disk, and the
// longest pause of the event loop while the transfer runs.
#include "upgrade/transfer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <QVector>

#include <algorithm>
#include <cstdio>

namespace
{

bool makePackage(const QString &path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QVector<quint32> words(1 << 18);
    for (qint64 done = 0; done < size; done += words.size() * 4) {
        QRandomGenerator::global()->fillRange(words.data(), words.size());
        file.write(reinterpret_cast<const char *>(words.constData()), words.size() * 4);
    }
    return file.resize(size);
}

double timeCpMd5sum(const QString &package, const QString &target)
{
    QFile::remove(target);
    QElapsedTimer timer;
    timer.start();
    QProcess::execute(QStringLiteral("cp"), {package, target});
    QProcess md5sum;
    md5sum.setStandardOutputFile(QProcess::nullDevice());
    md5sum.start(QStringLiteral("md5sum"), {package});
    md5sum.waitForFinished(-1);
    return timer.nsecsElapsed() / 1e9;
}

double timeTransfer(const QString &package, const QString &drive, qint64 &longestPauseMs)
{
    PackageTransfer transfer;
    QElapsedTimer sinceTick;
    sinceTick.start();
    longestPauseMs = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout,
                     [&] { longestPauseMs = std::max(longestPauseMs, sinceTick.restart()); });
    tick.start(10);
    QElapsedTimer timer;
    timer.start();
    const PackageTransfer::Result result = transfer.run(package, drive);
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (result != PackageTransfer::Ok)
        std::fprintf(stderr, "transfer failed: %d\n", int(result));
    return seconds;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Beside the benchmark, so both sides run on the build's disk.
    QTemporaryDir dir(QCoreApplication::applicationDirPath() + QStringLiteral("/bench-XXXXXX"));
    const QString package = dir.filePath(QStringLiteral("package.zip"));
    const QString drive = dir.filePath(QStringLiteral("drive"));
    QDir().mkpath(drive);
    if (!makePackage(package, 256LL * 1024 * 1024)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(package));
        return 1;
    }

    // Alternate the two, five rounds each, and compare the best of each.
    double best = 1e9, bestReference = 1e9;
    qint64 worstPause = 0;
    for (int round = 0; round < 5; ++round) {
        bestReference = std::min(bestReference, timeCpMd5sum(package, dir.filePath("copy.zip")));
        qint64 pause = 0;
        best = std::min(best, timeTransfer(package, drive, pause));
        worstPause = std::max(worstPause, pause);
    }
    std::printf("transfer_256MiB: %.3f s\n", best);
    std::printf("cp_md5sum_256MiB: %.3f s\n", bestReference);
    std::printf("transfer_vs_cp_md5sum: %.2f ratio\n", best / bestReference);
    std::printf("transfer_longest_event_loop_pause: %lld ms\n", static_cast<long long>(worstPause));
    return 0;
}
