#pragma once

// The seam between the backend and the kernel: opening device nodes, their
// ioctls, and where the system's trees (sysfs, procfs, /dev) are rooted.
// Tests replace it with fixture folders and a fake that answers the ioctls.

#include <QString>

namespace platform::linuxos
{

class DeviceIo
{
public:
    virtual ~DeviceIo() = default;
    // File-descriptor calls in the manner of the system's: -1 and errno set
    // on failure.
    virtual int open(const QString &path, int flags) = 0;
    virtual int close(int fd) = 0;
    virtual int ioctl(int fd, unsigned long request, void *argument) = 0;
};

class SystemDeviceIo : public DeviceIo
{
public:
    int open(const QString &path, int flags) override;
    int close(int fd) override;
    int ioctl(int fd, unsigned long request, void *argument) override;
};

// Roots of the system trees; a test points them at folders it built.
struct SystemRoots {
    QString sys = QStringLiteral("/sys");
    QString proc = QStringLiteral("/proc");
    QString dev = QStringLiteral("/dev");
};

// The system's code for an errno value (negative, so callers log it as the
// failure code) and its text, for logs.
int errnoCode(int error);
QString errnoText(int error);

} // namespace platform::linuxos
