/*
 * Runs a series of simulated firmware upgrades, each under one randomly chosen fault, and collects
 * each broken rule found afterwards as a line of text. UpgradeSoak::run writes one good package,
 * removes the default history file, divides production waits by kTimeDivisor and silences logging.
 * For each upgrade it then draws a Fault from a std::mt19937 seeded by the caller and hands it to
 * a SoakRun. SoakRun builds a fresh SimFixture, arms the fault, opens a QWindowBase and starts the
 * upgrade under a watchdog. After tearing the window down it checks the verdict count, the history
 * file, the camera's open handles, the drive contents and stray files.
 */
#include "tests/soak/upgradesoak.h"

#include "device/timescale.h"
#include "platform/sim/simbackend.h"
#include "tests/support/simfixture.h"
#include "tests/upgrade/packagefixture.h"
#include "ui/qwindowbase.h"
#include "ui/widget.h"
#include "upgrade/upgradehistory.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <random>

using platform::sim::SimCamera;

namespace
{

// FaultCount stays last: it sizes kFaultNames and bounds the random draw in UpgradeSoak::run, so a
// new fault goes before it and needs a name at the same position.
enum Fault {
    NoFault,
    UnplugAtCommand,
    UnplugAtDriveUp,
    UnplugAtFilesWritten,
    UnplugAtDriveGone,
    UnplugAtRandomTime,
    UnplugAndReplug,
    NoDrive,
    DriveNeverGoes,
    CameraNeverReturns,
    OtherVersions,
    BadReplies,
    FailedExchanges,
    SlowDrive,
    CopyFailure,
    DriveRefusesFiles,
    BadPackage,
    StartInDriveMode,
    WindowClosed,
    FaultCount
};

// Indexed by Fault, so the names must follow the enum order; faultNames() and every problem line
// use them.
const char *const kFaultNames[FaultCount] = {
    "none",
    "unplug at command",
    "unplug at drive up",
    "unplug at files written",
    "unplug at drive gone",
    "unplug at random time",
    "unplug and replug",
    "no drive",
    "drive never goes",
    "camera never returns",
    "other versions",
    "bad replies",
    "failed exchanges",
    "slow drive",
    "copy failure",
    "drive refuses files",
    "bad package",
    "start in drive mode",
    "window closed",
};

// No upgrade may take longer than this; the window is closed to end one that
// does, and the run counts as hung.
constexpr int kRunLimitMs = 30000;
// Every production wait is divided by this.
constexpr int kTimeDivisor = 400;

// Drops the program's log lines: thousands of expected failures would bury a
// report. Fatal messages still go through.
void quietHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // qt_message_output ends the process for a fatal message, so a fatal error still stops the
    // soak.
    if (type == QtFatalMsg)
        qt_message_output(type, context, message);
}

QStringList entries(const QString &dir)
{
    // Lists names, hidden ones included, without . and .., sorted by name; run() compares two such
    // lists taken before and after an upgrade to find files left behind.
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

QByteArray md5Of(const QString &path)
{
    // Returns the lowercase hex MD5 of the file, 32 characters, or an empty array when the file
    // cannot be opened or read.
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Md5);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return QByteArray();
    return hash.result().toHex();
}

bool sameRecord(const CDeviceUpgradeBean &a, const CDeviceUpgradeBean &b)
{
    // Compares device name, both versions, status and date; checkHistory uses this to tell that
    // the newest stored record is the verdict the page gave.
    return a.strDevName == b.strDevName && a.strCurVersion == b.strCurVersion &&
           a.strNewVersion == b.strNewVersion && a.nStatus == b.nStatus && a.strDate == b.strDate;
}

// One upgrade with one fault, and the checks after it.
class SoakRun
{
public:
    // The generator is held by reference, so each pick() here advances the same sequence
    // UpgradeSoak::run draws faults from.
    SoakRun(Fault fault, std::mt19937 &random, const QString &goodPackage, const QString &workDir)
        : m_fault(fault), m_random(random), m_package(goodPackage), m_workDir(workDir)
    {
    }

