/*
 * Lists the system's V4L2 capture nodes as video inputs and binds one to a V4l2Device that talks
 * to the camera through that node. Listing reads the video4linux class folder and opens each node
 * to ask for its capabilities; binding requires a USB ancestor in sysfs. On first use, the bound
 * device reads the UVC extension units from the USB device's descriptors. It opens one as a node
 * whose control length must match the camera's frame size and exchanges frames with GET_CUR and
 * SET_CUR. Picture properties and the power-line setting go through standard V4L2 controls on the
 * same descriptor.
 */
#include "platform/linux/v4l2video.h"

#include "platform/linux/sysfs.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/usb/video.h>
#include <linux/uvcvideo.h>
#include <linux/videodev2.h>

namespace platform::linuxos
{

namespace
{

// Manual control, in the flags a property range reports.
constexpr int kFlagManual = 2;

// Maps each picture property to its V4L2 control id.
quint32 controlId(ProcAmp property)
{
    switch (property) {
    case ProcAmp::Brightness:
        return V4L2_CID_BRIGHTNESS;
    case ProcAmp::Contrast:
        return V4L2_CID_CONTRAST;
    case ProcAmp::Saturation:
        return V4L2_CID_SATURATION;
    case ProcAmp::Sharpness:
        return V4L2_CID_SHARPNESS;
    }
    // Reached only for a value outside the enumerators.
    return 0;
}

int nodeNumber(const QString &name)
{
    // Skips the five letters of "video", so "video12" gives 12 and nodes sort by number rather
    // than as text (video2 before video10).
    return name.mid(5).toInt();
}

QString hexBytes(const QByteArray &bytes)
{
    // Bytes 0x0a 0x1b read "0a 1b".
    return QString::fromLatin1(bytes.toHex(' '));
}

} // namespace

const ExtensionRequest &cameraRequest()
{
    // The camera's extension control: its property-set GUID, property id 4 and a length of one
    // Frame. openNode() checks that a unit reports this length, and extensionRequest() sends only
    // to units with this GUID.
    static const ExtensionRequest request{
        QUuid(0x41769EA2, 0x04DE, 0xE347, 0x8B, 0x2B, 0xF4, 0x34, 0x1A, 0xFF, 0x00, 0x3B), 4,
        quint16(sizeof(Frame))};
    return request;
}

QByteArray videoDevicePath(const QString &vendorId, const QString &productId, int interfaceNumber,
                           const QString &instance, const QString &node)
{
    // Vendor "1234", product "5678", interface 0, instance "ABC" and node "/dev/video0" give
    // "usb#vid_1234&pid_5678&mi_00#ABC#/dev/video0"; without an interface number the "&mi_" part
    // is left out.
    QString path = QStringLiteral("usb#vid_%1&pid_%2").arg(vendorId, productId);
    if (interfaceNumber >= 0)
        path += QStringLiteral("&mi_%1").arg(interfaceNumber, 2, 10, QLatin1Char('0'));
    path += QLatin1Char('#') + instance + QLatin1Char('#') + node;
    return path.toLocal8Bit();
}

int powerLineFromV4l2(int v4l2Value)
{
    // The camera's values equal the V4L2 menu indices, so both directions return the value
    // unchanged.
    return v4l2Value;
}

int powerLineToV4l2(int cameraValue)
{
    return cameraValue;
}

// ---------------------------------------------------------------- listing

V4l2Video::V4l2Video(DeviceIo &io, const SystemRoots &roots) : m_io(io), m_roots(roots) {}

int V4l2Video::listInputs(QVector<VideoInput> *inputs, ListStep *failedStep)
{
    // No step sets it otherwise below; failures of single nodes only skip that node.
    if (failedStep)
        *failedStep = ListStep::None;
    if (!inputs)
        return ErrorPointer;
    // Cleared first, so the list holds only this scan's inputs even when it ends empty.
    inputs->clear();
    const QString classDir = m_roots.sys + QStringLiteral("/class/video4linux");
    QStringList names = QDir(classDir).entryList({QStringLiteral("video*")},
                                                 QDir::Dirs | QDir::System | QDir::NoDotAndDotDot);
    // Drops names such as "video0x" that match the "video*" filter but are not "video" followed by
    // digits.
    names.erase(std::remove_if(names.begin(), names.end(),
                               [](const QString &n) {
                                   static const QRegularExpression number(
                                       QStringLiteral("^video[0-9]+$"));
                                   return !number.match(n).hasMatch();
                               }),
                names.end());
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return nodeNumber(a) < nodeNumber(b); });

    for (const QString &name : qAsConst(names)) {
        const QString node = m_roots.dev + QLatin1Char('/') + name;
        const QString sysNode = classDir + QLatin1Char('/') + name;
        QString card;
        // Non-blocking, so opening a busy node does not wait.
        const int fd = m_io.open(node, O_RDWR | O_NONBLOCK);
        if (fd < 0) {
            // A node this user may not open is still listed when sysfs shows
            // it is its device's first (the capture node of a UVC camera), so
            // the camera is found and binding it reports the refusal.
            const int error = errno;
            qWarning().noquote() << "cannot open" << node << ":" << errnoText(error);
            // Only the node with index 0 is kept, and its name comes from sysfs because the driver
            // cannot be asked.
            if (readAttribute(sysNode, QStringLiteral("index")) != QLatin1String("0"))
                continue;
            card = readAttribute(sysNode, QStringLiteral("name"));
        } else {
            v4l2_capability cap{};
            const int rc = m_io.ioctl(fd, VIDIOC_QUERYCAP, &cap);
            // errno is read before close(), which may overwrite it.
            const int error = errno;
            m_io.close(fd);
            if (rc < 0) {
                qWarning().noquote() << "VIDIOC_QUERYCAP" << node << ":" << errnoText(error);
                continue;
            }
            // With V4L2_CAP_DEVICE_CAPS set, device_caps describes this node alone, while
            // capabilities covers the whole device.
            const quint32 caps =
                (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
            // Metadata and output nodes of the same camera carry no picture.
            if (!(caps & V4L2_CAP_VIDEO_CAPTURE))
                continue;
            const char *text = reinterpret_cast<const char *>(cap.card);
            // The card field need not end in a NUL when full, so its length is bounded by the
            // field size.
            card = QString::fromUtf8(text, int(strnlen(text, sizeof cap.card)));
        }

        const QString sysDevice = sysNode + QStringLiteral("/device");
        VideoInput input;
        input.cameraId = node;
        const std::optional<UsbDevice> usb = usbDeviceOf(sysDevice);
        if (usb) {
            // Without a serial, the USB device's sysfs folder name stands as the instance, for
            // example "1-2".
            const QString instance =
                usb->serial.isEmpty() ? QFileInfo(usb->sysPath).fileName() : usb->serial;
            input.devicePath = videoDevicePath(usb->vendorId, usb->productId,
                                               usbInterfaceOf(sysDevice), instance, node);
            // The USB product string is preferred over the driver's card name.
            input.description = usb->product.isEmpty() ? card : usb->product;
        } else {
            // A node without a USB ancestor is still listed, as "v4l2#<card>#<node>", but bind()
            // refuses it.
            input.devicePath =
                (QStringLiteral("v4l2#") + card + QLatin1Char('#') + node).toLocal8Bit();
            input.description = card;
        }
        inputs->append(input);
    }
    return Ok;
}

