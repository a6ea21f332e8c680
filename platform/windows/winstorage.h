#pragma once

#include "platform/platform.h"

namespace platform::windows
{

// Drive letters and USB disks: the logical drive strings with their drive
// types, the storage device number of each opened volume, and SetupAPI's
// disk interfaces with the identifier of each disk's parent device.
class WinStorage : public StorageSystem
{
public:
    QVector<VolumeRoot> volumeRoots() override;
    int openVolume(const VolumeRoot &root, std::unique_ptr<OpenVolume> *volume) override;
    QVector<DiskInterface> usbDisks() override;
};

} // namespace platform::windows