    QStringList run()
    {
        // History size before this run; checkHistory expects it to grow by the verdicts counted
        // below, up to the ring size.
        const QString historyPath = UpgradeHistory::defaultPath();
        const int historyBefore = UpgradeHistory(historyPath).load().size();

        // Each run gets its own simulated camera, so fault flags and delays never carry into the
        // next run; it is released near the end with m_sim.reset().
        m_sim = std::make_unique<SimFixture>();
        SimCamera &camera = m_sim->camera();
        // The parent of the drive root, which after the run may hold only drive and volumes.
        const QString simBase = QFileInfo(camera.driveRoot()).path();
        // Faults are armed before the window exists; StartInDriveMode puts the camera in drive
        // mode before the page can look for it.
        arm(camera);
        if (m_fault == StartInDriveMode)
            camera.enterDrive(false);
        // Taken after arm(), so a package file arm() writes into the work directory is not
        // reported as stray.
        const QStringList workBefore = entries(m_workDir);

        // The window is on the heap because the watchdog and the WindowClosed fault may delete it
        // during the upgrade; the code below treats a null page as a window that is gone.
        auto *window = new QWindowBase;
        QPointer<QWindowBase> windowGuard(window);
        window->show();
        QPointer<Widget> page = window->contents();
        // Growth of the page's own history list during the upgrade is the verdict count.
        const int verdictsBefore = page->upgradeHistory().size();
        // Without a camera the user cannot start an upgrade, and the page
        // gives no verdict for one started anyway.
        const bool cameraFound = page->deviceMode != 0;
        armAfterDiscovery(camera);

        bool hung = false;
        // The watchdog starts just before startUpgrade and stops just after it, so it can only
        // fire while that call processes events; deleting the window is what ends a hung upgrade.
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [&] {
            hung = true;
            delete windowGuard.data();
        });
        // Set when the window was closed during the upgrade: it then records
        // the attempt as failed in place of a verdict.
        auto closedDuringUpgrade = std::make_shared<bool>(false);
        if (m_fault == WindowClosed) {
            // Fires 0 to 400 ms after the start with the camera as context; the guard skips a
            // window the watchdog already deleted.
            QTimer::singleShot(pick(0, 400), &camera, [windowGuard, closedDuringUpgrade] {
                if (windowGuard) {
                    // During an upgrade the window asks first; the user
                    // answers "Close", so the attempt is recorded and the
                    // window goes only once the question is gone.
                    QTimer::singleShot(0, [closedDuringUpgrade] {
                        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                        if (QAbstractButton *close =
                                box ? box->button(QMessageBox::Yes) : nullptr) {
                            *closedDuringUpgrade = true;
                            close->click();
                        }
                    });
                    // close() lets the window ask first; the delete afterwards removes it either
                    // way.
                    windowGuard->close();
                    delete windowGuard.data();
                }
            });
        }
        watchdog.start(kRunLimitMs);
        // Uses m_packagePath, which arm() may have pointed at a vanishing or garbled copy.
        page->startUpgrade(m_packagePath);
        watchdog.stop();

        QStringList problems;
        if (hung)
            problems << QStringLiteral("no verdict within %1 ms").arg(kRunLimitMs);

        int verdicts = 0;
        CDeviceUpgradeBean newest;
        // Only a surviving page can be asked for its verdicts and left-over state.
        if (page) {
            verdicts = page->upgradeHistory().size() - verdictsBefore;
            // first() is taken as this upgrade's verdict, matching checkHistory, which compares
            // the newest record with it.
            if (verdicts > 0)
                newest = page->upgradeHistory().first();
            // A volume left open would keep the camera's drive from going.
            if (camera.openVolumes)
                problems
                    << QStringLiteral("%1 volumes open after the verdict").arg(camera.openVolumes);
            // No question box may still be waiting once the verdict is in.
            if (QApplication::activeModalWidget())
                problems << QStringLiteral("a dialog was left open");
        }
        // One verdict is expected when the page survived and had found a camera, none otherwise; a
        // found camera with no new record gives the problem "0 verdicts".
        if (verdicts != (page && cameraFound ? 1 : 0))
            problems << QStringLiteral("%1 verdicts").arg(verdicts);
        if (!page && *closedDuringUpgrade) {
            // The window is gone; the file must hold its one failed record.
            verdicts = 1;
            newest = UpgradeHistory(historyPath).load().value(0);
            if (newest.nStatus != CDeviceUpgradeBean::UpgradeFailed)
                problems << QStringLiteral("closing during the upgrade recorded no failure");
        }

