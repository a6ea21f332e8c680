#pragma once

#include <memory>

namespace platform
{
class EndpointVolume;
}

// The volume of the camera's speaker, found among the active playback
// endpoints by the camera's vendor number, on the page's 0..100 scale.
class SpeakerVolume
{
public:
    SpeakerVolume();
    ~SpeakerVolume();

    void setVendorId(int vid) { m_vid = vid; }

    // 0 when the camera's speaker was found and its volume opened; -1 otherwise.
    int init();
    void release();

    // False only when no speaker is open. With no channels nothing changes.
    bool volume(int &volume);
    bool setVolume(int volume);

private:
    int m_vid = 0;
    std::unique_ptr<platform::EndpointVolume> m_volume;
};
