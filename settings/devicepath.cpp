/*
 * Compares a device path's vendor number with the expected one, after copying the path into a
 * bounded, zero-terminated buffer.
 */
#include "settings/devicepath.h"

#include "device/machinetable.h"

#include <cstring>

int matchVendorPath(const char *path, int size, int vid)
{
    if (!path || size <= 0)
        return -1;
    const PathBuffer buffer(path, int(::strnlen(path, size_t(size))));
    int vendor = 0;
    if (devicepath::vendorNumber(buffer.bytes, &vendor) != devicepath::PathProblem::None)
        return -1;
    return vendor == vid ? 0 : -1;
}

PathBuffer::PathBuffer(const char *data, int length)
{
    // The length is clamped into 0..255, so the last byte always stays zero. A length of 300
    // copies 255 bytes.
    const int n = length < 0 ? 0 : (length > 255 ? 255 : length);
    std::memcpy(bytes, data, size_t(n));
    std::memset(bytes + n, 0, sizeof bytes - size_t(n));
}
