#pragma once

// The native Linux backend: V4L2/uvcvideo for the camera, sysfs and udisks2
// for its drive, ALSA for its speaker, udev for hot-plug.

#include "platform/linux/deviceio.h"
#include "platform/linux/drivemounter.h"
#include "platform/platform.h"

namespace platform::linuxos
{

class V4l2Video;
class BlockStorage;
class AlsaAudio;
class UdevNotifications;

class LinuxBackend : public Backend
{
public:
    // Tests pass fixture roots, a fake for the device calls and for mounting.
    explicit LinuxBackend(const SystemRoots &roots = {}, std::unique_ptr<DeviceIo> io = nullptr,
                          std::unique_ptr<DriveMounter> mounter = nullptr);
    ~LinuxBackend() override;

    VideoSystem &video() override;
    AudioSystem &audio() override;
    StorageSystem &storage() override;
    DeviceNotifications &notifications() override;
    quint32 lastSystemError() override;

private:
    std::unique_ptr<DeviceIo> m_io;
    std::unique_ptr<DriveMounter> m_mounter;
    std::unique_ptr<V4l2Video> m_video;
    std::unique_ptr<BlockStorage> m_storage;
    std::unique_ptr<AlsaAudio> m_audio;
    std::unique_ptr<UdevNotifications> m_notifications;
};

} // namespace platform::linuxos
