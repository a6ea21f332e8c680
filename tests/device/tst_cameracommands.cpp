// Version, serial number, version check and upgrade command against the
// simulated camera.
#include "device/cameracommands.h"
#include "device/machinetable.h"
#include "tests/support/logcapture.h"
#include "tests/support/simfixture.h"

#include <QSignalSpy>
#include <QTest>

using platform::sim::SimCamera;

namespace
{
// The critical message logged for each failed exchange with the simulated camera, repeated once
// per failed attempt.
const QString ksFail = QStringLiteral("pIKsUvcExtendCtrl->KsProperty error, ret: -2147467259");
}

class TstCameraCommands : public QObject
{
    Q_OBJECT
private slots:
    // Reset before every test function so that a value set in one test cannot leak into the next.
    void init() { currentVid = QStringLiteral("2207"); }
    void retriesUntilAnswered();
    void versionWithoutSerial();
    void textComesFromTheReplyOnly_data();
    void textComesFromTheReplyOnly();
    void checkVersion_data();
    void checkVersion();
    void sendUvcUpgradeCmd();
};

void TstCameraCommands::retriesUntilAnswered()
{
    SimFixture sim;
    // The first two exchanges fail; the load retries, logs one critical per failure and still
    // returns 0 with both values read.
    sim.camera().faults.failExchanges = 2;
    CameraCommands commands;
    LogCapture log;
    QCOMPARE(commands.loadVersionAndSerialNumber(), 0);
    QCOMPARE(log.criticals(), (QStringList{ksFail, ksFail}));
    QCOMPARE(commands.currentVersion(), sim.camera().externalVersion);
    QCOMPARE(commands.serialNumber(), sim.camera().serialNumber);
}

void TstCameraCommands::versionWithoutSerial()
{
    SimFixture sim;
    CameraCommands commands;
    QCOMPARE(commands.loadVersionAndSerialNumber(), 0);
    // The serial from the first load is kept to show that a later failure clears it instead of
    // keeping a stale value.
    const QString oldSerial = commands.serialNumber();

    sim.camera().externalVersion = "V9.9.9";
    // With query 0x81 unanswered, the version is still read and changes, but the serial read
    // fails.
    sim.camera().faults.unansweredQueries = {0x81};
    QSignalSpy versions(&commands, &CameraCommands::versionChanged);
    QSignalSpy serials(&commands, &CameraCommands::serialNumberChanged);
    LogCapture log;
    // A failed serial read makes the whole load return -1, even though the version was updated and
    // versionChanged fired once.
    QCOMPARE(commands.loadVersionAndSerialNumber(), -1);
    QCOMPARE(commands.currentVersion(), QString("V9.9.9"));
    QCOMPARE(versions.size(), 1);
    // The old serial may be another camera's: it becomes unknown.
    QVERIFY(!oldSerial.isEmpty());
    QCOMPARE(commands.serialNumber(), QString());
    QVERIFY(commands.serialUnknown());
    QCOMPARE(serials.size(), 1);
    QCOMPARE(serials[0][0].toString(), QString());
    // Three failed attempts at the unanswered query, then one summary message.
    QCOMPARE(log.criticals(), (QStringList{ksFail, ksFail, ksFail, "get serialNumber fail"}));

    // Without a version nothing changes.
    sim.camera().faults.unansweredQueries = {0x82};
    log.clear();
    // With query 0x82 unanswered instead, the load returns -1, versionChanged does not fire again
    // and the serial is not marked unknown.
    QCOMPARE(commands.loadVersionAndSerialNumber(), -1);
    QCOMPARE(log.criticals().last(), QString("get external version fail"));
    QCOMPARE(versions.size(), 1);
    QVERIFY(!commands.serialUnknown()); // no camera answered at all

    sim.camera().faults.unansweredQueries.clear();
    // Once every query is answered again, the load succeeds and the serial is known again.
    QCOMPARE(commands.loadVersionAndSerialNumber(), 0);
    QVERIFY(!commands.serialUnknown());
}

void TstCameraCommands::textComesFromTheReplyOnly_data()
{
    QTest::addColumn<bool>("zeroEnded");
    QTest::newRow("zero-ended") << true;
    QTest::newRow("without zero byte") << false;
}

