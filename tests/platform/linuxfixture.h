#pragma once

// Fixtures for the Linux backend: system trees built in a temporary folder,
// and a fake answering the device calls the way V4L2 and uvcvideo do.

#include "platform/linux/deviceio.h"
#include "platform/platform.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QTemporaryDir>
#include <QVector>

#include <functional>

// A folder standing for the system's root: sys/, proc/, dev/ beneath it.
class FixtureTree
{
public:
    FixtureTree();
    QString path(const QString &relative) const;
    void file(const QString &relative, const QByteArray &content);
    void folder(const QString &relative);
    void link(const QString &relative, const QString &targetRelative);
    platform::linuxos::SystemRoots roots() const;

    // A USB device at sys/devices/usb1/<port> with one interface; returns the
    // interface's folder (relative).
    QString usbDevice(const QString &port, const QString &vid, const QString &pid,
                      const QString &serial, const QString &product, int interfaceNumber,
                      const QByteArray &descriptors = {});
    // A V4L2 node below `parent` (relative), listed in class/video4linux,
    // with its sysfs index and name.
    void videoNode(const QString &name, const QString &parent, int index = 0,
                   const QByteArray &card = "UVC Camera");

private:
    QTemporaryDir m_dir;
};

// The captured descriptors of the emulated camera.
QByteArray cameraDescriptors();

struct FakeControl {
    int minimum = 0, maximum = 255, step = 1, defaultValue = 128, value = 128;
};

class FakeDeviceIo : public platform::linuxos::DeviceIo
{
public:
    struct Node {
        quint32 caps = 0;
        QByteArray card;
        int openError = 0; // errno of open(), 0 to succeed
    };
    struct XuCall {
        int unit, selector, query, size;
    };

    int open(const QString &path, int flags) override;
    int close(int fd) override;
    int ioctl(int fd, unsigned long request, void *argument) override;

    QHash<QString, Node> nodes; // by full path
    quint16 xuLength = 60;
    int xuError = 0; // errno of every extension-unit query, 0 to answer
    // The reply the camera gives to the last frame written.
    std::function<platform::Frame(const platform::Frame &)> firmware;
    QVector<XuCall> xuCalls;
    QHash<quint32, FakeControl> controls; // by V4L2 control id
    QSet<quint32> menuItems;              // offered power-line menu indices
    QVector<QPair<quint32, int>> controlWrites;
    int openCount = 0;
    int openFds() const { return m_open.size(); }

private:
    QHash<int, QString> m_open;
    int m_nextFd = 100;
    platform::Frame m_lastWritten{};
};
