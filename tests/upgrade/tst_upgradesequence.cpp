/*
 * Drives UpgradeSequence against a simulated camera (SimDevice), with a fresh QObject as host for
 * each test. Each test checks the outcome returned by run, the verdict and stepChanged signals,
 * the recorded failure, and what the camera received. initTestCase shrinks timescale so every wait
 * finishes quickly, and builds one valid package that all tests reuse. init and cleanup give each
 * test a fresh simulator, camera pointer and host. Most tests go through runSequence; the others
 * build the sequence themselves to spy on progress or to destroy the host mid-run. Fault flags on
 * the simulated camera choose which failure path a run takes.
 */
#include "upgrade/upgradesequence.h"

#include "device/pollingwait.h"
#include "upgrade/hostedtask.h"

#include "device/timescale.h"
#include "packagefixture.h"
#include "simdevice.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

using platform::sim::SimCamera;
using Step = UpgradeSequence::Step;

class TestUpgradeSequence : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Built once in initTestCase; its two versions are the ones successFromVideoMode expects on
    // the camera afterwards.
    QString m_goodPackage;
    std::unique_ptr<SimDevice> m_sim;
    // Points into m_sim, so it is only valid between init and cleanup.
    SimCamera *m_camera = nullptr;
    // Parent of each sequence; resetting it is how hostDestroyedDuringWait makes the page go away.
    std::unique_ptr<QObject> m_host;

    // Why the last sequence run by runSequence failed, and the system's reason.
    UpgradeSequence::Failure m_failure = UpgradeSequence::NoFailure;
    QString m_failureDetail;

    // Runs a sequence on the current camera; returns its outcome and fills
    // the verdicts given and steps shown.
    UpgradeSequence::Outcome runSequence(const QString &package, QList<bool> &verdicts,
                                         QList<Step> &steps)
    {
        // The lambdas below capture the caller's lists by reference with no context object, so
        // they must not outlive this call; deleting the sequence at the end disconnects them.
        auto *sequence = new UpgradeSequence(&m_sim->adapter, m_host.get());
        connect(sequence, &UpgradeSequence::verdict, [&](bool ok) { verdicts << ok; });
        connect(sequence, &UpgradeSequence::stepChanged, [&](Step step) { steps << step; });
        const UpgradeSequence::Outcome outcome = sequence->run(package);
        // Failure and detail are copied out here because the sequence is deleted before returning.
        m_failure = sequence->failure();
        m_failureDetail = sequence->failureDetail();
        delete sequence;
        return outcome;
    }

