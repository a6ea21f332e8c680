// Discovery of the camera in both forms, the drive lookup, the polling waits
// and the reaction to hot-plug notifications, against the simulated camera.
#include "device/cameracommands.h"
#include "device/devicelocator.h"
#include "device/machinetable.h"
#include "device/timescale.h"
#include "tests/support/logcapture.h"
#include "tests/support/simfixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

using platform::sim::SimCamera;

namespace
{

// Checks DeviceLocator against the simulated camera. Each test builds a SimFixture and sets the
// camera's state or faults. It then calls findDevice, the drive lookup, the wait loops or
// usbEventProc, and compares their results with the locator's fields, its signals, the captured
// log and the simulator's counters. The globals currentVid and currentPid and the timescale
// divisor are read or set by the code under test, so init resets them before every test. The two
// pictures are the ones discovery is expected to pick: the camera's for mode 1, the other for
// modes 0 and 2.
const QString cameraPicture = QStringLiteral(":/images/pellary_888.png");
const QString noDevicePicture = QStringLiteral(":/images/no_device.png");
// Parent id of a USB stick whose vendor differs from the camera's; drivePairing adds it so the
// lookup must turn down a USB disk of the wrong vendor.
const QString otherVendorStick = QStringLiteral("USB\\VID_0781&PID_5581\\4C530001");

// Members are built in declaration order, so commands exists before the locator takes its address.
struct Locator {
    CameraCommands commands;
    DeviceLocator locator{&commands};
};

} // namespace

class TstDiscovery : public QObject
{
    Q_OBJECT
private slots:
    // A divisor of 1 keeps the waits at full length; waitsFollowTheCamera raises it to shorten
    // each pass.
    void init()
    {
        currentVid.clear();
        currentPid.clear();
        timescale::divisor() = 1;
    }
    void discoveryModes_data();
    void discoveryModes();
    void drivePairing();
    void volumeThatCannotBeOpened();
    void waitUpanDownFirstTestAfterOneSecond();
    void waitsFollowTheCamera();
    void hotplugDuringUpgradeOnlyLogged();
    void hotplugRunsDiscovery();
};

// Modes as the rows use them: 1 means found as a capture device, 0 means nothing found, 2 means
// found as a drive.
void TstDiscovery::discoveryModes_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("picture");
    QTest::newRow("capture device") << "video" << 1 << cameraPicture;
    QTest::newRow("same vendor, other product") << "otherProduct" << 1 << cameraPicture;
    QTest::newRow("unplugged") << "absent" << 0 << noDevicePicture;
    QTest::newRow("drive mode") << "drive" << 2 << noDevicePicture;
    // Still the camera, with an unknown serial.
    QTest::newRow("serial not answered") << "noSerial" << 1 << cameraPicture;
}

void TstDiscovery::discoveryModes()
{
    QFETCH(QString, scenario);
    QFETCH(int, mode);
    QFETCH(QString, picture);
    SimFixture sim;
    SimCamera &camera = sim.camera();
    // otherProduct changes only the product id, so a camera of the right vendor must still come
    // out in mode 1.
    if (scenario == "otherProduct")
        camera.pid = "0099";
    else if (scenario == "absent")
        camera.unplug();
    else if (scenario == "drive")
        camera.enterDrive(false);
    else if (scenario == "noSerial")
        camera.faults.unansweredQueries = {0x81};

    Locator l;
    QSignalSpy down(&l.locator, &DeviceLocator::uvcDeviceDown);
    QSignalSpy discovered(&l.locator, &DeviceLocator::discovered);
    LogCapture log;
    // Result, deviceMode and the single discovered signal must agree; uvcDeviceDown fires for
    // every mode except 1, and no device handle may stay open.
    QCOMPARE(l.locator.findDevice(), mode);
    QCOMPARE(l.locator.deviceMode, mode);
    QCOMPARE(discovered.size(), 1);
    QCOMPARE(discovered[0][0].toInt(), mode);
    QCOMPARE(l.locator.picturePath, picture);
    QCOMPARE(down.size(), mode == 1 ? 0 : 1);
    QCOMPARE(camera.openDevices, 0);

    if (mode == 1) {
        QCOMPARE(l.locator.deviceName, camera.description);
        QCOMPARE(l.locator.currentCamera.devicePath, camera.devicePath());
        QCOMPARE(l.commands.currentVersion(), camera.externalVersion);
        QCOMPARE(l.commands.serialNumber(),
                 scenario == "noSerial" ? QString() : camera.serialNumber);
        QCOMPARE(currentPid, QString("0017")); // from the table, not the device
    }
    if (mode == 2) {
        // In drive mode the root comes from the volume scan, and currentVid is still set to the
        // camera's vendor although no capture device was found.
        QCOMPARE(l.locator.driveRoot, camera.driveRoot());
        QCOMPARE(currentVid, QString("2207"));
    }
    if (scenario == "noSerial") {
        QCOMPARE(l.locator.deviceName, camera.description);
        // An unanswered serial query is only logged: the device name and mode 1 are still
        // reported.
        QCOMPARE(log.criticals().last(), QString("loadVersionAndSerialNumber fail"));
    }
}

