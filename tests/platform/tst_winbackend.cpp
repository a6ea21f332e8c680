/*
 * Exercises the Windows backend both against the system it runs on and against fakes. A
 * reference-counting stub checks ComPtr ownership, and a fake filter records each property request
 * a WinBoundDevice sends. Hand-built WM_DEVICECHANGE payloads are sent to real windows through
 * SendMessageW, which is synchronous, so a signal spy can be read straight after each send. The
 * final test installs WinBackend as the process-wide backend for the main window and removes it
 * again once the window is gone.
 */
#include "fakefilter.h"
#include "platform/windows/comptr.h"
#include "platform/windows/winbackend.h"
#include "platform/windows/winbounddevice.h"
#include "platform/windows/winnotifications.h"
#include "ui/qwindowbase.h"

// clang-format off
#include <windows.h>
#include <dbt.h>
// clang-format on

#include <QSignalSpy>
#include <QWidget>
#include <QtTest>

#include <vector>

using namespace platform;
using namespace platform::windows;

namespace
{

// An object that counts its references, to see what a ComPtr releases.
class CountedObject : public IUnknown
{
public:
    // Starts at 1 for the reference the test holds. Release never deletes, so the stack object
    // outlives every holder and its count can still be read afterwards.
    ULONG refs = 1;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override
    {
        // Only IID_IUnknown is answered. Any other interface clears the output and leaves the
        // count unchanged, which the failed query in the ComPtr test depends on.
        if (iid != IID_IUnknown) {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        *out = this;
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
};

// A WM_DEVICECHANGE broadcast: header, then the interface name or volume.
std::vector<std::uint8_t> interfaceBroadcast(const QString &name)
{
    // Sized for the header plus the name and its terminating zero, and dbcc_size is set to the
    // whole buffer length.
    std::vector<std::uint8_t> buffer(sizeof(DEV_BROADCAST_DEVICEINTERFACE_W) +
                                     sizeof(wchar_t) * (name.size() + 1));
    auto *b = reinterpret_cast<DEV_BROADCAST_DEVICEINTERFACE_W *>(buffer.data());
    b->dbcc_size = DWORD(buffer.size());
    b->dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    name.toWCharArray(b->dbcc_name);
    b->dbcc_name[name.size()] = 0;
    return buffer;
}

std::vector<std::uint8_t> volumeBroadcast(WORD flags)
{
    std::vector<std::uint8_t> buffer(sizeof(DEV_BROADCAST_VOLUME));
    auto *b = reinterpret_cast<DEV_BROADCAST_VOLUME *>(buffer.data());
    b->dbcv_size = DWORD(buffer.size());
    b->dbcv_devicetype = DBT_DEVTYP_VOLUME;
    b->dbcv_unitmask = 1 << 4; // E:
    b->dbcv_flags = flags;
    return buffer;
}

} // namespace

// The native backend on the system it runs on (under Wine: no camera, no
// speaker, no USB disk), and the device-change messages sent to a window.
class TestWinBackend : public QObject
{
    Q_OBJECT

private slots:
    void comPtrReleasesOnEveryPath()
    {
        CountedObject object;
        {
            // The holder adopts the existing reference without calling AddRef: after the
            // successful query below the count is 2, not 3.
            ComPtr<IUnknown> owner(&object);
            ComPtr<IUnknown> other;
            QCOMPARE(owner.queryInterface(IID_IUnknown, &other), S_OK);
            QCOMPARE(object.refs, 2UL);
            ComPtr<IUnknown> missing;
            QCOMPARE(owner.queryInterface(IID_IDispatch, &missing), E_NOINTERFACE);
            QVERIFY(!missing);
            QCOMPARE(object.refs, 2UL);
            // Moving hands over the reference without touching the count and leaves the source
            // empty.
            ComPtr<IUnknown> moved(std::move(other));
            QVERIFY(!other);
            QCOMPARE(object.refs, 2UL);
            // Writing a new reference into a holder releases the old one.
            object.AddRef();
            *moved.put() = &object;
            // AddRef took the count to 3, and put() released the reference moved already held,
            // bringing it back to 2. Leaving the scope releases owner and moved to reach 0, while
            // other and missing hold nothing.
            QCOMPARE(object.refs, 2UL);
        }
        QCOMPARE(object.refs, 0UL);
    }

