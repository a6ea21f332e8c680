#pragma once

// Capture devices through V4L2 and uvcvideo: the listing (capture nodes mapped
// through sysfs to their USB device), the camera's extension unit
// (UVCIOC_CTRL_QUERY on the unit found in the USB descriptors), the
// processing-unit controls and the power-line frequency.

#include "platform/linux/deviceio.h"
#include "platform/linux/uvcdescriptors.h"
#include "platform/platform.h"

namespace platform::linuxos
{

// The request the camera's extension unit answers: one property of its
// property set, read and written as a whole frame.
struct ExtensionRequest {
    QUuid propertySet;
    quint8 propertyId = 0; // the unit's control selector
    quint16 size = 0;      // bytes per request
};
const ExtensionRequest &cameraRequest();

// The device path of a capture node, in the form the matching above the
// boundary reads: usb#vid_2207&pid_0017&mi_00#<serial>#/dev/video0.
QByteArray videoDevicePath(const QString &vendorId, const QString &productId, int interfaceNumber,
                           const QString &instance, const QString &node);

// The power-line frequency: the camera's own values 1 to 4 are the raw
// values of its processing unit's control, which uvcvideo offers as the V4L2
// menu index (0 disabled, 1 50 Hz, 2 60 Hz, 3 auto). The camera value is
// therefore passed through unchanged; a value the driver's menu does not
// offer is refused with EINVAL rather than sent as another one.
int powerLineFromV4l2(int v4l2Value);
int powerLineToV4l2(int cameraValue);

class V4l2Video : public VideoSystem
{
public:
    V4l2Video(DeviceIo &io, const SystemRoots &roots);
    int listInputs(QVector<VideoInput> *inputs, ListStep *failedStep) override;
    int bind(const VideoInput &input, std::unique_ptr<BoundDevice> *device) override;

private:
    DeviceIo &m_io;
    SystemRoots m_roots;
};

class V4l2Device : public BoundDevice
{
public:
    // Takes ownership of the open descriptor `fd`. `usbPath` is the sysfs
    // folder of the USB device, `interfaceNumber` the video-control interface.
    V4l2Device(DeviceIo &io, int fd, QString usbPath, int interfaceNumber);
    ~V4l2Device() override;

    int openTopology() override;
    int nodeCount(quint32 *count) override;
    int nodeType(quint32 node, QUuid *type) override;
    int openNode(quint32 node, NodeStep *failedStep) override;
    void closeNode() override;
    int extensionSet(quint32 nodeId, const Frame &frame) override;
    int extensionGet(quint32 nodeId, Frame &frame) override;

    int openProcAmp() override;
    int procAmpRange(ProcAmp property, PropertyRange *range) override;
    int procAmpGet(ProcAmp property, int *value) override;
    int procAmpSet(ProcAmp property, int value) override;

    int openControl() override;
    int powerLineGet(int *value) override;
    int powerLineSet(int value) override;

private:
    int query(int unit, quint8 selector, quint8 request, quint16 size, quint8 *data,
              const char *what);
    int extensionRequest(quint8 request, quint8 *data);
    int getControl(quint32 id, int *value);
    int failed(const char *what);

    DeviceIo &m_io;
    int m_fd = -1;
    QString m_usbPath;
    int m_interfaceNumber = -1;
    QVector<ExtensionUnit> m_units;
    bool m_topologyRead = false;
    int m_openNode = -1;
};

} // namespace platform::linuxos
