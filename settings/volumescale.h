#pragma once

#include <algorithm>

// The page shows the speaker volume as 0..100; the endpoint takes a level
// 0.0..1.0. Writing clamps and divides in single precision; reading rounds
// half up (the product in single, the sum in double precision).
namespace volumescale
{

inline float levelForVolume(int volume)
{
    return static_cast<float>(std::clamp(volume, 0, 100)) / 100.0f;
}

inline int volumeForLevel(float level)
{
    return static_cast<int>(static_cast<double>(level * 100.0f) + 0.5);
}

} // namespace volumescale
