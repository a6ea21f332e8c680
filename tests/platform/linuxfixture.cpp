/*
 * Builds a throwaway copy of the sys, proc and dev trees that the Linux backend reads, plus a fake
 * device layer that answers open, close and ioctl from in-memory tables. FixtureTree writes sysfs
 * attribute files and symlinks under one directory and gives out its sys, proc and dev paths
 * through roots(). FakeDeviceIo maps paths to nodes and gives each successful open a new
 * descriptor. It answers capability, extension-unit and control ioctls from its fields, and
 * records them in xuCalls and controlWrites.
 */
#include "tests/platform/linuxfixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <linux/usb/video.h>
#include <linux/uvcvideo.h>
#include <linux/videodev2.h>

// The top-level folders exist even when a test adds nothing to them, so the code under test finds
// empty directories rather than missing ones.
FixtureTree::FixtureTree()
{
    folder(QStringLiteral("sys/class/video4linux"));
    folder(QStringLiteral("sys/class/block"));
    folder(QStringLiteral("proc/self"));
    folder(QStringLiteral("proc/asound"));
    folder(QStringLiteral("dev"));
}

QString FixtureTree::path(const QString &relative) const
{
    return m_dir.filePath(relative);
}

// Parent folders are made first. Any failure to open the file or to write all of the content stops
// the test run at once through qFatal.
void FixtureTree::file(const QString &relative, const QByteArray &content)
{
    folder(QFileInfo(relative).path());
    QFile f(path(relative));
    if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
        qFatal("cannot write fixture file %s", qPrintable(relative));
}

void FixtureTree::folder(const QString &relative)
{
    if (!QDir().mkpath(path(relative)))
        qFatal("cannot create fixture folder %s", qPrintable(relative));
}

void FixtureTree::link(const QString &relative, const QString &targetRelative)
{
    folder(QFileInfo(relative).path());
    // The link target is an absolute path inside the tree, so following the link stays within the
    // fixture.
    if (!QFile::link(path(targetRelative), path(relative)))
        qFatal("cannot link %s", qPrintable(relative));
}

platform::linuxos::SystemRoots FixtureTree::roots() const
{
    platform::linuxos::SystemRoots roots;
    roots.sys = path(QStringLiteral("sys"));
    roots.proc = path(QStringLiteral("proc"));
    roots.dev = path(QStringLiteral("dev"));
    return roots;
}

QString FixtureTree::usbDevice(const QString &port, const QString &vid, const QString &pid,
                               const QString &serial, const QString &product, int interfaceNumber,
                               const QByteArray &descriptors)
{
    const QString device = QStringLiteral("sys/devices/usb1/") + port;
    file(device + QStringLiteral("/idVendor"), vid.toLatin1() + '\n');
    file(device + QStringLiteral("/idProduct"), pid.toLatin1() + '\n');
    if (!serial.isEmpty())
        file(device + QStringLiteral("/serial"), serial.toUtf8() + '\n');
    if (!product.isEmpty())
        file(device + QStringLiteral("/product"), product.toUtf8() + '\n');
    if (!descriptors.isEmpty())
        file(device + QStringLiteral("/descriptors"), descriptors);
    // The interface folder sits inside the device folder and is named port:1.N. For port 1-2 and
    // interface 0 that gives sys/devices/usb1/1-2/1-2:1.0.
    const QString interface =
        device + QLatin1Char('/') + port + QStringLiteral(":1.") + QString::number(interfaceNumber);
    // The number is written as two hex digits, so interface 10 becomes 0a.
    file(interface + QStringLiteral("/bInterfaceNumber"),
         QByteArray::number(interfaceNumber, 16).rightJustified(2, '0') + '\n');
    return interface;
}

void FixtureTree::videoNode(const QString &name, const QString &parent, int index,
                            const QByteArray &card)
{
    const QString node = parent + QStringLiteral("/video4linux/") + name;
    file(node + QStringLiteral("/index"), QByteArray::number(index) + '\n');
    file(node + QStringLiteral("/name"), card + '\n');
    // The two links let the node be reached from sys/class/video4linux and its device be reached
    // from the node.
    link(node + QStringLiteral("/device"), parent);
    link(QStringLiteral("sys/class/video4linux/") + name, node);
}