// Thirty fixed disks numbered 100 to 129 and one foreign stick numbered 7 go before the camera's
// volume, so the lookup must walk past many entries before it fails or matches.
void TstDiscovery::drivePairing()
{
    SimFixture sim;
    SimCamera &camera = sim.camera();
    camera.unplug();
    // Many volumes before the camera's: more than 26 of each kind.
    for (int i = 0; i < 30; ++i)
        camera.otherVolumes.append({QString("fixed%1").arg(i), quint32(100 + i),
                                    QString("SCSI\\DISK&VEN_X\\%1").arg(i), true, true});
    camera.otherVolumes.append({"stick", 7, otherVendorStick, true, true});
    Locator l;
    QCOMPARE(l.locator.findUpanDevice(), -1); // another vendor's stick is not the camera

    camera.enterDrive(false);
    QCOMPARE(l.locator.findUpanDevice(), 0);
    QCOMPARE(l.locator.driveRoot, camera.driveRoot());

    // A second drive of the camera's vendor, listed first, wins.
    const QString other = "USB\\VID_2207&PID_0017\\SECOND";
    // The id is given in lower case, yet the lookup still pairs it, and the disk list reports it
    // in the form held in other.
    camera.otherVolumes.append({"second", 8, other.toLower(), true, true});
    QCOMPARE(l.locator.findUpanDevice(), 0);
    QCOMPARE(l.locator.driveRoot, camera.otherVolumeRoot("second"));
    QVector<DeviceLocator::UsbDiskRecord> disks;
    l.locator.getUsbDiskList(&disks);
    QVERIFY(std::any_of(disks.begin(), disks.end(), [&](const DeviceLocator::UsbDiskRecord &d) {
        return d.parentId == other;
    }));
    // Every volume opened by the three lookups and the disk listing must be closed again.
    QCOMPARE(camera.openVolumes, 0);
}

// With every volume open failing, each scan logs one permission line and stops at the camera's
// volume, so the volume named after is never reached and two scans give exactly two lines.
void TstDiscovery::volumeThatCannotBeOpened()
{
    SimFixture sim;
    SimCamera &camera = sim.camera();
    camera.otherVolumes.append({"after", 9, "USB\\VID_2207&PID_0017\\AFTER", true, false});
    camera.enterDrive(false);
    camera.faults.volumeOpenFails = true;
    Locator l;
    LogCapture log;
    QVector<DeviceLocator::VolumeRecord> volumes;
    // The system disk before it is measured; the scan stops at the camera's.
    QCOMPARE(l.locator.GetDevPfad_Num(&volumes), 1);
    QCOMPARE(l.locator.findUpanDevice(), -1);
    QCOMPARE(log.criticals(), (QStringList{"need manage permission", "need manage permission"}));
    QCOMPARE(camera.openVolumes, 0);
}

