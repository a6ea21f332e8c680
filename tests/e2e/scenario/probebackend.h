#pragma once

// A minimal stand-in for the native backend, used only when the build has
// none: capture devices from sysfs and the camera's extension unit through
// uvcvideo's UVCIOC_CTRL_QUERY. Audio, storage and notifications answer
// nothing, so only the extension-unit checks can pass with it.

#include "platform/platform.h"

class ProbeBackend : public platform::Backend
{
public:
    ProbeBackend();
    ~ProbeBackend() override;
    platform::VideoSystem &video() override;
    platform::AudioSystem &audio() override;
    platform::StorageSystem &storage() override;
    platform::DeviceNotifications &notifications() override;

private:
    struct Systems;
    std::unique_ptr<Systems> m_systems;
};
