// Capture devices on Linux: the listing from sysfs and V4L2, the extension
// unit driven by the device code above the boundary, image and power-line
// controls, on a fixture tree and a fake device.
#include "device/machinetable.h"
#include "device/uvcextension.h"
#include "device/uvcframe.h"
#include "platform/linux/linuxbackend.h"
#include "platform/linux/v4l2video.h"
#include "tests/platform/linuxfixture.h"
#include "tests/support/logcapture.h"

#include <QTest>

#include <cerrno>
#include <linux/usb/video.h>
#include <linux/videodev2.h>

using namespace platform;
using namespace platform::linuxos;

namespace
{

// Capture plus streaming marks a picture node. Nodes given only V4L2_CAP_META_CAPTURE stand for
// metadata nodes that the listing must skip.
constexpr quint32 kCapture = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;

// The camera (capture and metadata nodes), a built-in camera off USB, a
// camera of another vendor without a product string, and a node this user
// may not open.
struct Machine {
    FixtureTree tree;
    // Points into the FakeDeviceIo that backend owns. It stays valid only while that backend
    // lives, including after Installed moves the backend into the process-wide slot.
    FakeDeviceIo *io = nullptr;
    std::unique_ptr<LinuxBackend> backend;

    explicit Machine(const QByteArray &descriptors = cameraDescriptors())
    {
        auto fake = std::make_unique<FakeDeviceIo>();
        io = fake.get();
        // The camera's interface 0 carries the given descriptors; both video0 and its metadata
        // node video1 sit beneath it.
        const QString camera =
            tree.usbDevice(QStringLiteral("1-1"), QStringLiteral("2207"), QStringLiteral("0017"),
                           QStringLiteral("EMU0001"), QStringLiteral("Emulated Conference Camera"),
                           0, descriptors);
        tree.videoNode(QStringLiteral("video0"), camera);
        tree.videoNode(QStringLiteral("video1"), camera, 1);
        tree.folder(QStringLiteral("sys/devices/platform/vivid"));
        // A node under a platform device, so its listing carries no vid_ or pid_ and its
        // description comes from the card name.
        tree.videoNode(QStringLiteral("video2"), QStringLiteral("sys/devices/platform/vivid"));
        // This device has no serial and no product, so the listing falls back to the port 1-2 and
        // to the card name.
        const QString other = tree.usbDevice(QStringLiteral("1-2"), QStringLiteral("046d"),
                                             QStringLiteral("0825"), QString(), QString(), 2);
        // video10 is created before video3, so the expected order video3, video10 shows sorting by
        // node number rather than by text or by creation order.
        tree.videoNode(QStringLiteral("video10"), other, 0, "Webcam C270");
        tree.videoNode(QStringLiteral("video3"), other, 0, "Webcam C270");
        // Its sysfs index 1 marks this node as metadata, even though opening it fails with EACCES.
        tree.videoNode(QStringLiteral("video4"), other, 1, "Webcam C270");
        const QString dev = tree.path(QStringLiteral("dev/"));
        // Keys are full paths under the fixture's dev folder, as open receives them. Each value
        // holds the capabilities, the card name and the errno of open.
        io->nodes[dev + "video0"] = {kCapture, "UVC Camera", 0};
        io->nodes[dev + "video1"] = {V4L2_CAP_META_CAPTURE, "UVC Camera", 0};
        io->nodes[dev + "video2"] = {kCapture, "Integrated", 0};
        io->nodes[dev + "video10"] = {kCapture, "Webcam C270", 0};
        io->nodes[dev + "video3"] = {kCapture, "Webcam C270", EACCES};
        io->nodes[dev + "video4"] = {V4L2_CAP_META_CAPTURE, "Webcam C270", EACCES};
        // Answers any written frame with a reply built from its byte 3 and the serial. The
        // serial's length includes the terminating NUL that QByteArray keeps after its data.
        io->firmware = [](const Frame &written) {
            const QByteArray serial("EMU0001");
            return uvcframe::writeFrame(written[3],
                                        reinterpret_cast<const unsigned char *>(serial.data()),
                                        serial.size() + 1);
        };
        backend = std::make_unique<LinuxBackend>(tree.roots(), std::move(fake));
    }
};

// Installs a machine's backend as the process-wide one while it lives.
struct Installed {
    explicit Installed(Machine &m)
    {
        // Releasing moves the backend out of the Machine, so the test must then reach it through
        // platform::backend(). The destructor clears the slot, which destroys the backend and its
        // fake.
        platform::setBackend(std::unique_ptr<Backend>(m.backend.release()));
    }
    ~Installed() { platform::setBackend(nullptr); }
};

} // namespace

class TstLinuxVideo : public QObject
{
    Q_OBJECT
private slots:
    // Sets the global currentVid to the camera's vendor 2207 before every test function.
    void init() { currentVid = QStringLiteral("2207"); }

