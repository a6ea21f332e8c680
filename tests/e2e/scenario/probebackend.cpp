/*
 * Builds a platform backend from Linux sysfs and the uvcvideo driver. ProbeVideo lists each
 * video4linux node with index 0 and names it from its parent USB device's vendor, product and
 * interface number. Binding an input reads that USB device's raw descriptors to find the extension
 * unit and hands a ProbeDevice the node path and unit id. ProbeDevice opens the node in openNode
 * and sends extension-unit get and set requests through UVCIOC_CTRL_QUERY, while its image and
 * power-line calls fail. The audio, storage and notification systems report nothing, and
 * ProbeBackend owns one of each system and hands out references to them.
 */
#include "probebackend.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <linux/usb/video.h>
#include <linux/uvcvideo.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace
{

using namespace platform;

// Trims the trailing newline sysfs adds, so callers can compare with bare values such as "0"; an
// attribute that can't be opened reads as empty.
QByteArray readAttr(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray();
}

// The extension unit with the camera's GUID in the configuration
// descriptors: class-specific interface (0x24), subtype 0x06.
int extensionUnitId(const QByteArray &descriptors)
{
    static const unsigned char guid[16] = {0xA2, 0x9E, 0x76, 0x41, 0xDE, 0x04, 0x47, 0xE3,
                                           0x8B, 0x2B, 0xF4, 0x34, 0x1A, 0xFF, 0x00, 0x3B};
    const auto *d = reinterpret_cast<const unsigned char *>(descriptors.constData());
    // Steps by each descriptor's own length byte d[i]. A zero length ends the walk, since it would
    // otherwise never advance. The loop also needs three readable bytes for length, type and
    // subtype.
    for (int i = 0; i + 2 < descriptors.size() && d[i] > 0; i += d[i]) {
        // The 20-byte minimum keeps the 16 GUID bytes at offset 4 inside both the descriptor and
        // the buffer; byte 3 is the unit id returned.
        if (d[i] >= 20 && i + 20 <= descriptors.size() && d[i + 1] == 0x24 && d[i + 2] == 0x06 &&
            std::equal(guid, guid + 16, d + i + 4))
            return d[i + 3];
    }
    // With no match the unit is -1, and openTopology then answers ErrorNotFound because it needs a
    // positive unit.
    return -1;
}

// The file descriptor is open only between openNode and closeNode; the destructor closes it if a
// caller left it open.
class ProbeDevice : public BoundDevice
{
public:
    ProbeDevice(const QString &node, int unit) : m_node(node), m_unit(unit) {}
    ~ProbeDevice() override { closeNode(); }
    int openTopology() override { return m_unit > 0 ? Ok : ErrorNotFound; }
    // Reports four nodes, and nodeType marks only node 3 as device-specific, so a search for the
    // extension node stops at 3. openNode and the extension calls ignore the node number.
    int nodeCount(quint32 *count) override
    {
        *count = 4;
        return Ok;
    }
    int nodeType(quint32 node, QUuid *type) override
    {
        *type = node == 3 ? devSpecificNodeType() : QUuid();
        return Ok;
    }
    int openNode(quint32, NodeStep *failedStep) override
    {
        // Read-write access is needed for the control ioctl; on failure the negative errno is
        // returned and CreateInstance is named as the failed step.
        m_fd = ::open(qPrintable(m_node), O_RDWR);
        if (m_fd < 0)
            *failedStep = NodeStep::CreateInstance;
        return m_fd < 0 ? -errno : Ok;
    }
    void closeNode() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    int extensionSet(quint32, const Frame &frame) override
    {
        // query fills its buffer in place and the set call receives a const frame, so it works on
        // a copy.
        Frame copy = frame;
        return query(UVC_SET_CUR, copy);
    }
    int extensionGet(quint32, Frame &frame) override { return query(UVC_GET_CUR, frame); }
    // Every image-property and power-line call answers ErrorFail, so checks that go through them
    // cannot pass with this backend.
    int openProcAmp() override { return ErrorFail; }
    int procAmpRange(ProcAmp, PropertyRange *) override { return ErrorFail; }
    int procAmpGet(ProcAmp, int *) override { return ErrorFail; }
    int procAmpSet(ProcAmp, int) override { return ErrorFail; }
    int openControl() override { return ErrorFail; }
    int powerLineGet(int *) override { return ErrorFail; }
    int powerLineSet(int) override { return ErrorFail; }

private:
    int query(quint8 request, Frame &frame)
    {
        uvc_xu_control_query q{};
        q.unit = quint8(m_unit);
        // Every transfer uses control selector 4 on the found unit, and its size is the frame's
        // size, so the caller's frame length decides how many bytes move.
        q.selector = 4;
        q.query = request;
        q.size = quint16(frame.size());
        q.data = frame.data();
        return ::ioctl(m_fd, UVCIOC_CTRL_QUERY, &q) == 0 ? Ok : -errno;
    }

    QString m_node;
    int m_unit;
    int m_fd = -1;
};

class ProbeVideo : public VideoSystem
{
public:
    int listInputs(QVector<VideoInput> *inputs, ListStep *failedStep) override
    {
        *failedStep = ListStep::None;
        inputs->clear();
        const QDir v4l(QStringLiteral("/sys/class/video4linux"));
        for (const QString &name : v4l.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            const QString dir = v4l.filePath(name);
            // Skips each node whose sysfs index isn't 0, so a device with several nodes is listed
            // once.
            if (readAttr(dir + QStringLiteral("/index")) != "0")
                continue;
            // device -> the USB interface; its parent is the USB device.
            const QString intf = QFileInfo(dir + QStringLiteral("/device")).canonicalFilePath();
            const QString usb = QFileInfo(intf).path();
            const QByteArray vid = readAttr(usb + QStringLiteral("/idVendor"));
            // A node not backed by a USB device has no idVendor and is left out.
            if (vid.isEmpty())
                continue;
            VideoInput input;
            // Gives a path of the form usb#vid_VVVV&pid_PPPP&mi_NN#/dev/videoN, made from the hex
            // sysfs values and the node name.
            input.devicePath =
                "usb#vid_" + vid + "&pid_" + readAttr(usb + QStringLiteral("/idProduct")) + "&mi_" +
                readAttr(intf + QStringLiteral("/bInterfaceNumber")) + "#/dev/" + name.toLatin1();
            input.description = QString::fromUtf8(readAttr(usb + QStringLiteral("/product")));
            // bind later takes the node name from this /dev path and uses it to find the sysfs
            // entry again.
            input.cameraId = QStringLiteral("/dev/") + name;
            inputs->append(input);
        }
        return Ok;
    }
    int bind(const VideoInput &input, std::unique_ptr<BoundDevice> *device) override
    {
        const QString node = input.cameraId;
        // Resolves the node back to its USB interface the same way listInputs does; the
        // descriptors file sits one level up, on the USB device.
        const QString intf = QFileInfo(QStringLiteral("/sys/class/video4linux/") +
                                       QFileInfo(node).fileName() + QStringLiteral("/device"))
                                 .canonicalFilePath();
        QFile descriptors(QFileInfo(intf).path() + QStringLiteral("/descriptors"));
        if (!descriptors.open(QIODevice::ReadOnly))
            return ErrorNotFound;
        *device = std::make_unique<ProbeDevice>(node, extensionUnitId(descriptors.readAll()));
        return Ok;
    }
};

class NoAudio : public AudioSystem
{
public:
    // An empty list with success, so a speaker-volume lookup finds no endpoint.
    int listPlaybackEndpoints(QVector<AudioEndpoint> *endpoints, AudioStep *failedStep) override
    {
        endpoints->clear();
        *failedStep = AudioStep::None;
        return Ok;
    }
    int openVolume(const AudioEndpoint &, std::unique_ptr<EndpointVolume> *) override
    {
        return ErrorNotFound;
    }
};

class NoStorage : public StorageSystem
{
public:
    QVector<VolumeRoot> volumeRoots() override { return {}; }
    int openVolume(const VolumeRoot &, std::unique_ptr<OpenVolume> *) override
    {
        return ErrorNotFound;
    }
    QVector<DiskInterface> usbDisks() override { return {}; }
};

class NoNotifications : public DeviceNotifications
{
public:
    // Reports success but registers nothing, so no hot-plug notification ever arrives through this
    // backend.
    int registerWindow(QWidget *) override { return 0; }
};

} // namespace

// Holds the systems behind a pointer, so the header never needs the classes from the unnamed
// namespace.
struct ProbeBackend::Systems {
    ProbeVideo video;
    NoAudio audio;
    NoStorage storage;
    NoNotifications notifications;
};

ProbeBackend::ProbeBackend() : m_systems(std::make_unique<Systems>()) {}
ProbeBackend::~ProbeBackend() = default;
VideoSystem &ProbeBackend::video()
{
    return m_systems->video;
}
AudioSystem &ProbeBackend::audio()
{
    return m_systems->audio;
}
StorageSystem &ProbeBackend::storage()
{
    return m_systems->storage;
}
DeviceNotifications &ProbeBackend::notifications()
{
    return m_systems->notifications;
}