    // A bound filter sends the specified requests and, once destroyed, holds
    // no reference to anything it acquired.
    void boundDeviceRequestsAndReleases()
    {
        auto hex = [](const QByteArray &b) { return b.toHex(); };
        const QByteArray extensionSet = QByteArray::fromHex("a29e7641de0447e38b2bf4341aff003b");
        const QByteArray procAmpSet = QByteArray::fromHex("6033e1c6ac30d011a18c00a0c9118956");
        fake::Counts counts;
        {
            // The fake filter reports into counts. Counts records each request's property and data
            // bytes, and also holds the reply to hand back, the result to return and the
            // references still held.
            WinBoundDevice device{
                ComPtr<IBaseFilter>(static_cast<IBaseFilter *>(new fake::Filter(&counts)))};
            QCOMPARE(device.openTopology(), int(S_OK));
            quint32 nodes = 0;
            QCOMPARE(device.nodeCount(&nodes), int(S_OK));
            QCOMPARE(nodes, 3u);
            QUuid type;
            QCOMPARE(device.nodeType(2, &type), int(S_OK));
            QCOMPARE(type, devSpecificNodeType());
            NodeStep step = NodeStep::QueryControl;
            // Opening node 0 fails, and step names the stage that failed. Node 2 is the one whose
            // type matched the device-specific node type above.
            QCOMPARE(device.openNode(0, &step), int(E_NOINTERFACE));
            QCOMPARE(step, NodeStep::CreateInstance);
            QCOMPARE(device.openNode(2, &step), int(S_OK));
            QCOMPARE(device.openNode(2, &step), int(S_OK)); // the first control is released

            // A query: the frame written, then the reply read into a 60-byte buffer.
            Frame query{0xAA, 0xBB, 0x02, 0x82, 0xFF, 0x91};
            QCOMPARE(device.extensionSet(3, query), int(S_OK));
            counts.reply = QByteArray::fromHex("aabb038201") + QByteArray(55, '\x5a');
            Frame reply{};
            QCOMPARE(device.extensionGet(3, reply), int(S_OK));
            QCOMPARE(counts.requests.size(), 2);
            // The set and get properties share the unit's GUID bytes and differ only in their
            // second 32-bit word (02 versus 01). The node argument 3 shows up as 03000000.
            QCOMPARE(hex(counts.requests[0].property),
                     hex(extensionSet + QByteArray::fromHex("04000000020000100300000000000000")));
            QCOMPARE(hex(counts.requests[0].data),
                     hex(QByteArray::fromHex("aabb0282ff91") + QByteArray(54, '\0')));
            QCOMPARE(hex(counts.requests[1].property),
                     hex(extensionSet + QByteArray::fromHex("04000000010000100300000000000000")));
            QCOMPARE(counts.requests[1].data.size(), 60);
            // All 60 reply bytes, not just the first five, are copied into the frame.
            QCOMPARE(hex(QByteArray(reinterpret_cast<const char *>(reply.data()), 60)),
                     hex(counts.reply));

            // Power line: one 40-byte buffer is both property and data.
            QCOMPARE(device.openControl(), int(S_OK));
            // The reply's third 32-bit word after the set's GUID is 4, which powerLineGet returns
            // as the value.
            counts.reply = procAmpSet + QByteArray::fromHex("0d000000010000000400000002000000"
                                                            "0200000000000000");
            int value = 0;
            QCOMPARE(device.powerLineGet(&value), int(S_OK));
            QCOMPARE(value, 4);
            QCOMPARE(device.powerLineSet(2), int(S_OK));
            QCOMPARE(counts.requests.size(), 4);
            // Each power-line request passes one buffer as both property and data, so the two
            // recorded copies match byte for byte.
            for (int i : {2, 3})
                QCOMPARE(hex(counts.requests[i].data), hex(counts.requests[i].property));
            QCOMPARE(hex(counts.requests[2].property),
                     hex(procAmpSet + QByteArray::fromHex("0d00000001000000030000000200000002"
                                                          "00000000000000")));
            // The set request carries 02 in its second word and the written value 2 in its third.
            QCOMPARE(hex(counts.requests[3].property),
                     hex(procAmpSet + QByteArray::fromHex("0d00000002000000020000000200000002"
                                                          "00000000000000")));

            // Image properties, set under manual control.
            QCOMPARE(device.openProcAmp(), int(S_OK));
            PropertyRange range;
            QCOMPARE(device.procAmpRange(ProcAmp::Sharpness, &range), int(S_OK));
            QCOMPARE(range.maximum, 100);
            QCOMPARE(range.defaultValue, 50);
            QCOMPARE(device.procAmpSet(ProcAmp::Brightness, 70), int(S_OK));
            QCOMPARE(counts.procAmpValue, 70L);
            // The write carries the manual flag alongside the value 70.
            QCOMPARE(counts.procAmpFlags, long(VideoProcAmp_Flags_Manual));

            // A failing request passes the system's code on.
            counts.requestResult = HRESULT_FROM_WIN32(ERROR_GEN_FAILURE);
            // The fake's HRESULT comes back unchanged from both the extension path and the
            // power-line path.
            QCOMPARE(device.extensionSet(3, query), int(HRESULT_FROM_WIN32(ERROR_GEN_FAILURE)));
            QCOMPARE(device.powerLineSet(1), int(HRESULT_FROM_WIN32(ERROR_GEN_FAILURE)));
            QVERIFY(counts.references > 0);
        }
        // The fake holds references while the device lives; destroying the device must release
        // every one of them, leaving 0.
        QCOMPARE(counts.references, 0L);
    }

