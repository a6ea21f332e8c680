#include "platform/linux/blockstorage.h"

#include "platform/linux/mountinfo.h"
#include "platform/linux/sysfs.h"

#include <QDebug>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace platform::linuxos
{

namespace
{

// Mount attempts per drive before it is left alone.
constexpr int kMountAttempts = 5;

class MountedVolume : public OpenVolume
{
public:
    MountedVolume(int fd, quint32 disk) : m_fd(fd), m_disk(disk) {}
    ~MountedVolume() override { ::close(m_fd); }
    int deviceNumber(quint32 *number) override
    {
        if (!number)
            return ErrorPointer;
        *number = m_disk;
        return Ok;
    }

private:
    int m_fd;
    quint32 m_disk;
};

int openDirectory(const QString &path)
{
    return ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

} // namespace

QVector<BlockDevice> scanBlockDevices(const QString &sysRoot)
{
    QVector<BlockDevice> devices;
    const QString classDir = sysRoot + QStringLiteral("/class/block");
    const QStringList names =
        QDir(classDir).entryList(QDir::Dirs | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : names) {
        const QString dir = QDir(classDir + QLatin1Char('/') + name).canonicalPath();
        BlockDevice device;
        device.name = name;
        device.device = parseDevNumber(readAttribute(dir, QStringLiteral("dev")));
        if (dir.isEmpty() || device.device == 0)
            continue;
        device.partition = QFile::exists(dir + QStringLiteral("/partition"));
        const QString diskDir = device.partition ? QFileInfo(dir).path() : dir;
        device.disk = parseDevNumber(readAttribute(diskDir, QStringLiteral("dev")));
        // The disk's attach sequence tells a drive that came back under the
        // same name from the one before (empty on kernels without it).
        device.instance =
            name + QLatin1Char('@') + readAttribute(diskDir, QStringLiteral("diskseq"));
        if (const std::optional<UsbDevice> usb = usbDeviceOf(dir)) {
            device.usbVendor = usb->vendorId;
            device.usbProduct = usb->productId;
            device.usbSerial = usb->serial;
            device.usbPath = usb->sysPath;
        }
        devices.append(device);
    }
    for (BlockDevice &disk : devices) {
        if (!disk.partition)
            disk.hasPartitions =
                std::any_of(devices.begin(), devices.end(), [&](const BlockDevice &d) {
                    return d.partition && d.disk == disk.device;
                });
    }
    return devices;
}

QString usbParentId(const BlockDevice &device)
{
    const QString instance =
        device.usbSerial.isEmpty() ? QFileInfo(device.usbPath).fileName() : device.usbSerial;
    return QStringLiteral("USB\\VID_%1&PID_%2\\%3")
        .arg(device.usbVendor.toUpper(), device.usbProduct.toUpper(), instance);
}

BlockStorage::BlockStorage(const SystemRoots &roots, DriveMounter *mounter,
                           QStringList mountVendors)
    : m_roots(roots), m_mounter(mounter), m_mountVendors(std::move(mountVendors))
{
}

bool BlockStorage::mountNewDrives(const QVector<BlockDevice> &devices, const QSet<quint32> &mounted)
{
    QStringList present, instances;
    for (const BlockDevice &d : devices) {
        present.append(d.name);
        instances.append(d.instance);
    }
    // A device that went may come back under the same name: try it anew then.
    for (auto it = m_mountAttempts.begin(); it != m_mountAttempts.end();)
        it = instances.contains(it.key()) ? std::next(it) : m_mountAttempts.erase(it);
    if (!m_mounter)
        return false;
    m_mounter->forgetGone(present);
    bool mountedOne = false;
    for (const BlockDevice &d : devices) {
        // File systems live on partitions, or on a disk that has none.
        if (d.usbVendor.isEmpty() || !m_mountVendors.contains(d.usbVendor) ||
            (!d.partition && d.hasPartitions) || mounted.contains(d.device))
            continue;
        // A drive that has just appeared may not be ready for mounting yet
        // (udisks2 learns of it after udev): a failure is tried again on the
        // next listings, a few times. A success is not repeated should the
        // user unmount the drive.
        int &attempts = m_mountAttempts[d.instance];
        if (attempts >= kMountAttempts)
            continue;
        if (m_mounter->mount(d.name, m_roots.dev + QLatin1Char('/') + d.name)) {
            attempts = kMountAttempts;
            mountedOne = true;
        } else {
            ++attempts;
        }
    }
    return mountedOne;
}

QVector<VolumeRoot> BlockStorage::volumeRoots()
{
    const QVector<BlockDevice> devices = scanBlockDevices(m_roots.sys);
    const auto readMounts = [this] {
        QFile file(m_roots.proc + QStringLiteral("/self/mountinfo"));
        if (!file.open(QIODevice::ReadOnly)) {
            qWarning().noquote() << "cannot read" << file.fileName() << ":" << file.errorString();
            return QVector<MountEntry>();
        }
        return parseMountInfo(file.readAll());
    };
    QVector<MountEntry> mounts = readMounts();
    QSet<quint32> mounted;
    for (const MountEntry &m : qAsConst(mounts))
        mounted.insert(m.device);
    if (mountNewDrives(devices, mounted))
        mounts = readMounts();

    QVector<VolumeRoot> roots;
    m_diskOfRoot.clear();
    QSet<quint32> listed;
    for (const MountEntry &m : qAsConst(mounts)) {
        const auto device = std::find_if(devices.begin(), devices.end(), [&](const BlockDevice &d) {
            return d.device == m.device;
        });
        // Only file systems of USB disks; a device mounted twice counts once,
        // at the mount of its whole file system.
        if (device == devices.end() || device->usbVendor.isEmpty() ||
            m.root != QLatin1String("/") || listed.contains(m.device))
            continue;
        listed.insert(m.device);
        roots.append({m.mountPoint, m.mountPoint, true});
        m_diskOfRoot.insert(m.mountPoint, device->disk);
    }
    return roots;
}

int BlockStorage::openVolume(const VolumeRoot &root, std::unique_ptr<OpenVolume> *volume)
{
    if (!volume)
        return ErrorPointer;
    volume->reset();
    const auto disk = m_diskOfRoot.constFind(root.root);
    if (disk == m_diskOfRoot.constEnd())
        return ErrorNotFound;
    const int fd = openDirectory(root.root);
    if (fd < 0) {
        const int error = errno;
        qWarning().noquote() << "cannot open volume" << root.root << ":" << errnoText(error);
        return errnoCode(error);
    }
    *volume = std::make_unique<MountedVolume>(fd, disk.value());
    return Ok;
}

QVector<DiskInterface> BlockStorage::usbDisks()
{
    QVector<DiskInterface> disks;
    for (const BlockDevice &d : scanBlockDevices(m_roots.sys)) {
        if (d.partition || d.usbVendor.isEmpty())
            continue;
        disks.append({true, d.device, true, usbParentId(d)});
    }
    return disks;
}

int BlockStorage::flushVolume(const QString &driveRoot)
{
    const int fd = openDirectory(driveRoot);
    if (fd < 0) {
        const int error = errno;
        qWarning().noquote() << "cannot open" << driveRoot << "to flush it:" << errnoText(error);
        return errnoCode(error);
    }
    // syncfs writes every file of the drive's file system to the device;
    // fsync on the folder makes its entries (the new names) durable too.
    int rc = ::syncfs(fd) == 0 && ::fsync(fd) == 0 ? Ok : errnoCode(errno);
    if (rc != Ok)
        qWarning().noquote() << "flushing" << driveRoot << "failed:" << errnoText(-rc);
    ::close(fd);
    return rc;
}

} // namespace platform::linuxos
