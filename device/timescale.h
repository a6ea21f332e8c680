#pragma once

#include <algorithm>

// The one seam through which tests shorten the program's long waits (polling
// ticks, settle times, banners, stall checks). Production never changes it.
namespace timescale
{

inline int &divisor()
{
    static int value = 1;
    return value;
}

// A production interval in milliseconds, shortened by the test divisor.
inline int ms(int productionMs)
{
    return std::max(1, productionMs / divisor());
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