    // Every system question answers without failing, and finds nothing of the
    // camera. (Wine's C: cannot be opened for writing: "need manage
    // permission" in the main-window test below.)
    void enumerationFindsNothing()
    {
        WinBackend backend;
        QVector<VideoInput> inputs;
        // Steps start at a non-final value, so the test can see them reset to None on success.
        ListStep step = ListStep::CreateEnumerator;
        QCOMPARE(backend.video().listInputs(&inputs, &step), int(Ok));
        QCOMPARE(step, ListStep::None);
        QVERIFY(inputs.isEmpty());

        std::unique_ptr<BoundDevice> device;
        // Binding a camera path the system does not have answers ErrorGone and leaves the pointer
        // empty.
        QCOMPARE(backend.video().bind({"\\\\?\\usb#vid_2207&pid_0017#1", "camera", ""}, &device),
                 int(ErrorGone));
        QVERIFY(!device);

        QVector<AudioEndpoint> endpoints;
        AudioStep audioStep = AudioStep::Count;
        QCOMPARE(backend.audio().listPlaybackEndpoints(&endpoints, &audioStep), int(Ok));
        QCOMPARE(audioStep, AudioStep::None);
        // Whatever endpoints the system has, none may be tied to the camera's vendor ID.
        for (const AudioEndpoint &endpoint : qAsConst(endpoints))
            QVERIFY(!endpoint.connectedConnectorId.contains("vid_2207"));

        QVERIFY(backend.storage().usbDisks().isEmpty());
        const QVector<VolumeRoot> roots = backend.storage().volumeRoots();
        QVERIFY(!roots.isEmpty()); // the system drive at least
        for (const VolumeRoot &root : roots) {
            // Each root is a drive letter, a colon and a backslash; driveRoot is the same without
            // the backslash.
            QCOMPARE(root.root.size(), 3); // "C:\\"
            QCOMPARE(root.driveRoot, root.root.left(2));
        }
    }