    void listing()
    {
        Machine m;
        LogCapture log;
        QVector<VideoInput> inputs;
        // The step starts at a value other than None, so the check below proves that listInputs
        // wrote it.
        ListStep step = ListStep::CreateEnumerator;
        QCOMPARE(m.backend->video().listInputs(&inputs, &step), int(Ok));
        QCOMPARE(step, ListStep::None);
        const QString dev = m.tree.path(QStringLiteral("dev/"));
        QStringList ids, names;
        for (const VideoInput &input : inputs) {
            // Strips the fixture's dev prefix, leaving names such as video0.
            ids << input.cameraId.mid(dev.size());
            names << input.description;
        }
        // Capture nodes only, in node-number order; metadata nodes are
        // skipped, also when only sysfs can tell (video4 is refused).
        QCOMPARE(ids, QStringList({"video0", "video2", "video3", "video10"}));
        QCOMPARE(names, QStringList({"Emulated Conference Camera", "Integrated", "Webcam C270",
                                     "Webcam C270"}));
        // The path has the form usb#vid_&pid_&mi_<interface>#<serial>#<node>. The second device
        // has no serial, so it puts its port 1-2 there.
        QCOMPARE(inputs[0].devicePath,
                 ("usb#vid_2207&pid_0017&mi_00#EMU0001#" + dev + "video0").toLocal8Bit());
        QCOMPARE(inputs[3].devicePath,
                 ("usb#vid_046d&pid_0825&mi_02#1-2#" + dev + "video10").toLocal8Bit());
        QVERIFY(!inputs[1].devicePath.contains("vid_"));
        // Gives 0 for the camera's vendor and product, and -1 for the other vendor's.
        QCOMPARE(UvcExtension::getMatchMachineByPidVid(inputs[0].devicePath.constData()), 0);
        QCOMPARE(UvcExtension::getMatchMachineByPidVid(inputs[3].devicePath.constData()), -1);
        // The refused node is named with the system's reason.
        QVERIFY(log.texts().join('\n').contains("video3 : " +
                                                QString::fromLocal8Bit(strerror(EACCES))));
        // Every node opened while listing, refused ones included, must have been closed again.
        QCOMPARE(m.io->openFds(), 0);
    }

    void extensionUnitRoundTrip()
    {
        Machine m;
        FakeDeviceIo *io = m.io;
        Installed installed(m);
        LogCapture log;
        unsigned char buffer[60] = {};
        // Asks for 55 bytes into a 60-byte buffer.
        const int copied = UvcExtension::getUvcExtendData(uvcframe::SerialNumber, buffer, 55);
        QVERIFY(copied > 0);
        QCOMPARE(uvcframe::replyText(buffer, copied), QStringLiteral("EMU0001"));
        // The unit found in the descriptors, the camera's selector, whole frames.
        QCOMPARE(io->xuCalls.size(), 3);
        // A length query with a 2-byte answer comes first, then one whole 60-byte frame is written
        // and one is read; 60 is FakeDeviceIo's default xuLength.
        const int queries[] = {UVC_GET_LEN, UVC_SET_CUR, UVC_GET_CUR};
        const int sizes[] = {2, 60, 60};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(io->xuCalls[i].unit, 4);
            QCOMPARE(io->xuCalls[i].selector, 4);
            QCOMPARE(io->xuCalls[i].query, queries[i]);
            QCOMPARE(io->xuCalls[i].size, sizes[i]);
        }
        // The log shows the unit's GUID in descriptor byte order next to its braced form; the two
        // differ only in the byte order of the first three fields.
        QVERIFY(log.texts().contains(
            "extension unit 4 GUID a2 9e 76 41 de 04 47 e3 8b 2b f4 34 1a ff 00 3b "
            "{41769ea2-04de-e347-8b2b-f4341aff003b}"));
        QCOMPARE(io->openFds(), 0);

