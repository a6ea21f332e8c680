// Drives on Linux: block devices from sysfs, mounts from the mount table,
// mounting the camera's drive, and the pairing above the boundary.
#include "device/devicelocator.h"
#include "device/machinetable.h"
#include "platform/linux/blockstorage.h"
#include "platform/linux/linuxbackend.h"
#include "platform/linux/mountinfo.h"
#include "tests/platform/linuxfixture.h"

#include <QFile>
#include <QTest>

#include <cerrno>

using namespace platform;
using namespace platform::linuxos;

namespace
{

// Records the mounts asked for; "mounts" by adding a line to the fixture's table.
class FakeMounter : public DriveMounter
{
public:
    explicit FakeMounter(FixtureTree &tree) : m_tree(tree) {}
    bool mount(const QString &name, const QString &devNode) override
    {
        calls << name + QLatin1Char('=') + devNode;
        if (failures > 0) {
            --failures;
            return false;
        }
        const QString folder = QStringLiteral("media/") + name;
        m_tree.folder(folder);
        QFile table(m_tree.path(QStringLiteral("proc/self/mountinfo")));
        if (!table.open(QIODevice::Append))
            return false;
        table.write("99 22 " + devNumbers.value(name).toLatin1() + " / " +
                    m_tree.path(folder).toUtf8() + " rw - vfat /dev/" + name.toLatin1() + " rw\n");
        return true;
    }
    void forgetGone(const QStringList &) override {}

    QStringList calls;
    QHash<QString, QString> devNumbers;
    int failures = 0; // calls that fail before they succeed

private:
    FixtureTree &m_tree;
};

// A disk (and its partitions) on a USB device of `vid`/`pid`, or off USB
// when vid is empty.
void disk(FixtureTree &tree, const QString &port, const QString &vid, const QString &name,
          int major, int minor, const QStringList &partitions)
{
    QString parent = QStringLiteral("sys/devices/pci0000:00/nvme");
    if (!vid.isEmpty())
        parent = tree.usbDevice(port, vid, QStringLiteral("0017"), QStringLiteral("SER") + port,
                                QString(), 0) +
                 QStringLiteral("/host0/target0:0:0/0:0:0:0");
    const QString dir = parent + QStringLiteral("/block/") + name;
    tree.file(dir + QStringLiteral("/dev"),
              QStringLiteral("%1:%2\n").arg(major).arg(minor).toLatin1());
    tree.link(QStringLiteral("sys/class/block/") + name, dir);
    for (int i = 0; i < partitions.size(); ++i) {
        const QString part = dir + QLatin1Char('/') + partitions[i];
        tree.file(part + QStringLiteral("/dev"),
                  QStringLiteral("%1:%2\n").arg(major).arg(minor + i + 1).toLatin1());
        tree.file(part + QStringLiteral("/partition"), QByteArray::number(i + 1));
        tree.link(QStringLiteral("sys/class/block/") + partitions[i], part);
    }
}

quint32 devNumber(int major, int minor)
{
    return quint32(major) << 20 | quint32(minor);
}

struct Machine {
    FixtureTree tree;
    FakeMounter *mounter = nullptr;
    std::unique_ptr<LinuxBackend> backend;
    QString cameraRoot;

