// The simulated camera answers through the boundary the way the camera does.
#include "tests/support/simfixture.h"
#include "tests/upgrade/packagefixture.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

using namespace platform;
using platform::sim::SimCamera;

namespace
{

// Exercises the simulated camera only through the platform backend, the way the program reaches a
// real camera. Helpers bind the camera's video device, build frames from byte lists, and write an
// upgrade package with its digest line onto the drive. The tests send extension frames and
// settings through a bound device. They then follow the state changes and notifications that
// upgrade, export, unplug and plug produce, checking simulator counters such as open nodes, open
// devices and installs. Each test builds its own SimFixture, so no camera state carries over
// between tests.
std::unique_ptr<BoundDevice> bindCamera(SimCamera &camera)
{
    std::unique_ptr<BoundDevice> device;
    const int rc = backend().video().bind({camera.devicePath(), {}, {}}, &device);
    return rc == Ok ? std::move(device) : nullptr;
}

// Copies the listed values into a zero-initialised Frame from index 0 onward, each cut to a byte;
// later bytes stay zero, so the six-value query list fills indexes 0 to 5 only.
Frame frameOf(std::initializer_list<int> bytes)
{
    Frame f{};
    int i = 0;
    for (int b : bytes)
        f[i++] = std::uint8_t(b);
    return f;
}

// Writes the package and its digest line the way the upgrade does.
void writePackage(const QString &driveRoot, const QByteArray &version, bool goodDigest)
{
    // The zip holds one entry named Version whose contents are the given text, so rows can feed
    // both well-formed and malformed version lists.
    const QString zipPath = driveRoot + "/output.zip";
    QVERIFY(makeZip(zipPath, {{QStringLiteral("Version"), version}}));
    QByteArray digest =
        QCryptographicHash::hash(readFile(zipPath), QCryptographicHash::Md5).toHex();
    // Swapping the first hex digit always spoils the digest: a leading 0 becomes 1, and any other
    // digit becomes 0.
    if (!goodDigest)
        digest[0] = digest[0] == '0' ? '1' : '0';
    // The line names the package by a fixed path, not by its place on the drive, and ends in CR
    // LF.
    QVERIFY(writeFile(driveRoot + "/MD5.txt", digest + "  /tmp/update/output.zip\r\n"));
}

} // namespace

class TstSimCamera : public QObject
{
    Q_OBJECT
private slots:
    void answersQueriesAndKeepsSettings();
    void malformedReplies_data();
    void malformedReplies();
    void installsPackage_data();
    void installsPackage();
    void upgradeFaults_data();
    void upgradeFaults();
    void exportDriveHoldsConfig();
    void unplugAndPlugNotify();
};

// Binds the camera, opens node 3, sends a query and reads the reply, then writes settings and
// checks both the stored values and those the simulator refuses; releasing the device must close
// the node and the device.
void TstSimCamera::answersQueriesAndKeepsSettings()
{
    SimFixture sim;
    auto device = bindCamera(sim.camera());
    QVERIFY(device);
    NodeStep step;
    QCOMPARE(device->openNode(3, &step), Ok);
    QCOMPARE(sim.camera().openNodes, 1);

    // Query 0x82: AA BB 02 82 FF 91.
    QCOMPARE(device->extensionSet(3, frameOf({0xAA, 0xBB, 0x02, 0x82, 0xFF, 0x91})), Ok);
    Frame reply{};
    QCOMPARE(device->extensionGet(3, reply), Ok);
    const QByteArray text = sim.camera().externalVersion.toUtf8();
    QCOMPARE(int(reply[2]), text.size() + 2); // text, zero byte, command
    // Reading from byte 4 as a C string depends on the zero byte the camera sends after the text.
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(&reply[4])), text);

    // Write mirror = 0 (AA BB 02 01 00 ED), then read it back.
    QCOMPARE(device->extensionSet(3, frameOf({0xAA, 0xBB, 0x02, 0x01, 0x00, 0xED})), Ok);
    QCOMPARE(sim.camera().settings.bytes.value(0x01), 0);
    QCOMPARE(device->procAmpSet(ProcAmp::Contrast, 70), Ok);
    QVERIFY(device->procAmpSet(ProcAmp::Contrast, 1000) != Ok);
    QCOMPARE(device->powerLineSet(4), Ok);
    QVERIFY(device->powerLineSet(5) != Ok);
    QCOMPARE(sim.camera().settings.procAmp.value(ProcAmp::Contrast), 70);
    QCOMPARE(sim.camera().settings.powerLine, 4);

    // A frame with a wrong check byte is refused.
    QVERIFY(device->extensionSet(3, frameOf({0xAA, 0xBB, 0x02, 0x01, 0x01, 0xED})) != Ok);
    device.reset();
    QCOMPARE(sim.camera().openNodes, 0);
    QCOMPARE(sim.camera().openDevices, 0);
}

