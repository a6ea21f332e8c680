#pragma once

// The native Linux backend: V4L2/uvcvideo for the camera, sysfs and udisks2
// for its drive, ALSA for its speaker, udev for hot-plug.

#include "platform/linux/deviceio.h"
#include "platform/platform.h"

namespace platform::linuxos
{

class V4l2Video;
class BlockStorage;
class AlsaAudio;
class UdevNotifications;
class DriveMounter;

class LinuxBackend : public Backend
{
public:
    explicit LinuxBackend(const SystemRoots &roots = {});
    ~LinuxBackend() override;

    VideoSystem &video() override;
    AudioSystem &audio() override;
    StorageSystem &storage() override;
    DeviceNotifications &notifications() override;
    quint32 lastSystemError() override;

private:
    SystemDeviceIo m_io;
    std::unique_ptr<DriveMounter> m_mounter;
    std::unique_ptr<V4l2Video> m_video;
    std::unique_ptr<BlockStorage> m_storage;
    std::unique_ptr<AlsaAudio> m_audio;
    std::unique_ptr<UdevNotifications> m_notifications;
};

} // namespace platform::linuxos
