#pragma once

// The speaker through ALSA: playback cards listed from /proc/asound (with
// the USB id of the device behind them), their volume through alsa-lib's
// simple mixer.

#include "platform/linux/deviceio.h"
#include "platform/platform.h"

namespace platform::linuxos
{

// A playback card as an endpoint: id "hw:N", connector identifier
// usb#vid_2207&pid_0017#hw:N for a USB card (alsa#hw:N otherwise), so the
// matching above the boundary finds the camera's speaker by its vendor.
QVector<AudioEndpoint> playbackCards(const QString &procRoot);

// The scalar level 0..1 and the mixer's raw steps: linear over the element's
// own range, level 0 the minimum and 1 the maximum, a level between steps
// rounded to the nearest step; levels outside 0..1 are clamped.
long rawForLevel(float level, long minimum, long maximum);
float levelForRaw(long raw, long minimum, long maximum);

class AlsaAudio : public AudioSystem
{
public:
    explicit AlsaAudio(const SystemRoots &roots);
    int listPlaybackEndpoints(QVector<AudioEndpoint> *endpoints, AudioStep *failedStep) override;
    int openVolume(const AudioEndpoint &endpoint, std::unique_ptr<EndpointVolume> *volume) override;

private:
    SystemRoots m_roots;
};

} // namespace platform::linuxos