// The byte column is the reply index that the fault alters and expected is its value there; the
// other reply bytes are not checked.
void TstSimCamera::malformedReplies_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<int>("byte");
    QTest::addColumn<int>("expected");
    QTest::newRow("bad header") << int(SimCamera::ReplyFault::BadHeader) << 0 << 0xAB;
    QTest::newRow("n = 56") << int(SimCamera::ReplyFault::TooLong) << 2 << 56;
    QTest::newRow("other command")
        << int(SimCamera::ReplyFault::OtherCommand) << 3 << (0x82 ^ 0x40);
}

void TstSimCamera::malformedReplies()
{
    QFETCH(int, fault);
    QFETCH(int, byte);
    QFETCH(int, expected);
    SimFixture sim;
    sim.camera().faults.reply = SimCamera::ReplyFault(fault);
    auto device = bindCamera(sim.camera());
    NodeStep step;
    QCOMPARE(device->openNode(3, &step), Ok);
    QCOMPARE(device->extensionSet(3, frameOf({0xAA, 0xBB, 0x02, 0x82, 0xFF, 0x91})), Ok);
    Frame reply{};
    QCOMPARE(device->extensionGet(3, reply), Ok);
    QCOMPARE(int(reply[byte]), expected);
}

// The good row uses CR LF line ends and the wrong-digest row uses LF, so both endings reach the
// simulator; bad Version has no SystemVersion line and must not install.
void TstSimCamera::installsPackage_data()
{
    QTest::addColumn<bool>("goodDigest");
    QTest::addColumn<QByteArray>("version");
    QTest::addColumn<bool>("installed");
    QTest::newRow("good") << true << QByteArray("SystemVersion:2.0.1\r\nSoftwareVersion:2.4.0\r\n")
                          << true;
    QTest::newRow("wrong digest") << false
                                  << QByteArray("SystemVersion:2.0.1\nSoftwareVersion:2.4.0\n")
                                  << false;
    QTest::newRow("bad Version") << true << QByteArray("Boot:2.0.1\nSoftwareVersion:2.4.0\n")
                                 << false;
}

// Command 0x03 with payload 0 makes the camera leave and come back as a drive. Once the package is
// written, the drive disappears, the camera installs and returns as a capture device, whether or
// not the package was accepted.
void TstSimCamera::installsPackage()
{
    QFETCH(bool, goodDigest);
    QFETCH(QByteArray, version);
    QFETCH(bool, installed);
    SimFixture sim;
    SimCamera &camera = sim.camera();
    const QString oldBoot = camera.bootVersion;
    QSignalSpy notes(&camera, &SimCamera::notify);

    auto device = bindCamera(camera);
    NodeStep step;
    QCOMPARE(device->openNode(3, &step), Ok);
    QCOMPARE(device->extensionSet(3, frameOf({0xAA, 0xBB, 0x02, 0x03, 0x00, 0xEF})), Ok);
    // Releasing the device leaves the camera Absent at once; it turns into a drive only later,
    // hence the polled compare.
    device.reset();
    QCOMPARE(camera.state(), SimCamera::State::Absent);
    QTRY_COMPARE(camera.state(), SimCamera::State::Drive);
    QVERIFY(QFileInfo(camera.driveRoot()).isDir());

    // The drive pairs with a USB disk of the camera's vendor.
    const QVector<VolumeRoot> roots = backend().storage().volumeRoots();
    // Two roots are listed, and the camera's drive is the second.
    QCOMPARE(roots.size(), 2);
    std::unique_ptr<OpenVolume> volume;
    QCOMPARE(backend().storage().openVolume(roots[1], &volume), Ok);
    quint32 number = 0;
    QCOMPARE(volume->deviceNumber(&number), Ok);
    bool paired = false;
    // The volume's device number must match a USB disk whose parent id starts with the camera's
    // vendor and product, which is how the drive is tied to the camera.
    for (const DiskInterface &disk : backend().storage().usbDisks())
        paired |= disk.deviceNumber == number && disk.parentId.startsWith("USB\\VID_2207&PID_0017");
    QVERIFY(paired);
    volume.reset();

    // Installing lasts a moment only: its start is watched, not polled for.
    QList<SimCamera::State> states;
    bool driveGoneWhenInstalling = false;
    // Connected only now, so the first recorded state is the drive leaving, not the Drive state
    // reached earlier.
    connect(&camera, &SimCamera::stateChanged, this, [&](SimCamera::State state) {
        states << state;
        if (state == SimCamera::State::Installing)
            driveGoneWhenInstalling = !QFileInfo::exists(camera.driveRoot());
    });
    writePackage(camera.driveRoot(), version, goodDigest);
    QTRY_COMPARE_WITH_TIMEOUT(camera.state(), SimCamera::State::Video, 10000);
    QCOMPARE(states,
             (QList<SimCamera::State>{SimCamera::State::Absent, SimCamera::State::Installing,
                                      SimCamera::State::Video}));
    QVERIFY(driveGoneWhenInstalling);
    // Exactly one install runs even for a refused package; only the versions show whether it took
    // effect.
    QCOMPARE(camera.installs, 1);
    QCOMPARE(camera.bootVersion, installed ? QString("2.0.1") : oldBoot);
    QCOMPARE(camera.programVersion == "2.4.0", installed);

    // The nine flags read as the command's unplug (0, 2), the drive arriving (2, 11), the drive
    // going (10, 2) and the return (2, 1, 2).
    QTRY_COMPARE(notes.size(), 9);
    QList<int> flags;
    for (const QList<QVariant> &n : qAsConst(notes))
        flags << n[0].toInt();
    // Back as a capture device: announced before it is listed and once after.
    QCOMPARE(flags, (QList<int>{0, 2, 2, 11, 10, 2, 2, 1, 2}));
    // Index 7 is the flag-1 notification, the one that carries the vendor id.
    QCOMPARE(notes.at(7)[1].toString(), QString("2207"));
}

