/*
 * Builds the Linux backend's four subsystems from the roots it is given, using the system's device
 * calls and drive mounter unless a caller passes replacements. m_io and m_mounter are declared
 * before the video and storage members, which hold a reference or a pointer to them. They are
 * therefore built before those members and destroyed after them.
 */
#include "platform/linux/linuxbackend.h"

#include "platform/linux/alsaaudio.h"
#include "platform/linux/blockstorage.h"
#include "platform/linux/drivemounter.h"
#include "platform/linux/udevnotifications.h"
#include "platform/linux/v4l2video.h"

#include <cerrno>

namespace platform::linuxos
{

namespace
{

// Vendors whose drives are mounted when found unmounted: the cameras'.
const QStringList kCameraVendors = {QStringLiteral("2207")};

// The folder of the fallback mounts (root only, so not a user's folder).
const QString kPrivateMountRoot = QStringLiteral("/run/camkeeper");

} // namespace

LinuxBackend::LinuxBackend(const SystemRoots &roots, std::unique_ptr<DeviceIo> io,
                           std::unique_ptr<DriveMounter> mounter)
    : m_io(io ? std::move(io) : std::make_unique<SystemDeviceIo>()),
      m_mounter(mounter ? std::move(mounter)
                        : std::make_unique<SystemDriveMounter>(kPrivateMountRoot)),
      m_video(std::make_unique<V4l2Video>(*m_io, roots)),
      m_storage(std::make_unique<BlockStorage>(roots, m_mounter.get(), kCameraVendors)),
      m_audio(std::make_unique<AlsaAudio>(roots)),
      m_notifications(std::make_unique<UdevNotifications>())
{
}

LinuxBackend::~LinuxBackend() = default;

VideoSystem &LinuxBackend::video()
{
    return *m_video;
}

AudioSystem &LinuxBackend::audio()
{
    return *m_audio;
}

StorageSystem &LinuxBackend::storage()
{
    return *m_storage;
}

DeviceNotifications &LinuxBackend::notifications()
{
    return *m_notifications;
}

quint32 LinuxBackend::lastSystemError()
{
    // errno as it stands at the call, so it reflects the latest failed system call on the calling
    // thread.
    return quint32(errno);
}

} // namespace platform::linuxos