int V4l2Video::bind(const VideoInput &input, std::unique_ptr<BoundDevice> *device)
{
    if (!device)
        return ErrorPointer;
    // Reset first, so every failure below leaves no device.
    device->reset();
    const QString name = QFileInfo(input.cameraId).fileName();
    const QString sysDevice =
        m_roots.sys + QStringLiteral("/class/video4linux/") + name + QStringLiteral("/device");
    const std::optional<UsbDevice> usb = usbDeviceOf(sysDevice);
    // Without a USB ancestor there are no descriptors to read extension units from.
    if (!usb)
        return ErrorGone;
    const int fd = m_io.open(m_roots.dev + QLatin1Char('/') + name, O_RDWR | O_NONBLOCK);
    if (fd < 0) {
        const int error = errno;
        qWarning().noquote() << "cannot open" << input.cameraId << ":" << errnoText(error);
        // The negative errno code, -13 for EACCES.
        return errnoCode(error);
    }
    *device = std::make_unique<V4l2Device>(m_io, fd, usb->sysPath, usbInterfaceOf(sysDevice));
    // The V4l2Device now owns the descriptor and closes it when destroyed.
    return Ok;
}

// ---------------------------------------------------------------- bound device

V4l2Device::V4l2Device(DeviceIo &io, int fd, QString usbPath, int interfaceNumber)
    : m_io(io), m_fd(fd), m_usbPath(std::move(usbPath)), m_interfaceNumber(interfaceNumber)
{
}

V4l2Device::~V4l2Device()
{
    // The descriptor taken over from bind() is closed here.
    if (m_fd >= 0)
        m_io.close(m_fd);
}

int V4l2Device::failed(const char *what)
{
    // errno is saved before logging, which may change it.
    const int error = errno;
    qWarning().noquote() << what << "failed:" << errnoText(error);
    return errnoCode(error);
}

