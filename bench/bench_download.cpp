// Package download throughput over loopback HTTPS: the cloud client against
// curl, side by side, from the same emulator serving the same 256 MiB file.
#include "app/logfile.h"
#include "cloudemulator.h"
#include "online/conlineupgrade.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{

constexpr qint64 kPackageBytes = 256LL * 1024 * 1024;
constexpr int kRounds = 6;

bool writePackage(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray block(1024 * 1024, '\0');
    for (int i = 0; i < block.size(); ++i)
        block[i] = char((i * 31 + i / 977) & 0xff);
    for (qint64 written = 0; written < kPackageBytes; written += block.size())
        if (file.write(block) != block.size())
            return false;
    return true;
}

// Seconds for one client download, or a negative value on failure. The
// longest gap between ticks of a 5 ms timer during the download goes to
// longestPause: the download shares the GUI thread with the window.
double clientRound(const QString &bag, qint64 *longestPauseMs)
{
    QDir(bag).removeRecursively();
    COnlineUpgrade client;
    client.setDownloadDir(bag);
    QSignalSpy checked(&client, &COnlineUpgrade::sigCheckUpdateFinish);
    client.CheckUpdate(QStringLiteral("1.0.0"));
    if (!checked.wait(10000))
        return -1;
    QSignalSpy done(&client, &COnlineUpgrade::sigDownloadFinish);
    QElapsedTimer timer;
    timer.start();
    QElapsedTimer sinceTick;
    sinceTick.start();
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout,
                     [&] { *longestPauseMs = std::max(*longestPauseMs, sinceTick.restart()); });
    ticker.start(5);
    client.StartDownload();
    if (!done.wait(120000) || !done.last().at(0).toBool())
        return -1;
    const double seconds = timer.nsecsElapsed() / 1e9;
    ticker.stop();
    return QFile(done.last().at(1).toString()).size() == kPackageBytes ? seconds : -1;
}

double curlRound(const QString &url, const QString &ca, const QString &out)
{
    QFile::remove(out);
    QElapsedTimer timer;
    timer.start();
    const int rc = QProcess::execute(
        QStringLiteral("curl"),
        {QStringLiteral("-sS"), QStringLiteral("--cacert"), ca, QStringLiteral("-o"), out, url});
    const double seconds = timer.nsecsElapsed() / 1e9;
    return rc == 0 && QFile(out).size() == kPackageBytes ? seconds : -1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    // The client runs as in production: log file in the current folder.
    QDir::setCurrent(dir.path());
    logfile::install();
    const QString package = dir.filePath(QStringLiteral("package.zip"));
    if (!writePackage(package)) {
        std::fprintf(stderr, "cannot write the package\n");
        return 1;
    }

    // The emulator gets a thread of its own, as a remote service would.
    QThread serverThread;
    serverThread.start();
    auto *emulator = new CloudEmulator;
    emulator->moveToThread(&serverThread);
    bool started = false;
    QMetaObject::invokeMethod(
        emulator,
        [&] {
            started = emulator->start(QStringLiteral(CAMKEEPER_TEST_DATA "/cloud-test-server.pem"),
                                      QStringLiteral(CAMKEEPER_TEST_DATA "/cloud-test-server.key"));
            emulator->config().packageFile = package;
            emulator->config().offeredUrl = emulator->packageUrl(QStringLiteral("package.zip"));
        },
        Qt::BlockingQueuedConnection);
    if (!started) {
        std::fprintf(stderr, "cannot start the emulator\n");
        return 1;
    }
    const QString ca = QStringLiteral(CAMKEEPER_TEST_DATA "/cloud-test-ca.pem");
    qputenv("CAMKEEPER_CLOUD_URL", emulator->baseUrl().toUtf8());
    qputenv("CAMKEEPER_CA_FILE", ca.toUtf8());
    const QString url = emulator->config().offeredUrl;

    double bestClient = 1e9;
    double bestCurl = 1e9;
    qint64 longestPauseMs = 0;
    std::vector<double> ratios; // curl time over client time, round by round
    for (int round = 0; round < kRounds; ++round) {
        // The order alternates: whichever runs first after the other's
        // 256 MiB file pays for the page cache it leaves behind.
        double c = -1;
        double k = -1;
        for (int turn = 0; turn < 2; ++turn) {
            if ((round + turn) % 2 == 0)
                c = clientRound(dir.filePath(QStringLiteral("UpgradeBag")), &longestPauseMs);
            else
                k = curlRound(url, ca, dir.filePath(QStringLiteral("curl.out")));
        }
        if (c < 0 || k < 0) {
            std::fprintf(stderr, "download failed (client %.3f s, curl %.3f s)\n", c, k);
            return 1;
        }
        bestClient = std::min(bestClient, c);
        bestCurl = std::min(bestCurl, k);
        ratios.push_back(k / c);
    }
    const double mib = kPackageBytes / (1024.0 * 1024.0);
    std::printf("download_client: %.1f MiB/s\n", mib / bestClient);
    std::printf("download_curl: %.1f MiB/s\n", mib / bestCurl);
    std::printf("download_vs_curl: %.2f ratio\n", bestCurl / bestClient);
    // The spread of the paired rounds, since one figure hides how noisy a
    // shared machine is.
    std::sort(ratios.begin(), ratios.end());
    std::printf("download_vs_curl_round_min: %.2f ratio\n", ratios.front());
    std::printf("download_vs_curl_round_median: %.2f ratio\n",
                (ratios[(ratios.size() - 1) / 2] + ratios[ratios.size() / 2]) / 2);
    std::printf("download_vs_curl_round_max: %.2f ratio\n", ratios.back());
    std::printf("download_longest_event_loop_pause: %lld ms\n", longestPauseMs);

    QMetaObject::invokeMethod(
        emulator, [emulator] { delete emulator; }, Qt::BlockingQueuedConnection);
    serverThread.quit();
    serverThread.wait();
    return 0;
}