    void deviceChangeMessages_data()
    {
        QTest::addColumn<int>("event");
        QTest::addColumn<QByteArray>("broadcast");
        QTest::addColumn<QString>("expected"); // "flag vid pid", or empty for nothing

        const QString camera = QStringLiteral("\\\\?\\USB#VID_2207&PID_0017&MI_00#7&1a2b&0&0000#"
                                              "{65e8773d-8f56-11d0-a3b9-00a0c9223196}\\global");
        auto bytes = [](const std::vector<std::uint8_t> &b) {
            return QByteArray(reinterpret_cast<const char *>(b.data()), int(b.size()));
        };
        // DBT_DEVNODES_CHANGED carries no payload, so lParam is 0 and the signal carries flag 2
        // with an empty vendor and product.
        QTest::newRow("nodes changed") << int(DBT_DEVNODES_CHANGED) << QByteArray() << "2  ";
        // The vendor and product come from the VID_ and PID_ fields of the interface name, which
        // are upper-case here.
        QTest::newRow("interface arrival")
            << int(DBT_DEVICEARRIVAL) << bytes(interfaceBroadcast(camera)) << "1 2207 0017";
        QTest::newRow("interface removal")
            << int(DBT_DEVICEREMOVECOMPLETE) << bytes(interfaceBroadcast(camera)) << "0 2207 0017";
        // A name without VID_ and PID_ fields, such as this storage interface or the HID name
        // below, produces no signal.
        QTest::newRow("mass storage interface")
            << int(DBT_DEVICEARRIVAL)
            << bytes(interfaceBroadcast(QStringLiteral(
                   "\\\\?\\USBSTOR#Disk&Ven_Cam&Prod_Drive&Rev_1.00#0123&0#{53f56307}")))
            << QString();
        QTest::newRow("name without fields")
            << int(DBT_DEVICEARRIVAL)
            << bytes(interfaceBroadcast(QStringLiteral("\\\\?\\HID_ABCDEFG"))) << QString();
        // Volume arrival and removal emit 11 and 10 with empty IDs. A volume flagged DBTF_MEDIA is
        // ignored, and so is a remove query.
        QTest::newRow("volume arrival")
            << int(DBT_DEVICEARRIVAL) << bytes(volumeBroadcast(0)) << "11  ";
        QTest::newRow("volume removal")
            << int(DBT_DEVICEREMOVECOMPLETE) << bytes(volumeBroadcast(0)) << "10  ";
        QTest::newRow("media volume")
            << int(DBT_DEVICEARRIVAL) << bytes(volumeBroadcast(DBTF_MEDIA)) << QString();
        QTest::newRow("query remove")
            << int(DBT_DEVICEQUERYREMOVE) << bytes(interfaceBroadcast(camera)) << QString();
    }

    void deviceChangeMessages()
    {
        QFETCH(int, event);
        QFETCH(QByteArray, broadcast);
        QFETCH(QString, expected);

        WinNotifications notifications;
        QWidget window;
        QWidget otherWindow;
        QCOMPARE(notifications.registerWindow(&window), 0);
        QSignalSpy spy(&notifications, &DeviceNotifications::deviceChanged);
        // A row with no payload sends a null lParam.
        const LPARAM lParam = broadcast.isEmpty() ? 0 : LPARAM(broadcast.data());

        // Only the registered window's messages count.
        SendMessageW(HWND(otherWindow.winId()), WM_DEVICECHANGE, WPARAM(event), lParam);
        QCOMPARE(spy.count(), 0);
        // The window procedure has already run when SendMessageW returns, so any signal has fired
        // before the spy is read.
        SendMessageW(HWND(window.winId()), WM_DEVICECHANGE, WPARAM(event), lParam);
        if (expected.isEmpty()) {
            QCOMPARE(spy.count(), 0);
            return;
        }
        QCOMPARE(spy.count(), 1);
        const QList<QVariant> args = spy.takeFirst();
        QCOMPARE(QStringLiteral("%1 %2 %3")
                     .arg(args[0].toInt())
                     .arg(args[1].toString(), args[2].toString()),
                 expected);
    }

    // The program's main window on the native backend: it registers, finds no
    // camera, and a message sent to it comes out as its hot-plug signal.
    void mainWindowOnTheNativeBackend()
    {
        platform::setBackend(std::make_unique<WinBackend>());
        {
            QWindowBase window;
            QSignalSpy spy(&window, &QWindowBase::usbDeviceUpOrDown);
            const auto broadcast = volumeBroadcast(0);
            SendMessageW(HWND(window.winId()), WM_DEVICECHANGE, DBT_DEVICEARRIVAL,
                         LPARAM(broadcast.data()));
            QCOMPARE(spy.count(), 1);
            // The same volume-arrival code 11 that WinNotifications emits comes out of the
            // window's own signal.
            QCOMPARE(spy.first().at(0).toInt(), 11);
        }
        // Clearing the global backend after the inner scope means the window was destroyed while
        // its backend still existed.
        platform::setBackend(nullptr);
    }
};

QTEST_MAIN(TestWinBackend)
#include "tst_winbackend.moc"