// Each path is the space-joined state names seen after the upgrade command; an unplugAt fault
// leaves the camera Absent after the named step.
void TstSimCamera::upgradeFaults_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("path"); // the states the camera goes through
    QTest::addColumn<bool>("installed");
    QTest::newRow("other versions") << "otherVersions"
                                    << "Absent Drive Absent Installing Video" << false;
    QTest::newRow("no drive") << "noDrive"
                              << "Absent" << false;
    QTest::newRow("drive never goes") << "driveNeverGoes"
                                      << "Absent Drive" << false;
    QTest::newRow("never returns") << "neverReturns"
                                   << "Absent Drive Absent Installing" << true;
    QTest::newRow("unplug on the command") << "UpgradeCommand"
                                           << "Absent" << false;
    QTest::newRow("unplug with the drive up") << "DriveUp"
                                              << "Absent Drive Absent" << false;
    QTest::newRow("unplug after the files") << "FilesWritten"
                                            << "Absent Drive Absent" << false;
    QTest::newRow("unplug while installing") << "DriveGone"
                                             << "Absent Drive Absent Installing Absent" << true;
}

void TstSimCamera::upgradeFaults()
{
    QFETCH(QString, fault);
    QFETCH(QString, path);
    QFETCH(bool, installed);
    SimFixture sim;
    SimCamera &camera = sim.camera();
    SimCamera::Faults &f = camera.faults;
    f.otherVersions = fault == "otherVersions";
    f.noDrive = fault == "noDrive";
    f.driveNeverGoes = fault == "driveNeverGoes";
    f.neverReturns = fault == "neverReturns";
    // Names that are not UnplugAt keys give -1 from keyToValue, which leaves unplugAt untouched.
    const int unplugAt = QMetaEnum::fromType<SimCamera::UnplugAt>().keyToValue(qPrintable(fault));
    if (unplugAt >= 0)
        f.unplugAt = SimCamera::UnplugAt(unplugAt);

    // Whatever the camera shows as a drive gets a good package at once.
    QStringList states;
    connect(&camera, &SimCamera::stateChanged, this, [&](SimCamera::State state) {
        states << QMetaEnum::fromType<SimCamera::State>().valueToKey(int(state));
        // Writing the package at the Drive transition means any drive the camera shows is filled
        // at once, with no polling by the test.
        if (state == SimCamera::State::Drive)
            writePackage(camera.driveRoot(), "SystemVersion:2.0.1\nSoftwareVersion:2.4.0\n", true);
    });
    auto device = bindCamera(camera);
    NodeStep step;
    QCOMPARE(device->openNode(3, &step), Ok);
    QCOMPARE(device->extensionSet(3, frameOf({0xAA, 0xBB, 0x02, 0x03, 0x00, 0xEF})), Ok);
    device.reset();
    QTRY_COMPARE_WITH_TIMEOUT(states.join(' '), path, 10000);
    QTest::qWait(300); // ten times every delay of the fixture: the camera stays
    // The path must still be exact after the wait, so a camera that leaves or returns later fails
    // the row.
    QCOMPARE(states.join(' '), path);
    // neverReturns and DriveGone expect installed true: the versions change although the camera
    // never comes back as a capture device.
    QCOMPARE(camera.bootVersion == "2.0.1" && camera.programVersion == "2.4.0", installed);
    // otherVersions reaches Video without the new versions; the counter shows that one install did
    // run.
    if (fault == "otherVersions")
        QCOMPARE(camera.installs, 1);
}

