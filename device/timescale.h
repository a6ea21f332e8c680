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

} // namespace timescale
