/*
 * Forwards the DeviceIo calls to the system's open, close and ioctl, and turns errno values into
 * the negative codes and the text that callers log.
 */
#include "platform/linux/deviceio.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace platform::linuxos
{

int SystemDeviceIo::open(const QString &path, int flags)
{
    int fd;
    // A call interrupted by a signal is retried; O_CLOEXEC is always added so the descriptor is
    // not inherited by programs this process starts.
    do {
        fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

int SystemDeviceIo::close(int fd)
{
    return ::close(fd);
}

int SystemDeviceIo::ioctl(int fd, unsigned long request, void *argument)
{
    int rc;
    do {
        rc = ::ioctl(fd, request, argument);
    } while (rc < 0 && errno == EINTR);
    return rc;
}

int errnoCode(int error)
{
    // Any value that is not a positive errno becomes -EIO; 5 gives -5.
    return error > 0 ? -error : -EIO;
}

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace platform::linuxos