private slots:
    void initTestCase()
    {
        // One-second ticks become 5 ms; the simulated camera's delays shrink alike.
        timescale::divisor() = 200;
        // Lives in m_dir, which is removed with the test object, so every test reuses this one
        // file.
        m_goodPackage = m_dir.filePath(QStringLiteral("good.zip"));
        QVERIFY(
            makePackage(m_goodPackage, QStringLiteral("2.0.0"), QStringLiteral("2.1.0.250101")));
    }
    void init()
    {
        m_sim = std::make_unique<SimDevice>();
        m_camera = &m_sim->camera();
        m_host = std::make_unique<QObject>();
    }
    void cleanup()
    {
        // The host goes first so any sequence still parented to it is deleted before the simulator
        // whose adapter it points at.
        m_host.reset();
        m_sim.reset();
    }

    void successFromVideoMode()
    {
        QList<bool> verdicts;
        QList<Step> steps;
        // QtTest fails the test if an ignored message never arrives, so these also assert that the
        // run logs them.
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^wan to upgrade boot_version"));
        QTest::ignoreMessage(QtInfoMsg, "upgrade success");
        QCOMPARE(runSequence(m_goodPackage, verdicts, steps), UpgradeSequence::Finished);
        QCOMPARE(verdicts, QList<bool>{true});
        QCOMPARE(m_failure, UpgradeSequence::NoFailure);
        // Starting from video mode, the first step is the mode switch, and the remaining steps
        // follow in this order.
        QCOMPARE(steps, (QList<Step>{Step::SwitchingMode, Step::CopyingPackage, Step::Installing,
                                     Step::WaitingForCamera, Step::Verifying}));
        // Exactly one 0x03 frame is written on this path; the drive-mode test expects none.
        QCOMPARE(m_sim->framesFor(0x03), 1);
        QCOMPARE(m_camera->bootVersion, QStringLiteral("2.0.0"));
        QCOMPARE(m_camera->programVersion, QStringLiteral("2.1.0.250101"));
    }

    void successFromDriveModeSendsNothing()
    {
        // Put the camera in drive mode before the run, so no mode switch is needed.
        m_camera->enterDrive(false);
        QCOMPARE(m_sim->locator.findDevice(), 2);
        QList<bool> verdicts;
        QList<Step> steps;
        QCOMPARE(runSequence(m_goodPackage, verdicts, steps), UpgradeSequence::Finished);
        QCOMPARE(verdicts, QList<bool>{true});
        // SwitchingMode is skipped, so the first reported step is the copy.
        QCOMPARE(steps.first(), Step::CopyingPackage);
        QCOMPARE(m_sim->framesFor(0x03), 0);
    }

    void packageWithoutVersionEntryLeavesCameraAlone()
    {
        const QString bad = m_dir.filePath(QStringLiteral("bad.zip"));
        QVERIFY(makeZip(bad, {{QStringLiteral("firmware.img"), "x"}}));
        // Frames written before the run are taken as the baseline, so only frames sent by the
        // sequence count.
        const int framesBefore = m_camera->writtenFrames.size();
        QList<bool> verdicts;
        QList<Step> steps;
        QTest::ignoreMessage(QtCriticalMsg, "load SystemVersion fail");
        // A bad package is refused before any step, with PackageRejected rather than Finished, and
        // the camera stays in video mode untouched.
        QCOMPARE(runSequence(bad, verdicts, steps), UpgradeSequence::PackageRejected);
        QCOMPARE(verdicts, QList<bool>{false});
        QCOMPARE(m_failure, UpgradeSequence::PackageInvalid);
        QVERIFY(steps.isEmpty());
        QCOMPARE(m_camera->writtenFrames.size(), framesBefore);
        QCOMPARE(m_camera->state(), SimCamera::State::Video);
    }

    void failures_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("installs");
        QTest::addColumn<UpgradeSequence::Failure>("failure");
        // Columns are the fault to switch on, the critical message it logs, how many installs the
        // camera sees, and the expected failure. Drive faults stop before installing; the later
        // faults stop after one install.
        QTest::newRow("no drive") << "noDrive"
                                  << "upan up timeout" << 0 << UpgradeSequence::NoDrive;
        QTest::newRow("drive stays") << "driveNeverGoes"
                                     << "upan down timeout" << 0 << UpgradeSequence::DriveStayed;
        QTest::newRow("camera does not return")
            << "neverReturns"
            << "uvc device up timeout" << 1 << UpgradeSequence::CameraNotBack;
        QTest::newRow("other versions installed")
            << "otherVersions"
            << "checkVersion() != 0" << 1 << UpgradeSequence::OtherVersions;
    }
    void failures()
    {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        QFETCH(int, installs);
        QFETCH(UpgradeSequence::Failure, failure);
        SimCamera::Faults &faults = m_camera->faults;
        // Each flag is assigned explicitly, so only the fault named by this row is on.
        faults.noDrive = fault == "noDrive";
        faults.driveNeverGoes = fault == "driveNeverGoes";
        faults.neverReturns = fault == "neverReturns";
        faults.otherVersions = fault == "otherVersions";
        // The version mismatch logs a second critical line as well.
        if (faults.otherVersions)
            QTest::ignoreMessage(QtCriticalMsg, "upgrade fail");
        QTest::ignoreMessage(QtCriticalMsg, message.toUtf8());

        QList<bool> verdicts;
        QList<Step> steps;
        // Faults still end with Finished; the failure is reported through a false verdict and
        // failure(), unlike PackageRejected.
        QCOMPARE(runSequence(m_goodPackage, verdicts, steps), UpgradeSequence::Finished);
        QCOMPARE(verdicts, QList<bool>{false});
        QCOMPARE(m_failure, failure);
        QVERIFY(!UpgradeSequence::failureText(failure).isEmpty());
        QCOMPARE(m_camera->installs, installs);
    }

    // A package that cannot be placed on the drive fails at once instead of
    // waiting for a drive that will not go.
    void copyFailureEndsAtOnce()
    {
        // As soon as the camera shows its drive, a folder takes the package's target name, so the
        // copy must fail.
        connect(m_camera, &SimCamera::stateChanged, this, [this](SimCamera::State state) {
            if (state == SimCamera::State::Drive)
                QDir(m_camera->driveRoot()).mkdir(QStringLiteral("output.zip"));
        });
        QList<bool> verdicts;
        QList<Step> steps;
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^copy package fail"));
        // Holds volumeScans at the first moment the camera is in drive state; -1 until then.
        int scansAtCopy = -1;
        // Kept so this probe can be disconnected after the run, while it still refers to the local
        // scansAtCopy.
        const auto seen = connect(m_camera, &SimCamera::stateChanged, this, [this, &scansAtCopy] {
            if (scansAtCopy < 0 && m_camera->state() == SimCamera::State::Drive)
                scansAtCopy = m_camera->volumeScans;
        });
        QCOMPARE(runSequence(m_goodPackage, verdicts, steps), UpgradeSequence::Finished);
        disconnect(seen);
        QCOMPARE(verdicts, QList<bool>{false});
        QCOMPARE(steps.last(), Step::CopyingPackage);
        // The user learns the system's reason (here: the name is taken by a folder).
        QCOMPARE(m_failure, UpgradeSequence::CopyFailed);
        QVERIFY(!m_failureDetail.isEmpty());
        QVERIFY(UpgradeSequence::failureText(m_failure, m_failureDetail).endsWith(m_failureDetail));
        // Found the drive with one more look, then none: the wait for the
        // drive to go (180 looks) never started.
        QCOMPARE(m_camera->volumeScans, scansAtCopy + 1);
    }

    void copyProgressReachesHundred()
    {
        // Built directly instead of through runSequence so the spy is attached before run starts.
        auto *sequence = new UpgradeSequence(&m_sim->adapter, m_host.get());
        QSignalSpy progress(sequence, &UpgradeSequence::copyProgress);
        sequence->run(m_goodPackage);
        QVERIFY(!progress.isEmpty());
        // Whatever the intermediate values, the last reported progress is 100.
        QCOMPARE(progress.last().at(0).toInt(), 100);
        delete sequence;
    }

    // A wait's passes keep a steady rhythm: a check that takes a while
    // between two passes does not push the later passes back.
    void passesKeepTheirRhythm()
    {
        // Other tests rely on the value set in initTestCase, so it is restored before any
        // comparison can return early.
        const int saved = timescale::divisor();
        timescale::divisor() = 10; // passes of 100 ms
        HostedTask task(m_host.get());
        int checks = 0;
        QElapsedTimer clock;
        clock.start();
        // Five passes whose check never succeeds; the asserts below expect -1 and exactly five
        // checks.
        const int result = pollUntil(
            5,
            [&] {
                ++checks;
                QThread::msleep(60);
                return false;
            },
            task.secondPass());
        const qint64 elapsed = clock.elapsed();
        timescale::divisor() = saved;
        QCOMPARE(result, -1);
        QCOMPARE(checks, 5);
        // 5 x 100 ms plus the last check; a timer restarted after each check
        // would take 5 x 160 ms.
        QVERIFY2(elapsed >= 450 && elapsed < 700, qPrintable(QString::number(elapsed)));
    }

    // The page goes away while the sequence waits for the drive to go: the
    // sequence ends without a verdict, touches nothing, and removes itself.
    void hostDestroyedDuringWait()
    {
        // The drive never goes, so the sequence sits in its wait after Installing.
        m_camera->faults.driveNeverGoes = true;
        // QPointer clears itself when the sequence deletes itself, which the last check relies on.
        QPointer<UpgradeSequence> sequence = new UpgradeSequence(&m_sim->adapter, m_host.get());
        QList<bool> verdicts;
        connect(sequence, &UpgradeSequence::verdict, [&](bool ok) { verdicts << ok; });
        connect(sequence, &UpgradeSequence::stepChanged, this, [this](Step step) {
            // The host is destroyed 30 ms into the wait that follows Installing.
            if (step == Step::Installing)
                QTimer::singleShot(30, this, [this] { m_host.reset(); });
        });
        // Losing the host yields Abandoned and no verdict, rather than Finished with a false
        // verdict.
        QCOMPARE(sequence->run(m_goodPackage), UpgradeSequence::Abandoned);
        QVERIFY(verdicts.isEmpty());
        QVERIFY(!m_host);
        // The removal may happen later through the event loop, so QTRY_VERIFY keeps polling until
        // the pointer clears.
        QTRY_VERIFY(sequence.isNull());
    }
};

QTEST_GUILESS_MAIN(TestUpgradeSequence)
#include "tst_upgradesequence.moc"