    // The camera's drive sda (sda1 mounted at a folder with a space, once
    // more as a bind mount of a sub-folder when `mounted`), another vendor's
    // stick sdb, the system disk off USB.
    explicit Machine(bool mounted)
    {
        disk(tree, QStringLiteral("2-1"), QStringLiteral("2207"), QStringLiteral("sda"), 8, 0,
             {QStringLiteral("sda1")});
        disk(tree, QStringLiteral("2-2"), QStringLiteral("0781"), QStringLiteral("sdb"), 8, 16,
             {QStringLiteral("sdb1")});
        disk(tree, QString(), QString(), QStringLiteral("nvme0n1"), 259, 0,
             {QStringLiteral("nvme0n1p1")});
        tree.folder(QStringLiteral("media/CAM UPDATE"));
        cameraRoot = tree.path(QStringLiteral("media/CAM UPDATE"));
        QByteArray table = "22 1 259:1 / / rw,relatime shared:1 - ext4 /dev/nvme0n1p1 rw\n"
                           "garbage line\n";
        if (mounted) {
            const QByteArray escaped = cameraRoot.toUtf8().replace(" ", "\\040");
            table += "90 22 8:1 /sub " + tree.path(QStringLiteral("media")).toUtf8() +
                     " rw - vfat /dev/sda1 rw\n";
            table +=
                "91 22 8:1 / " + escaped + " rw,nosuid shared:50 master:2 - vfat /dev/sda1 rw\n";
        }
        tree.file(QStringLiteral("proc/self/mountinfo"), table);
        auto fake = std::make_unique<FakeMounter>(tree);
        mounter = fake.get();
        mounter->devNumbers = {{"sda1", "8:1"}, {"sdb1", "8:17"}};
        backend = std::make_unique<LinuxBackend>(tree.roots(), std::make_unique<FakeDeviceIo>(),
                                                 std::move(fake));
    }
};

} // namespace

class TstLinuxStorage : public QObject
{
    Q_OBJECT
private slots:
    void init() { currentVid = QStringLiteral("2207"); }

