#pragma once

#include "platform/platform.h"

namespace platform::windows
{

// Playback endpoints through Core Audio: each active render endpoint with
// the identifier of the connector its topology's connector 0 is connected
// to, and its endpoint volume.
class WinAudio : public AudioSystem
{
public:
    int listPlaybackEndpoints(QVector<AudioEndpoint> *endpoints, AudioStep *failedStep) override;
    int openVolume(const AudioEndpoint &endpoint, std::unique_ptr<EndpointVolume> *volume) override;
};

} // namespace platform::windows