// The camera stays a capture device, so no drive exists, yet waitUpanDown returns only after at
// least one second: at divisor 1 the first look at the drives follows one full pass.
void TstDiscovery::waitUpanDownFirstTestAfterOneSecond()
{
    SimFixture sim;
    currentVid = "2207";
    Locator l;
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(l.locator.waitUpanDown(), 0);
    QVERIFY2(clock.elapsed() >= 1000, qPrintable(QString::number(clock.elapsed())));
    // One look at the drives, however late the pass came: the first test ended the wait.
    QCOMPARE(sim.camera().volumeScans, 1);
}

void TstDiscovery::waitsFollowTheCamera()
{
    timescale::divisor() = 100; // 10 ms passes
    SimFixture sim;
    SimCamera &camera = sim.camera();
    Locator l;
    QCOMPARE(l.locator.findDevice(), 1);
    QCOMPARE(l.commands.sendUvcUpgradeCmd(), 0);
    QCOMPARE(l.locator.waitUpanUp(), 0); // the drive appears after a few passes
    QCOMPARE(l.locator.driveRoot, camera.driveRoot());

    // Files on the drive start the install: the drive goes, the camera returns.
    QFile package(camera.driveRoot() + "/output.zip");
    // Neither file holds a valid package or digest; the waits below only need the drive to go and
    // the capture device to return.
    QVERIFY(package.open(QIODevice::WriteOnly) && package.write("not a package") > 0);
    package.close();
    QFile md5(camera.driveRoot() + "/MD5.txt");
    QVERIFY(md5.open(QIODevice::WriteOnly));
    md5.write(QByteArray(32, '0') + "  /tmp/update/output.zip\r\n");
    md5.close();
    QCOMPARE(l.locator.waitUpanDown(), 0);
    QCOMPARE(l.locator.waitUvcDeviceUp(), 0);
    QCOMPARE(l.locator.deviceMode, 1);

    // A camera that never shows its drive: five passes, then -1.
    camera.faults.noDrive = true;
    QCOMPARE(l.commands.sendUvcUpgradeCmd(), 0);
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(l.locator.waitUpanUp(), -1);
    // Five passes of 10 ms come to about 50 ms; 45 ms is the lower bound asserted.
    QVERIFY(clock.elapsed() >= 45);
    // The capture device does not come back either, so the locator ends in mode 0.
    QCOMPARE(l.locator.waitUvcDeviceUp(), -1);
    QCOMPARE(l.locator.deviceMode, 0);
}

// While upgrading is set, an event is logged and nothing else happens: the camera is not bound and
// no update check is asked for.
void TstDiscovery::hotplugDuringUpgradeOnlyLogged()
{
    SimFixture sim;
    Locator l;
    l.locator.upgrading = true;
    QSignalSpy checks(&l.locator, &DeviceLocator::checkUpdateRequested);
    LogCapture log;
    l.locator.usbEventProc(1, "2207", "0017");
    QCOMPARE(log.lines(), QStringList{"info usbEventProc flag: 1"});
    QCOMPARE(sim.camera().binds, 0);
    QCOMPARE(checks.size(), 0);
}

// Flag 2 runs discovery, which finds the camera and asks for an update check with its external
// version; flag 0 after an unplug sets mode 0 without a second check.
void TstDiscovery::hotplugRunsDiscovery()
{
    SimFixture sim;
    Locator l;
    QSignalSpy checks(&l.locator, &DeviceLocator::checkUpdateRequested);
    LogCapture log;
    l.locator.usbEventProc(2, QString(), QString());
    QCOMPARE(log.lines().mid(0, 2),
             (QStringList{"info usbEventProc flag: 2", "info auto find device event"}));
    QCOMPARE(checks.size(), 1);
    QCOMPARE(checks[0][0].toString(), sim.camera().externalVersion);

    sim.camera().unplug();
    l.locator.usbEventProc(0, "2207", "0017");
    QCOMPARE(l.locator.deviceMode, 0);
    QCOMPARE(checks.size(), 1);
}

QTEST_GUILESS_MAIN(TstDiscovery)
#include "tst_discovery.moc"
