#pragma once

// Drives: the block devices whose USB ancestor is known from sysfs, their
// mount points from the mount table. Volumes are the mounted file systems of
// USB disks; their device number is the whole disk's, which is what a USB
// disk reports, so the pairing above the boundary works as on other systems.

#include "platform/linux/deviceio.h"
#include "platform/linux/drivemounter.h"
#include "platform/platform.h"

#include <QSet>

namespace platform::linuxos
{

struct BlockDevice {
    QString name;       // "sda1"
    QString instance;   // name and the disk's attach sequence, "sda1@12"
    quint32 device = 0; // its own number
    quint32 disk = 0;   // the whole disk's number (its own for a disk)
    bool partition = false;
    bool hasPartitions = false; // for a disk
    QString usbVendor;          // empty when not on USB
    QString usbProduct;
    QString usbSerial;
    QString usbPath;
};

// The block devices under <sys>/class/block, in name order.
QVector<BlockDevice> scanBlockDevices(const QString &sysRoot);

// The parent identifier of a USB disk: USB\VID_2207&PID_0017\<serial>.
QString usbParentId(const BlockDevice &device);

class BlockStorage : public StorageSystem
{
public:
    // Unmounted file systems on USB disks of `mountVendors` (hex vendor ids,
    // "2207") are mounted through `mounter` when the volumes are listed.
    BlockStorage(const SystemRoots &roots, DriveMounter *mounter, QStringList mountVendors);

    QVector<VolumeRoot> volumeRoots() override;
    int openVolume(const VolumeRoot &root, std::unique_ptr<OpenVolume> *volume) override;
    QVector<DiskInterface> usbDisks() override;
    int flushVolume(const QString &driveRoot) override;

private:
    // True when it mounted one.
    bool mountNewDrives(const QVector<BlockDevice> &devices, const QSet<quint32> &mounted);

    SystemRoots m_roots;
    DriveMounter *m_mounter;
    QStringList m_mountVendors;
    QHash<QString, quint32> m_diskOfRoot; // from the last listing
    QHash<QString, int> m_mountAttempts;  // by device instance
};

} // namespace platform::linuxos