// Command 0x05 shows a drive holding config.tar, and the camera returns to capture mode by itself.
void TstSimCamera::exportDriveHoldsConfig()
{
    if (QStandardPaths::findExecutable(QStringLiteral("tar")).isEmpty())
        QSKIP("no tar program to read the archive with (Wine has none)");
    SimFixture sim;
    auto device = bindCamera(sim.camera());
    NodeStep step;
    QCOMPARE(device->openNode(3, &step), Ok);
    QCOMPARE(device->extensionSet(3, frameOf({0xAA, 0xBB, 0x02, 0x05, 0x00, 0xE9})), Ok);
    QTRY_COMPARE(sim.camera().state(), SimCamera::State::Drive);
    // A real tar archive: the system's tar lists it and reads its files.
    const QString archive = sim.camera().driveRoot() + "/config.tar";
    // Returns tar's standard output only when tar finished within ten seconds with exit code 0 and
    // nothing on standard error; otherwise it warns and returns an empty array, so the caller's
    // compare fails.
    const auto tar = [&](const QStringList &arguments) {
        QProcess process;
        process.start(QStringLiteral("tar"), arguments + QStringList{"-f", archive});
        const bool ran = process.waitForFinished(10000);
        const QByteArray errors = process.readAllStandardError();
        if (!ran || process.exitCode() != 0 || !errors.isEmpty())
            qWarning() << "tar failed" << arguments << errors;
        return ran && process.exitCode() == 0 && errors.isEmpty() ? process.readAllStandardOutput()
                                                                  : QByteArray();
    };
    // The listing must hold exactly these four entries in this order.
    QCOMPARE(tar({"-t"}), QByteArray("config/device.ini\nconfig/image.ini\nconfig/switches.ini\n"
                                     "config/audio.ini\n"));
    const QByteArray identity = tar({"-xO", "config/device.ini"});
    QVERIFY(identity.startsWith("[device]\n"));
    QVERIFY(identity.contains("serial=" + sim.camera().serialNumber.toUtf8() + '\n'));
    QVERIFY(identity.contains("program=" + sim.camera().programVersion.toUtf8() + '\n'));
    QVERIFY(tar({"-xO", "config/image.ini"}).contains("powerline="));
    QTRY_COMPARE(sim.camera().state(), SimCamera::State::Video);
}

// Unplugging announces the capture interface leaving and the nodes changing.
// Plugging in is announced before the camera is listed (nodes changed,
// interface arrived) and again once it is listed; the polite order lists
// first and announces after.
void TstSimCamera::unplugAndPlugNotify()
{
    // Runs once with notifyBeforeListed set and once without, each round with its own fixture and
    // spy.
    for (const bool beforeListed : {true, false}) {
        SimFixture sim;
        QSignalSpy changes(&backend().notifications(), &DeviceNotifications::deviceChanged);
        QVector<int> listedAt; // cameras listed when each notification arrived
        // Listing inputs inside the slot shows whether the camera was already listed when each
        // notification came.
        connect(&backend().notifications(), &DeviceNotifications::deviceChanged, this, [&] {
            QVector<VideoInput> inputs;
            ListStep step;
            backend().video().listInputs(&inputs, &step);
            listedAt << inputs.size();
        });
        sim.camera().notifyBeforeListed = beforeListed;
        sim.camera().unplug();
        QVector<VideoInput> inputs;
        ListStep step;
        QCOMPARE(backend().video().listInputs(&inputs, &step), Ok);
        QVERIFY(inputs.isEmpty());
        QTRY_COMPARE(changes.size(), 2); // the unplug's notifications
        sim.camera().plug();
        QTRY_COMPARE(sim.camera().state(), SimCamera::State::Video);
        // The unplug gives 0 and 2 with nothing listed. Announcing first, the plug gives 2 and 1
        // while nothing is listed, then a 2 once the camera is listed: five notifications. Listing
        // first gives only 2 and 1, both with the camera listed: four.
        const int expected = beforeListed ? 5 : 4;
        QTRY_COMPARE(changes.size(), expected);
        QTest::qWait(50); // nothing more follows
        QCOMPARE(changes.size(), expected);
        QVector<int> flags;
        for (const auto &change : changes)
            flags << change[0].toInt();
        if (beforeListed) {
            QCOMPARE(flags, QVector<int>({0, 2, 2, 1, 2}));
            QCOMPARE(listedAt, QVector<int>({0, 0, 0, 0, 1}));
        } else {
            QCOMPARE(flags, QVector<int>({0, 2, 2, 1}));
            QCOMPARE(listedAt, QVector<int>({0, 0, 1, 1}));
        }
        QCOMPARE(backend().video().listInputs(&inputs, &step), Ok);
        QCOMPARE(inputs.size(), 1);
    }
}

QTEST_GUILESS_MAIN(TstSimCamera)
#include "tst_simcamera.moc"
