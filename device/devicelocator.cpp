/*
 * Finds the camera in one of two forms: a video input whose device path maps to a vendor in
 * machineTable, or a USB drive whose parent identifier carries such a vendor, found by pairing
 * volumes with USB disks through their device numbers. Adopting a table row sets the shared
 * currentVid and currentPid, which later drive checks compare against. findDevice records the
 * outcome in deviceMode (0 none, 1 video, 2 drive) and signals it. The wait methods poll the
 * single finders through pollUntil, and usbEventProc repeats discovery on device events unless
 * upgrading is set.
 */
#include "device/devicelocator.h"

#include "device/cameracommands.h"
#include "device/machinetable.h"
#include "device/pollingwait.h"
#include "device/uvcextension.h"

#include <QDebug>

#include <vector>

using namespace platform;

namespace
{

const QString noDevicePicture = QStringLiteral(":/images/no_device.png");

// The vendor digits of a parent identifier USB\VID_xxxx...
QString vendorOfParent(const QString &parentId)
{
    // Skips the eight characters "USB\VID_" and takes the next four; for example
    // "USB\VID_1A2B&PID_..." gives "1A2B", and a shorter identifier gives fewer characters or
    // none.
    return parentId.mid(8, 4);
}

// The first table row that `matches` becomes the current camera identity.
template <typename Matches> const MachineInfo *adoptMachine(Matches matches)
{
    // When several rows match, table order decides which one is adopted.
    for (const MachineInfo &row : machineTable) {
        if (matches(row)) {
            currentVid = row.vid;
            currentPid = row.pid;
            return &row;
        }
    }
    return nullptr;
}

} // namespace

DeviceLocator::DeviceLocator(CameraCommands *commands, QObject *parent)
    : QObject(parent), m_commands(commands)
{
}

QVector<VideoInput> DeviceLocator::cameras() const
{
    QVector<VideoInput> inputs;
    ListStep step = ListStep::None;
    if (backend().video().listInputs(&inputs, &step) != Ok)
        inputs.clear();
    return inputs;
}

int DeviceLocator::getFirstMatchMachine(const char *name)
{
    int vendor = 0;
    // Returns -1 when no vendor number can be read from the path.
    if (!devicepath::loggedVendorNumber(name, &vendor))
        return -1;
    const MachineInfo *row =
        adoptMachine([vendor](const MachineInfo &m) { return m.vid.toInt() == vendor; });
    if (!row)
        return -1;
    picturePath = row->picture;
    return 0;
}

int DeviceLocator::findDevice()
{
    deviceMode = 0;
    // Only the first input that matches the table is examined; the loop breaks after it whether or
    // not that camera answered.
    for (const VideoInput &input : cameras()) {
        if (getFirstMatchMachine(input.devicePath.constData()) != 0)
            continue;
        deviceName = input.description;
        emit deviceNameChanged(deviceName);
        const int loaded = m_commands->loadVersionAndSerialNumber();
        if (loaded != 0)
            qCritical() << "loadVersionAndSerialNumber fail";
        // A camera that answers everything but its serial number is still
        // the camera, shown with an unknown serial.
        if (loaded == 0 || m_commands->serialUnknown()) {
            currentCamera = input;
            deviceMode = 1;
        }
        break;
    }

    // When no video camera was accepted, the drive search runs, and the picture becomes the
    // no-device one even when a drive is found.
    if (deviceMode != 1) {
        emit uvcDeviceDown();
        // A listener may have run a discovery of its own meanwhile.
        if (deviceMode != 1) {
            if (findUpanDevice() == 0)
                deviceMode = 2;
            picturePath = noDevicePicture;
        }
    }
    emit discovered(deviceMode);
    return deviceMode;
}

int DeviceLocator::GetDevPfad_Num(QVector<VolumeRecord> *volumes)
{
    volumes->clear();
    StorageSystem &storage = backend().storage();
    // Every volume is opened first; one that cannot be opened ends the scan,
    // and the volumes opened before it are still measured.
    std::vector<std::pair<QString, std::unique_ptr<OpenVolume>>> opened;
    for (const VolumeRoot &root : storage.volumeRoots()) {
        if (!root.removableOrFixed ||
            root.root.compare(QLatin1String("A:\\"), Qt::CaseInsensitive) == 0 ||
            root.root.compare(QLatin1String("B:\\"), Qt::CaseInsensitive) == 0)
            continue;
        std::unique_ptr<OpenVolume> volume;
        if (storage.openVolume(root, &volume) != Ok) {
            qCritical() << "need manage permission";
            break;
        }
        opened.emplace_back(root.driveRoot, std::move(volume));
    }
    // Volumes whose device number cannot be read are left out of the result.
    for (const auto &entry : opened) {
        quint32 number = 0;
        if (entry.second->deviceNumber(&number) == Ok)
            volumes->append({entry.first, number});
    }
    return volumes->size();
}