int V4l2Device::openTopology()
{
    // Read once per bound device; a failed read is not marked, so the next call tries again.
    if (m_topologyRead)
        return Ok;
    QFile file(m_usbPath + QStringLiteral("/descriptors"));
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning().noquote() << "cannot read" << file.fileName() << ":" << file.errorString();
        return ErrorAccess;
    }
    const DescriptorScan scan = scanExtensionUnits(file.readAll());
    if (!scan.problem.isEmpty())
        qWarning().noquote() << "USB descriptors:" << scan.problem;
    m_units.clear();
    QStringList found;
    for (const ExtensionUnit &unit : scan.units) {
        // With a known interface number, only that video-control interface's units are kept; -1
        // keeps all.
        if (m_interfaceNumber >= 0 && unit.interfaceNumber != m_interfaceNumber)
            continue;
        found << QStringLiteral("extension unit %1 GUID %2 %3")
                     .arg(unit.unitId)
                     .arg(hexBytes(unit.guidBytes), unit.guid.toString());
        m_units.append(unit);
    }
    // Every exchange binds the device anew: the units are logged when a
    // device shows them first, not on every exchange.
    static QMutex mutex;
    // The map is shared by every V4l2Device and keyed by USB path, so the mutex guards it.
    static QHash<QString, QStringList> logged;
    const QMutexLocker locker(&mutex);
    // Logs only when the list for this USB path differs from the one logged last, including an
    // empty list.
    if (logged.value(m_usbPath) != found) {
        logged.insert(m_usbPath, found);
        for (const QString &line : qAsConst(found))
            qInfo().noquote() << line;
        if (found.isEmpty())
            qInfo().noquote() << "no extension unit in" << m_usbPath;
    }
    // Set only after m_units is filled.
    m_topologyRead = true;
    return Ok;
}

int V4l2Device::nodeCount(quint32 *count)
{
    if (!count)
        return ErrorPointer;
    // Reads the descriptors if needed; the count is 0 whenever the read fails.
    const int rc = openTopology();
    *count = rc == Ok ? quint32(m_units.size()) : 0;
    return rc;
}

int V4l2Device::nodeType(quint32 node, QUuid *type)
{
    if (!type)
        return ErrorPointer;
    // m_units is filled only by openTopology(), so before it runs every node is not found.
    if (node >= quint32(m_units.size()))
        return ErrorNotFound;
    // The camera's unit is the device-specific node; other units are known by
    // their own GUID.
    const QUuid &guid = m_units[int(node)].guid;
    *type = guid == cameraRequest().propertySet ? devSpecificNodeType() : guid;
    // Node indices are positions in m_units.
    return Ok;
}

int V4l2Device::query(int unit, quint8 selector, quint8 request, quint16 size, quint8 *data,
                      const char *what)
{
    // Zeroed so the unused fields of the query are 0.
    uvc_xu_control_query q{};
    q.unit = quint8(unit);
    q.selector = selector;
    q.query = request;
    q.size = size;
    q.data = data;
    // data must hold at least size bytes; the driver reads or writes them.
    if (m_io.ioctl(m_fd, UVCIOC_CTRL_QUERY, &q) < 0)
        return failed(what);
    return Ok;
}

int V4l2Device::openNode(quint32 node, NodeStep *failedStep)
{
    // The step names how far the open got: CreateInstance for a bad index, QueryControl from then
    // on.
    if (failedStep)
        *failedStep = NodeStep::CreateInstance;
    if (node >= quint32(m_units.size()))
        return ErrorNotFound;
    if (failedStep)
        *failedStep = NodeStep::QueryControl;
    const ExtensionRequest &request = cameraRequest();
    quint8 length[2] = {0, 0};
    // GET_LEN answers with the control's length in two bytes.
    const int rc = query(m_units[int(node)].unitId, request.propertyId, UVC_GET_LEN, sizeof length,
                         length, "UVC GET_LEN");
    if (rc != Ok)
        return rc;
    // The length is little-endian: bytes {0x40, 0x00} give 64.
    const int size = length[0] | length[1] << 8;
    // A different length means this unit's control is not the camera's frame, so the node is
    // refused.
    if (size != request.size) {
        qWarning() << "extension unit" << m_units[int(node)].unitId << "control length" << size
                   << "instead of" << request.size;
        return ErrorFail;
    }
    // extensionRequest() addresses the unit of this node from now on.
    m_openNode = int(node);
    return Ok;
}

void V4l2Device::closeNode()
{
    // Afterwards extensionRequest() refuses with ErrorPointer until a node is opened again.
    m_openNode = -1;
}