        // Deleting a null pointer does nothing, so this is harmless after the watchdog or the
        // fault already removed the window.
        delete windowGuard.data();
        // Let deferred deletions and the sequence's own clean-up run.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        // These checks run after teardown, so a handle or drive left behind by the window's
        // clean-up is caught.
        checkHistory(historyPath, historyBefore, verdicts, newest, &problems);
        checkCameraReleased(camera, &problems);
        checkDrive(camera, &problems);
        // Any name not present before the upgrade is a file the upgrade left in the work
        // directory.
        for (const QString &name : entries(m_workDir)) {
            if (!workBefore.contains(name))
                problems << QStringLiteral("stray file beside the package: %1").arg(name);
        }
        const QStringList simFiles = entries(simBase);
        for (const QString &name : simFiles) {
            if (name != QLatin1String("drive") && name != QLatin1String("volumes"))
                problems << QStringLiteral("stray file on the system: %1").arg(name);
        }
        // The fixture is reset before the bad package is removed; CopyFailure may already have
        // removed it.
        m_sim.reset();
        if (!m_badPackage.isEmpty())
            QFile::remove(m_badPackage);
        return problems;
    }

private:
    // Both bounds are inclusive: pick(0, 1) gives 0 or 1.
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }

    // Switches the fault on before the upgrade starts.
    void arm(SimCamera &camera)
    {
        // The good package unless CopyFailure or BadPackage substitutes a copy below.
        m_packagePath = m_package;
        switch (m_fault) {
        case NoFault:
        case StartInDriveMode:
        case WindowClosed:
        // FaultCount is never drawn; it is listed so the switch names every enumerator.
        case FaultCount:
            break;
        case UnplugAtCommand:
            camera.faults.unplugAt = SimCamera::UnplugAt::UpgradeCommand;
            break;
        case UnplugAtDriveUp:
            camera.faults.unplugAt = SimCamera::UnplugAt::DriveUp;
            break;
        case UnplugAtFilesWritten:
            camera.faults.unplugAt = SimCamera::UnplugAt::FilesWritten;
            break;
        case UnplugAtDriveGone:
            camera.faults.unplugAt = SimCamera::UnplugAt::DriveGone;
            break;
        case UnplugAtRandomTime:
        case UnplugAndReplug: {
            const bool replug = m_fault == UnplugAndReplug;
            // replugAfter is drawn before the unplug delay, keeping the draw order fixed for a
            // replay; the unplug comes 0 to 300 ms after arming and the replug 0 to 200 ms after
            // that, both with the camera as context.
            const int replugAfter = pick(0, 200);
            QTimer::singleShot(pick(0, 300), &camera, [&camera, replug, replugAfter] {
                camera.unplug();
                if (replug)
                    QTimer::singleShot(replugAfter, &camera, [&camera] { camera.plug(); });
            });
            break;
        }
        case NoDrive:
            camera.faults.noDrive = true;
            break;
        case DriveNeverGoes:
            camera.faults.driveNeverGoes = true;
            break;
        case CameraNeverReturns:
            camera.faults.neverReturns = true;
            break;
        case OtherVersions:
            camera.faults.otherVersions = true;
            break;
        case BadReplies:
        case FailedExchanges:
            break; // armed once the page has found the camera
        case SlowDrive:
            // Four delays drawn in this fixed order, each uniform in its range, so a seed replays
            // them.
            camera.delays.driveAppearMs = pick(1000, 20000);
            camera.delays.driveGoMs = pick(1000, 20000);
            camera.delays.returnMs = pick(1000, 20000);
            camera.delays.watchMs = pick(200, 2000);
            break;
        case CopyFailure:
            // The package disappears once the drive is there.
            m_badPackage = m_workDir + QStringLiteral("/vanishing.zip");
            // The copy exists when the upgrade starts and is deleted when the camera reports Drive
            // state, so the page loses the file once it must copy it.
            QFile::copy(m_package, m_badPackage);
            m_packagePath = m_badPackage;
            QObject::connect(&camera, &SimCamera::stateChanged, &camera,
                             [this](SimCamera::State state) {
                                 if (state == SimCamera::State::Drive)
                                     QFile::remove(m_badPackage);
                             });
            break;
        case DriveRefusesFiles: {
            // A directory where a file must go: the write fails as on a full
            // or write-protected drive.
            const QString blocked =
                pick(0, 1) ? QStringLiteral("/output.zip") : QStringLiteral("/MD5.txt");
            QObject::connect(&camera, &SimCamera::stateChanged, &camera,
                             [&camera, blocked](SimCamera::State state) {
                                 if (state == SimCamera::State::Drive)
                                     QDir().mkpath(camera.driveRoot() + blocked);
                             });
            break;
        }
        case BadPackage: {
            m_badPackage = m_workDir + QStringLiteral("/garbled.zip");
            QByteArray bytes = readFile(m_package);
            // Between 1 and 64 bytes are overwritten with random values, a replacement may equal
            // the old byte, and half the time the result is cut to a random length from 0 up to
            // its full size.
            const int flips = pick(1, 64);
            for (int i = 0; i < flips; ++i)
                bytes[pick(0, bytes.size() - 1)] = char(pick(0, 255));
            if (pick(0, 1))
                bytes.truncate(pick(0, bytes.size()));
            writeFile(m_badPackage, bytes);
            m_packagePath = m_badPackage;
            break;
        }
        }
    }

    // Faults of the camera's answers, switched on once the page has found it:
    // at start they would only keep the camera from being found.
    void armAfterDiscovery(SimCamera &camera)
    {
        if (m_fault == BadReplies) {
            const SimCamera::ReplyFault kinds[] = {
                SimCamera::ReplyFault::BadHeader, SimCamera::ReplyFault::TooLong,
                SimCamera::ReplyFault::OtherCommand, SimCamera::ReplyFault::BadCheck};
            // One of the four reply faults, each equally likely.
            camera.faults.reply = kinds[pick(0, 3)];
        } else if (m_fault == FailedExchanges) {
            // The camera is set to fail between 1 and 8 exchanges.
            camera.faults.failExchanges = pick(1, 8);
        }
    }

    void checkHistory(const QString &path, int before, int verdicts,
                      const CDeviceUpgradeBean &newest, QStringList *problems) const
    {
        const QList<CDeviceUpgradeBean> after = UpgradeHistory(path).load();
        // The history keeps at most kRingSize records, so the expected count is capped: with
        // kRingSize records already stored, a new verdict still leaves kRingSize.
        const int expected = std::min(before + verdicts, UpgradeHistory::kRingSize);
        if (after.size() != expected)
            *problems << QStringLiteral("history holds %1 records, expected %2")
                             .arg(after.size())
                             .arg(expected);
        else if (verdicts > 0 && !sameRecord(after.first(), newest))
            *problems << QStringLiteral("history's newest record is not the verdict");
    }

    static void checkCameraReleased(const SimCamera &camera, QStringList *problems)
    {
        // Any open device, node, volume or speaker volume after teardown is reported in one line
        // with all four counts.
        if (camera.openDevices || camera.openNodes || camera.openVolumes ||
            camera.openEndpointVolumes)
            *problems << QStringLiteral("left open: %1 devices, %2 nodes, %3 volumes, %4 "
                                        "speaker volumes")
                             .arg(camera.openDevices)
                             .arg(camera.openNodes)
                             .arg(camera.openVolumes)
                             .arg(camera.openEndpointVolumes);
    }

    // The drive holds the package and its checksum at most, and a checksum
    // only beside the complete package it describes.
    void checkDrive(const SimCamera &camera, QStringList *problems) const
    {
        const QString root = camera.driveRoot();
        // Outside drive mode the drive directory itself must not exist.
        if (camera.state() != SimCamera::State::Drive) {
            if (QFileInfo::exists(root))
                *problems << QStringLiteral("a drive is left without the camera in drive mode");
            return;
        }
        // In drive mode only output.zip and MD5.txt may be there.
        for (const QString &name : entries(root)) {
            if (name != QLatin1String("output.zip") && name != QLatin1String("MD5.txt"))
                *problems << QStringLiteral("stray file on the drive: %1").arg(name);
        }
        const QFileInfo checksum(root + QStringLiteral("/MD5.txt"));
        // No checksum file means nothing to compare; under DriveRefusesFiles one of the two names
        // may be a directory, so the comparison is skipped.
        if (m_fault == DriveRefusesFiles || !checksum.isFile())
            return;
        const QByteArray line = readFile(checksum.filePath());
        // MD5.txt must begin with the 32 hex characters of output.zip's MD5.
        if (line.left(32) != md5Of(root + QStringLiteral("/output.zip")))
            *problems << QStringLiteral("MD5.txt does not describe output.zip");
    }

    Fault m_fault;
    std::mt19937 &m_random;
    QString m_package;
    QString m_workDir;
    // The path actually passed to startUpgrade, set by arm().
    QString m_packagePath;
    // A temporary package in the work directory, removed at the end of run(); empty when the fault
    // uses the good package.
    QString m_badPackage;
    // Owns this run's simulated camera until run() resets it, so timers and connections armed on
    // it end with it.
    std::unique_ptr<SimFixture> m_sim;
};

} // namespace