int DeviceLocator::getUsbDiskList(QVector<UsbDiskRecord> *disks)
{
    disks->clear();
    for (const DiskInterface &disk : backend().storage().usbDisks()) {
        if (!disk.parentIdKnown || !disk.deviceNumberKnown)
            continue;
        // Upper-cased so that the prefix test ignores letter case and vendorOfParent reads the
        // same positions.
        const QString parent = disk.parentId.toUpper();
        if (!parent.startsWith(QLatin1String("USB\\VID")))
            continue;
        disks->append({disk.deviceNumber, parent});
    }
    return disks->size();
}

int DeviceLocator::getUpanDriveList(QVector<DrivePair> *pairs)
{
    pairs->clear();
    QVector<VolumeRecord> volumes;
    QVector<UsbDiskRecord> disks;
    GetDevPfad_Num(&volumes);
    getUsbDiskList(&disks);
    // Joins volumes and disks on their device number; each equal pair gives one entry.
    for (const VolumeRecord &volume : qAsConst(volumes)) {
        for (const UsbDiskRecord &disk : qAsConst(disks)) {
            if (volume.deviceNumber == disk.deviceNumber)
                pairs->append({volume.driveRoot, disk.parentId});
        }
    }
    return pairs->size();
}

int DeviceLocator::findUpanDevice()
{
    QVector<DrivePair> pairs;
    getUpanDriveList(&pairs);
    for (const DrivePair &pair : qAsConst(pairs)) {
        const QString vendor = vendorOfParent(pair.parentId);
        // The vendor text is compared exactly with the row's vid. The first pair whose vendor is
        // in the table is adopted, and its drive root is kept.
        if (adoptMachine([&vendor](const MachineInfo &m) { return m.vid == vendor; })) {
            driveRoot = pair.driveRoot;
            return 0;
        }
    }
    return -1;
}

int DeviceLocator::checkUpanDevice()
{
    QVector<DrivePair> pairs;
    getUpanDriveList(&pairs);
    for (const DrivePair &pair : qAsConst(pairs)) {
        // Compares with currentVid from the last adoption and changes nothing, so it only tells
        // whether that vendor's drive is still present.
        if (vendorOfParent(pair.parentId) == currentVid)
            return 0;
    }
    return -1;
}

int DeviceLocator::findUvcDevice()
{
    deviceMode = 0;
    for (const VideoInput &input : cameras()) {
        // Matching here goes through UvcExtension rather than machineTable, and no version or
        // serial number is read.
        if (UvcExtension::getMatchMachineByPidVid(input.devicePath.constData()) == 0) {
            deviceMode = 1;
            deviceName = input.description;
            emit deviceNameChanged(deviceName);
            return 0;
        }
    }
    return -1;
}

int DeviceLocator::waitUpanUp(const PassWait &wait)
{
    return pollUntil(
        5, [this] { return findUpanDevice() == 0; }, wait);
}

int DeviceLocator::waitUpanDown(const PassWait &wait)
{
    // Succeeds once no drive of the adopted vendor remains.
    return pollUntil(
        180, [this] { return checkUpanDevice() == -1; }, wait);
}

int DeviceLocator::waitUvcDeviceUp(const PassWait &wait)
{
    return pollUntil(
        10, [this] { return findUvcDevice() == 0; }, wait);
}

void DeviceLocator::usbEventProc(int flag, const QString &, const QString &)
{
    qInfo() << "usbEventProc flag:" << flag;
    // While upgrading is set, device events are only logged, so the mode switches during an
    // upgrade start no discovery.
    if (upgrading)
        return;
    qInfo() << "auto find device event";
    // A new check is requested only when the camera is found in video mode, and it uses the
    // version that discovery just loaded.
    if (findDevice() == 1)
        emit checkUpdateRequested(m_commands->currentVersion());
}
