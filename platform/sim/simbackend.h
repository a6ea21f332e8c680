#pragma once

#include "platform/platform.h"
#include "platform/sim/simcamera.h"

#include <QPointer>

namespace platform::sim
{

class SimControlWindow;

// The simulated system: one camera, a system disk, a speaker, and the
// notifications the system would send while the camera changes form.
class SimBackend : public Backend
{
public:
    // With `handControls`, registering the main window also opens the
    // "Simulated camera" control window.
    explicit SimBackend(bool handControls = false);
    ~SimBackend() override;

    VideoSystem &video() override;
    AudioSystem &audio() override;
    StorageSystem &storage() override;
    DeviceNotifications &notifications() override;
    QWidget *createPreview(QWidget *videoWidget) override;

    SimCamera &camera() { return *m_camera; }

    // The simulator behind the process-wide backend, or null when another
    // backend is in use.
    static SimBackend *active();

private:
    class Video;
    class Audio;
    class Storage;
    class Notifications;

    std::unique_ptr<SimCamera> m_camera;
    std::unique_ptr<Video> m_video;
    std::unique_ptr<Audio> m_audio;
    std::unique_ptr<Storage> m_storage;
    std::unique_ptr<Notifications> m_notifications;
    bool m_handControls = false;
    QPointer<SimControlWindow> m_controlWindow;
};

} // namespace platform::sim