int V4l2Device::extensionRequest(quint8 uvcRequest, quint8 *data)
{
    // The request goes to the unit of the open node, and only when that unit
    // carries the camera's property set; the node number callers pass is the
    // simulator's addressing.
    if (m_openNode < 0)
        return ErrorPointer;
    const ExtensionUnit &unit = m_units[m_openNode];
    const ExtensionRequest &request = cameraRequest();
    // An open node whose unit has another GUID gets no request.
    if (unit.guid != request.propertySet)
        return ErrorNotFound;
    return query(unit.unitId, request.propertyId, uvcRequest, request.size, data,
                 uvcRequest == UVC_SET_CUR ? "UVC SET_CUR" : "UVC GET_CUR");
}

int V4l2Device::extensionSet(quint32, const Frame &frame)
{
    // query() takes a writable buffer, so a copy of the const frame is passed.
    Frame copy = frame;
    return extensionRequest(UVC_SET_CUR, copy.data());
}

int V4l2Device::extensionGet(quint32, Frame &frame)
{
    // GET_CUR writes the control's current bytes into the frame.
    return extensionRequest(UVC_GET_CUR, frame.data());
}

int V4l2Device::openProcAmp()
{
    // The controls need no further setup; the open descriptor is enough.
    return m_fd >= 0 ? Ok : ErrorGone;
}

int V4l2Device::procAmpRange(ProcAmp property, PropertyRange *range)
{
    if (!range)
        return ErrorPointer;
    v4l2_queryctrl q{};
    q.id = controlId(property);
    if (m_io.ioctl(m_fd, VIDIOC_QUERYCTRL, &q) < 0)
        return failed("VIDIOC_QUERYCTRL");
    // A control the driver disables counts as missing.
    if (q.flags & V4L2_CTRL_FLAG_DISABLED)
        return ErrorNotFound;
    range->minimum = q.minimum;
    range->maximum = q.maximum;
    range->step = q.step;
    range->defaultValue = q.default_value;
    // Every range is reported as manual control.
    range->flags = kFlagManual;
    return Ok;
}

int V4l2Device::getControl(quint32 id, int *value)
{
    if (!value)
        return ErrorPointer;
    v4l2_control c{};
    c.id = id;
    // The control's value is returned through value only when the ioctl succeeds.
    if (m_io.ioctl(m_fd, VIDIOC_G_CTRL, &c) < 0)
        return failed("VIDIOC_G_CTRL");
    *value = c.value;
    return Ok;
}

int V4l2Device::procAmpGet(ProcAmp property, int *value)
{
    // An unknown property gives id 0, and the ioctl decides.
    return getControl(controlId(property), value);
}

int V4l2Device::procAmpSet(ProcAmp property, int value)
{
    v4l2_control c{};
    c.id = controlId(property);
    c.value = value;
    if (m_io.ioctl(m_fd, VIDIOC_S_CTRL, &c) < 0)
        return failed("VIDIOC_S_CTRL");
    return Ok;
}

int V4l2Device::openControl()
{
    v4l2_queryctrl q{};
    q.id = V4L2_CID_POWER_LINE_FREQUENCY;
    if (m_io.ioctl(m_fd, VIDIOC_QUERYCTRL, &q) < 0)
        return failed("VIDIOC_QUERYCTRL power line frequency");
    if (q.flags & V4L2_CTRL_FLAG_DISABLED)
        return ErrorNotFound;
    return Ok;
}

int V4l2Device::powerLineGet(int *value)
{
    const int rc = getControl(V4L2_CID_POWER_LINE_FREQUENCY, value);
    // Converted only on success; on failure value is left as the ioctl left it.
    if (rc == Ok)
        *value = powerLineFromV4l2(*value);
    return rc;
}

int V4l2Device::powerLineSet(int value)
{
    v4l2_querymenu item{};
    item.id = V4L2_CID_POWER_LINE_FREQUENCY;
    item.index = quint32(powerLineToV4l2(value));
    // The driver's menu must offer the index before it is set; a negative value is rejected before
    // any ioctl, since the check short-circuits.
    if (value < 0 || m_io.ioctl(m_fd, VIDIOC_QUERYMENU, &item) < 0) {
        qWarning() << "power-line value" << value << "is not offered by the driver";
        // Both cases report -EINVAL, whatever errno the menu query left.
        return errnoCode(EINVAL);
    }
    v4l2_control c{};
    c.id = V4L2_CID_POWER_LINE_FREQUENCY;
    // The same mapping as the menu check, so the value set is the index just confirmed.
    c.value = powerLineToV4l2(value);
    if (m_io.ioctl(m_fd, VIDIOC_S_CTRL, &c) < 0)
        return failed("VIDIOC_S_CTRL power line frequency");
    return Ok;
}

} // namespace platform::linuxos