        const unsigned char mirror = 1;
        QCOMPARE(UvcExtension::setUvcExtendData(uvcframe::Mirror, &mirror, 1), 0);
        // A set must end with a SET_CUR query as its last extension-unit call.
        QCOMPARE(io->xuCalls.last().query, int(UVC_SET_CUR));
    }

    void extensionUnitFailures_data()
    {
        QTest::addColumn<QByteArray>("descriptors");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("xuError");
        QTest::addColumn<int>("openError");
        QTest::addColumn<QString>("logged");
        QByteArray otherGuid = cameraDescriptors();
        // Changing the first GUID byte from a2 to a3 leaves the descriptors well formed, but no
        // unit in them matches the camera's GUID.
        const int at = otherGuid.indexOf(QByteArray::fromHex("a29e7641"));
        QVERIFY(at > 0);
        otherGuid[at] = char(0xa3);
        QTest::newRow("no unit with the camera's GUID")
            << otherGuid << 60 << 0 << 0 << "findExtendNodeId fail";
        // A reported length of 59 differs from the 60-byte frames used in the normal case, so the
        // query must stop there.
        QTest::newRow("control of another length")
            << cameraDescriptors() << 59 << 0 << 0 << "unKnown->QueryInterface fail,hr:";
        QTest::newRow("query refused")
            << cameraDescriptors() << 60 << EPIPE << 0
            << "UVC GET_LEN failed: " + QString::fromLocal8Bit(strerror(EPIPE));
        QTest::newRow("node not accessible")
            << cameraDescriptors() << 60 << 0 << EACCES << "pIMoniker->BindToObject error,hr:";
    }

    void extensionUnitFailures()
    {
        QFETCH(QByteArray, descriptors);
        QFETCH(int, length);
        QFETCH(int, xuError);
        QFETCH(int, openError);
        QFETCH(QString, logged);
        Machine m(descriptors);
        FakeDeviceIo *io = m.io;
        io->xuLength = quint16(length);
        io->xuError = xuError;
        // The node is listed, then refused when it is bound.
        const QString node = m.tree.path(QStringLiteral("dev/video0"));
        Installed installed(m);
        // Lists the inputs while the node still opens, then makes open fail. bind must return an
        // error and leave device empty, and the query below then fails on the same node.
        if (openError) {
            QVector<VideoInput> inputs;
            ListStep step;
            platform::backend().video().listInputs(&inputs, &step);
            io->nodes[node].openError = openError;
            std::unique_ptr<BoundDevice> device;
            QVERIFY(platform::backend().video().bind(inputs[0], &device) != Ok);
            QVERIFY(!device);
        }
        LogCapture log;
        unsigned char buffer[60] = {};
        QCOMPARE(UvcExtension::getUvcExtendData(uvcframe::SerialNumber, buffer, 55), -1);
        const QString all = log.texts().join('\n');
        QVERIFY2(all.contains(logged), qPrintable(all));
        // Whatever the failure, no frame may be written to the camera.
        for (const FakeDeviceIo::XuCall &call : io->xuCalls)
            QVERIFY(call.query != UVC_SET_CUR);
        QCOMPARE(io->openFds(), 0);
    }

    void imageAndPowerLine()
    {
        Machine m;
        FakeDeviceIo *io = m.io;
        // The fields are minimum, maximum, step, default and current value. Brightness spans
        // -64..64, with default 0 and current value 10.
        io->controls[V4L2_CID_BRIGHTNESS] = {-64, 64, 1, 0, 10};
        io->controls[V4L2_CID_POWER_LINE_FREQUENCY] = {0, 2, 1, 1, 1};
        // The driver offers menu indices 0, 1 and 2; the value 4 used below is not among them.
        io->menuItems = {0, 1, 2};
        QVector<VideoInput> inputs;
        ListStep step;
        QCOMPARE(m.backend->video().listInputs(&inputs, &step), int(Ok));
        std::unique_ptr<BoundDevice> device;
        QCOMPARE(m.backend->video().bind(inputs[0], &device), int(Ok));

        // The image controls are opened before any range, get or set on them, as openControl is
        // below before the power-line calls.
        QCOMPARE(device->openProcAmp(), int(Ok));
        PropertyRange range;
        QCOMPARE(device->procAmpRange(ProcAmp::Brightness, &range), int(Ok));
        QCOMPARE(range.minimum, -64);
        QCOMPARE(range.maximum, 64);
        QCOMPARE(range.defaultValue, 0);
        int value = 0;
        QCOMPARE(device->procAmpGet(ProcAmp::Brightness, &value), int(Ok));
        QCOMPARE(value, 10);
        QCOMPARE(device->procAmpSet(ProcAmp::Brightness, -3), int(Ok));
        QCOMPARE(io->controls[V4L2_CID_BRIGHTNESS].value, -3);
        // A control the driver lacks fails with the system's code.
        QCOMPARE(device->procAmpRange(ProcAmp::Sharpness, &range), -EINVAL);

        QCOMPARE(device->openControl(), int(Ok));
        QCOMPARE(device->powerLineGet(&value), int(Ok));
        QCOMPARE(value, 1);
        QCOMPARE(device->powerLineSet(2), int(Ok));
        QCOMPARE(io->controls[V4L2_CID_POWER_LINE_FREQUENCY].value, 2);
        // A value the driver's menu lacks is refused, not sent as another.
        io->controlWrites.clear();
        QCOMPARE(device->powerLineSet(4), -EINVAL);
        QVERIFY(io->controlWrites.isEmpty());

        // Destroying the bound device must close its node, leaving no descriptor open.
        device.reset();
        QCOMPARE(io->openFds(), 0);
    }
};

QTEST_GUILESS_MAIN(TstLinuxVideo)
#include "tst_linuxvideo.moc"