QByteArray cameraDescriptors()
{
    QFile f(QStringLiteral(CAMKEEPER_TEST_DATA "/usb-camera/descriptors"));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing descriptor fixture");
    return f.readAll();
}

int FakeDeviceIo::open(const QString &path, int)
{
    // Every attempt is counted, including the ones that fail.
    ++openCount;
    const auto node = nodes.constFind(path);
    if (node == nodes.constEnd()) {
        errno = ENOENT;
        return -1;
    }
    if (node->openError) {
        errno = node->openError;
        return -1;
    }
    // Descriptors come from m_nextFd and are never handed out again, so a closed descriptor stays
    // invalid.
    m_open.insert(m_nextFd, path);
    return m_nextFd++;
}

int FakeDeviceIo::close(int fd)
{
    if (!m_open.remove(fd)) {
        errno = EBADF;
        return -1;
    }
    return 0;
}

int FakeDeviceIo::ioctl(int fd, unsigned long request, void *argument)
{
    if (!m_open.contains(fd)) {
        errno = EBADF;
        return -1;
    }
    const Node &node = nodes[m_open[fd]];
    switch (request) {
    case VIDIOC_QUERYCAP: {
        auto *cap = static_cast<v4l2_capability *>(argument);
        std::memset(cap, 0, sizeof *cap);
        std::strncpy(reinterpret_cast<char *>(cap->card), node.card.constData(),
                     sizeof cap->card - 1);
        cap->capabilities = node.caps | V4L2_CAP_DEVICE_CAPS;
        cap->device_caps = node.caps;
        return 0;
    }
    case UVCIOC_CTRL_QUERY: {
        auto *q = static_cast<uvc_xu_control_query *>(argument);
        // The call is recorded before xuError is checked, so failed queries show up in the record
        // too.
        xuCalls.append({q->unit, q->selector, q->query, q->size});
        if (xuError) {
            errno = xuError;
            return -1;
        }
        // The length query answers xuLength in two little-endian bytes, so 300 gives 0x2c and then
        // 0x01.
        if (q->query == UVC_GET_LEN && q->size == 2) {
            q->data[0] = quint8(xuLength);
            q->data[1] = quint8(xuLength >> 8);
            return 0;
        }
        // Every other query must move exactly 60 bytes, and any other size fails with EINVAL.
        if (q->size != 60) {
            errno = EINVAL;
            return -1;
        }
        if (q->query == UVC_SET_CUR) {
            std::memcpy(m_lastWritten.data(), q->data, 60);
            return 0;
        }
        if (q->query == UVC_GET_CUR) {
            // GET_CUR answers with whatever the firmware callback computes from the last SET_CUR
            // frame, which lets a test model a request and its reply.
            const platform::Frame reply = firmware ? firmware(m_lastWritten) : platform::Frame{};
            std::memcpy(q->data, reply.data(), 60);
            return 0;
        }
        errno = EINVAL;
        return -1;
    }
    case VIDIOC_QUERYCTRL: {
        auto *q = static_cast<v4l2_queryctrl *>(argument);
        const auto c = controls.constFind(q->id);
        if (c == controls.constEnd()) {
            errno = EINVAL;
            return -1;
        }
        q->minimum = c->minimum;
        q->maximum = c->maximum;
        q->step = c->step;
        q->default_value = c->defaultValue;
        // Flags are always zero, so no control reads as disabled or read-only here.
        q->flags = 0;
        return 0;
    }
    case VIDIOC_G_CTRL:
    case VIDIOC_S_CTRL: {
        auto *c = static_cast<v4l2_control *>(argument);
        if (!controls.contains(c->id)) {
            errno = EINVAL;
            return -1;
        }
        if (request == VIDIOC_G_CTRL) {
            c->value = controls[c->id].value;
        } else {
            controls[c->id].value = c->value;
            // Only writes are logged, while reads just return the stored value.
            controlWrites.append({c->id, c->value});
        }
        return 0;
    }
    case VIDIOC_QUERYMENU: {
        auto *m = static_cast<v4l2_querymenu *>(argument);
        if (m->id != V4L2_CID_POWER_LINE_FREQUENCY || !menuItems.contains(m->index)) {
            errno = EINVAL;
            return -1;
        }
        // Success fills nothing in, so a test can check only whether an index is accepted.
        return 0;
    }
    }
    // ENOTTY is what ioctl reports for a request the device does not support.
    errno = ENOTTY;
    return -1;
}