UpgradeSoak::UpgradeSoak(const QString &workDir) : m_workDir(workDir) {}

// Returns the names in enum order, one per Fault except FaultCount.
QStringList UpgradeSoak::faultNames()
{
    QStringList names;
    for (const char *name : kFaultNames)
        names << QString::fromLatin1(name);
    return names;
}

UpgradeSoak::Result UpgradeSoak::run(int upgrades, quint32 seed)
{
    Result result;
    const QString package = m_workDir + QStringLiteral("/fw_1.3.0.zip");
    // If the package cannot be written the soak stops at once and reports one violation with no
    // upgrades run.
    if (!makePackage(package, QStringLiteral("1.0.4"), QStringLiteral("1.3.0.250601"))) {
        result.violations = 1;
        result.problems << QStringLiteral("cannot write the package");
        return result;
    }
    // Starts the series without records from earlier runs.
    QFile::remove(UpgradeHistory::defaultPath());
    // The time divisor and message handler are saved here and restored after the loop.
    const int divisorBefore = timescale::divisor();
    timescale::divisor() = kTimeDivisor;
    const QtMessageHandler previous = qInstallMessageHandler(quietHandler);

    std::mt19937 random(seed);
    for (int i = 0; i < upgrades; ++i) {
        // Each upgrade draws its fault first, then SoakRun draws its own values from the same
        // generator; the order of draws is part of what a seed replays.
        const auto fault = Fault(std::uniform_int_distribution<int>(0, FaultCount - 1)(random));
        const QStringList problems = SoakRun(fault, random, package, m_workDir).run();
        ++result.upgrades;
        result.violations += problems.size();
        for (const QString &problem : problems)
            result.problems << QStringLiteral("%1 %2: %3").arg(i).arg(kFaultNames[fault], problem);
    }

    // Restores what run() changed and removes the good package, leaving the work directory as the
    // soak found it.
    qInstallMessageHandler(previous);
    timescale::divisor() = divisorBefore;
    QFile::remove(package);
    return result;
}
