#pragma once

#include <algorithm>

// The one seam through which tests shorten the program's long waits (polling
// ticks, settle times, banners, stall checks), and the end-to-end run under
// software emulation, where the kernel's side runs many times slower than on
// a real machine, stretches them. Production never changes it.
namespace timescale
{

inline int &divisor()
{
    static int value = 1;
    return value;
}

inline int &multiplier()
{
    static int value = 1;
    return value;
}

// A production interval in milliseconds, scaled by the test factors.
inline int ms(int productionMs)
{
    return std::max(1, productionMs * multiplier() / divisor());
}

// Watchdogs (the download's stall check) have a divisor of their own: only a
// test about the watchdog shortens it, so that a loaded machine never trips
// one in a test about something else.
inline int &watchdogDivisor()
{
    static int value = 1;
    return value;
}

inline int watchdogMs(int productionMs)
{
    return std::max(1, productionMs / watchdogDivisor());
}

} // namespace timescale
