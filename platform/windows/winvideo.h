#pragma once

#include "platform/platform.h"

namespace platform::windows
{

// Capture devices through DirectShow: the system device enumerator's video
// input category, each moniker's "DevicePath" and "FriendlyName", and the
// capture filter bound from it.
class WinVideo : public VideoSystem
{
public:
    int listInputs(QVector<VideoInput> *inputs, ListStep *failedStep) override;
    int bind(const VideoInput &input, std::unique_ptr<BoundDevice> *device) override;
};

} // namespace platform::windows
