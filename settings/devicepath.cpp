#include "settings/devicepath.h"

#include <QByteArray>

#include <climits>
#include <cstring>

int matchVendorPath(const char *path, int size, int vid)
{
    if (!path || size <= 0)
        return -1;
    const QByteArray text = QByteArray::fromRawData(path, int(::strnlen(path, size_t(size))));
    const int vidAt = text.indexOf("vid_");
    if (vidAt < 0 || text.indexOf("pid_") < 0)
        return -1;
    // Leading decimal digits; none read as 0. A number too large for an int
    // cannot be the camera's.
    long long number = 0;
    for (int i = vidAt + 4; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        number = number * 10 + (text[i] - '0');
        if (number > INT_MAX)
            return -1;
    }
    return number == vid ? 0 : -1;
}

PathBuffer::PathBuffer(const char *data, int length)
{
    const int n = length < 0 ? 0 : (length > 255 ? 255 : length);
    std::memcpy(bytes, data, size_t(n));
    std::memset(bytes + n, 0, sizeof bytes - size_t(n));
}