void TstCameraCommands::textComesFromTheReplyOnly()
{
    // A short serial read into the buffer that still holds a longer version
    // shows the serial alone.
    QFETCH(bool, zeroEnded);
    SimFixture sim;
    sim.camera().externalVersion = "V1.2.7-build-20240611";
    sim.camera().serialNumber = "SN42";
    // The simulated camera can send its text with or without a trailing zero byte; both rows must
    // give exactly "SN42", with no leftover characters from the longer version read before it.
    sim.camera().faults.textWithoutZero = !zeroEnded;
    CameraCommands commands;
    QCOMPARE(commands.loadVersionAndSerialNumber(), 0);
    QCOMPARE(commands.currentVersion(), QString("V1.2.7-build-20240611"));
    QCOMPARE(commands.serialNumber(), QString("SN42"));
}

void TstCameraCommands::checkVersion_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("boot");
    QTest::addColumn<int>("unanswered");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("lastCritical");
    // The package wants program "v2.4.0" and boot "2.0.1".
    QTest::newRow("equal") << "v2.4.0"
                           << "2.0.1" << 0 << 0 << "";
    // The comparison is exact: a different case or a trailing space makes the check fail with
    // "upgrade fail".
    QTest::newRow("program differs in case") << "V2.4.0"
                                             << "2.0.1" << 0 << -1 << "upgrade fail";
    QTest::newRow("boot with trailing space") << "v2.4.0"
                                              << "2.0.1 " << 0 << -1 << "upgrade fail";
    QTest::newRow("program not answered")
        << "v2.4.0"
        << "2.0.1" << 0x83 << -1 << "get internal program version fail";
    QTest::newRow("boot not answered") << "v2.4.0"
                                       << "2.0.1" << 0x84 << -1 << "get internal boot version fail";
}

void TstCameraCommands::checkVersion()
{
    QFETCH(QString, program);
    QFETCH(QString, boot);
    QFETCH(int, unanswered);
    QFETCH(int, result);
    QFETCH(QString, lastCritical);
    SimFixture sim;
    sim.camera().programVersion = program;
    sim.camera().bootVersion = boot;
    // Zero leaves every query answered.
    if (unanswered)
        sim.camera().faults.unansweredQueries = {unanswered};
    CameraCommands commands;
    commands.wantedProgramVersion = "v2.4.0";
    commands.wantedBootVersion = "2.0.1";

    LogCapture log;
    QCOMPARE(commands.checkVersion(), result);
    // value() gives an empty string when nothing critical was logged, which matches the empty
    // expectation of the "equal" row.
    QCOMPARE(log.criticals().value(log.criticals().size() - 1), lastCritical);
    if (result == 0) {
        // On success, the info log holds exactly these four lines, in this order.
        QCOMPARE(log.lines(),
                 (QStringList{
                     "info query program_version: \"v2.4.0\"", "info query boot_version: \"2.0.1\"",
                     "info wan to upgrade boot_version: \"2.0.1\" ,program_version: \"v2.4.0\"",
                     "info check version success"}));
    }
}

void TstCameraCommands::sendUvcUpgradeCmd()
{
    SimFixture sim;
    CameraCommands commands;
    QCOMPARE(commands.sendUvcUpgradeCmd(), 0);
    // The fourth byte of the first frame written to the camera must be 0x03.
    QCOMPARE(int(sim.camera().writtenFrames.value(0)[3]), 0x03);
    // The simulated camera switches to drive mode after the command, so the test waits for it.
    QTRY_COMPARE(sim.camera().state(), SimCamera::State::Drive);

    // Plugging the camera back brings it to video mode, so the second command starts from the same
    // state.
    sim.camera().plug();
    QTRY_COMPARE(sim.camera().state(), SimCamera::State::Video);
    // With three exchanges failing, the command gives up after three write attempts and returns
    // -1, logging each failure and then a summary.
    sim.camera().faults.failExchanges = 3;
    LogCapture log;
    QCOMPARE(commands.sendUvcUpgradeCmd(), -1);
    const QString writeFail = "pIKs->KsProperty fail, ret: -2147467259";
    QCOMPARE(log.criticals(),
             (QStringList{writeFail, writeFail, writeFail, "sendUvcUpgradeCmd fail"}));
}

QTEST_GUILESS_MAIN(TstCameraCommands)
#include "tst_cameracommands.moc"
