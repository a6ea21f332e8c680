#pragma once

#include "platform/platform.h"

namespace platform::windows
{

class WinVideo;
class WinAudio;
class WinStorage;
class WinNotifications;

// The native backend: DirectShow and kernel streaming for the camera, Core
// Audio for its speaker, volumes and SetupAPI for its drive, device-change
// messages for hot-plug. Initialises the component-object model on the
// creating (GUI) thread.
class WinBackend : public Backend
{
public:
    WinBackend();
    ~WinBackend() override;

    VideoSystem &video() override;
    AudioSystem &audio() override;
    StorageSystem &storage() override;
    DeviceNotifications &notifications() override;
    quint32 lastSystemError() override;

private:
    bool m_comInitialised = false;
    std::unique_ptr<WinVideo> m_video;
    std::unique_ptr<WinAudio> m_audio;
    std::unique_ptr<WinStorage> m_storage;
    std::unique_ptr<WinNotifications> m_notifications;
};

} // namespace platform::windows