    void mountTable_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("mountPoint"); // empty: the line is skipped
        QTest::addColumn<quint32>("device");
        QTest::newRow("no optional field")
            << QByteArray("36 35 8:1 / /mnt/a rw - vfat /dev/sda1 rw") << "/mnt/a"
            << devNumber(8, 1);
        QTest::newRow("two optional fields")
            << QByteArray("36 35 8:17 / /mnt/b rw shared:1 master:2 - vfat /dev/sdb1 rw")
            << "/mnt/b" << devNumber(8, 17);
        QTest::newRow("escapes") << QByteArray(
                                        "1 2 8:1 / /m/a\\040b\\011c\\134d\\012 rw - vfat x rw")
                                 << "/m/a b\tc\\d\n"
                                 << devNumber(8, 1);
        QTest::newRow("backslash not an escape")
            << QByteArray("1 2 8:1 / /m/a\\9b\\04 rw - vfat x rw") << "/m/a\\9b\\04"
            << devNumber(8, 1);
        QTest::newRow("large minor")
            << QByteArray("1 2 259:65536 / /n rw - ext4 x rw") << "/n" << devNumber(259, 65536);
        QTest::newRow("no separator")
            << QByteArray("36 35 8:1 / /mnt/a rw vfat /dev/sda1 rw") << QString() << 0u;
        QTest::newRow("cut after the separator")
            << QByteArray("36 35 8:1 / /mnt/a rw shared:1 shared:2 - vfat") << QString() << 0u;
        QTest::newRow("bad device number")
            << QByteArray("36 35 8x1 / /mnt/a rw - vfat /dev/sda1 rw") << QString() << 0u;
    }

    void mountTable()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, mountPoint);
        QFETCH(quint32, device);
        const QVector<MountEntry> entries = parseMountInfo(line + "\n" + line);
        if (mountPoint.isEmpty()) {
            QVERIFY(entries.isEmpty());
            return;
        }
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries[0].mountPoint, mountPoint);
        QCOMPARE(entries[0].device, device);
    }

    void mountedDrivePairsWithItsDisk()
    {
        Machine m(true);
        StorageSystem &storage = m.backend->storage();
        const QVector<VolumeRoot> roots = storage.volumeRoots();
        // Only USB file systems, each once, at the mount of its whole file system.
        QCOMPARE(roots.size(), 1);
        QCOMPARE(roots[0].driveRoot, m.cameraRoot);
        std::unique_ptr<OpenVolume> volume;
        QCOMPARE(storage.openVolume(roots[0], &volume), int(Ok));
        quint32 number = 0;
        QCOMPARE(volume->deviceNumber(&number), int(Ok));
        QCOMPARE(number, devNumber(8, 0)); // the whole disk's, as the disk reports

        QStringList parents;
        for (const DiskInterface &d : storage.usbDisks()) {
            QVERIFY(d.deviceNumberKnown && d.parentIdKnown);
            parents << QStringLiteral("%1 %2").arg(d.deviceNumber).arg(d.parentId);
        }
        QCOMPARE(parents,
                 QStringList(
                     {QStringLiteral("%1 USB\\VID_2207&PID_0017\\SER2-1").arg(devNumber(8, 0)),
                      QStringLiteral("%1 USB\\VID_0781&PID_0017\\SER2-2").arg(devNumber(8, 16))}));
        // Only the camera's vendor is mounted, and its drive already is.
        QVERIFY(m.mounter->calls.isEmpty());

        // The pairing above the boundary finds the drive unchanged.
        platform::setBackend(std::move(m.backend));
        DeviceLocator locator(nullptr);
        QCOMPARE(locator.findUpanDevice(), 0);
        QCOMPARE(locator.driveRoot, m.cameraRoot);

        QCOMPARE(platform::backend().storage().flushVolume(m.cameraRoot), int(Ok));
        QCOMPARE(platform::backend().storage().flushVolume(m.cameraRoot + "/gone"), -ENOENT);
        platform::setBackend(nullptr);
    }

    void unmountedDriveIsMounted()
    {
        Machine m(false);
        StorageSystem &storage = m.backend->storage();
        const QString dev = m.tree.path(QStringLiteral("dev/"));
        // Not ready at first: tried again on the next listing.
        m.mounter->failures = 1;
        QVERIFY(storage.volumeRoots().isEmpty());
        QVector<VolumeRoot> roots = storage.volumeRoots();
        QCOMPARE(m.mounter->calls, QStringList({"sda1=" + dev + "sda1", "sda1=" + dev + "sda1"}));
        // Listed in the same scan that mounted it.
        QCOMPARE(roots.size(), 1);
        QCOMPARE(roots[0].root, m.tree.path(QStringLiteral("media/sda1")));

        // Not again while the device stays, whatever became of the mount.
        m.tree.file(QStringLiteral("proc/self/mountinfo"), "");
        QVERIFY(storage.volumeRoots().isEmpty());
        QCOMPARE(m.mounter->calls.size(), 2);

        // A drive that goes and comes back is mounted anew.
        const QString disk =
            QStringLiteral("sys/devices/usb1/2-1/2-1:1.0/host0/target0:0:0/0:0:0:0/block/sda");
        for (const char *name : {"sda", "sda1"})
            QVERIFY(QFile::remove(m.tree.path(QStringLiteral("sys/class/block/") + name)));
        storage.volumeRoots();
        m.tree.link(QStringLiteral("sys/class/block/sda"), disk);
        m.tree.link(QStringLiteral("sys/class/block/sda1"), disk + QStringLiteral("/sda1"));
        QCOMPARE(storage.volumeRoots().size(), 1);
        QCOMPARE(m.mounter->calls.size(), 3);

        // Also when it came back between two listings (a new attach sequence).
        m.tree.file(QStringLiteral("proc/self/mountinfo"), "");
        m.tree.file(disk + QStringLiteral("/diskseq"), "13\n");
        QCOMPARE(storage.volumeRoots().size(), 1);
        QCOMPARE(m.mounter->calls.size(), 4);
    }

    void failingMountIsGivenUp()
    {
        Machine m(false);
        m.mounter->failures = 1000;
        for (int i = 0; i < 20; ++i)
            QVERIFY(m.backend->storage().volumeRoots().isEmpty());
        QCOMPARE(m.mounter->calls.size(), 5);
    }
};

QTEST_GUILESS_MAIN(TstLinuxStorage)
#include "tst_linuxstorage.moc"
