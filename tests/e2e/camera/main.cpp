// The emulated camera, run on the gadget side of a Linux USB stack. It binds
// the camera's configfs gadgets (created by gadget.sh) to the usbip-vudc UDC,
// plugs them into vhci_hcd of the same kernel, and answers the host's class
// requests: the vendor extension unit through CameraFirmware, the processing
// unit's controls itself. On the upgrade and export commands it turns into
// its mass-storage drive; it installs a package found there and comes back
// as the camera.
//
// usage: e2e_camera WORK_DIR DRIVE_IMAGE
//   WORK_DIR     scratch folder: the drive's backing file, the control FIFO
//                "control" (lines "unplug", "plug"), copies read off the drive
//   DRIVE_IMAGE  an empty disk image with one FAT partition at 1 MiB

#include "camerafirmware.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSocketNotifier>
#include <QTimer>

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/usb/ch9.h>
#include <linux/usb/g_uvc.h>
#include <linux/usb/video.h>
#include <linux/videodev2.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// configfs root under which the cam and drive gadgets live.
const QString kGadgets = QStringLiteral("/sys/kernel/config/usb_gadget");
// Name of the UDC that a gadget binds to by writing it into its UDC file.
const QString kUdc = QStringLiteral("usbip-vudc.0");
const QString kVudc = QStringLiteral("/sys/devices/platform/usbip-vudc.0");
const QString kVhci = QStringLiteral("/sys/devices/platform/vhci_hcd.0");
// Extension-unit control selector that carries the 60-byte frames; requests to any other selector
// on that unit stall.
constexpr int kXuSelector = 4;

// Every log line is prefixed with CAMERA and a millisecond clock. It is flushed at once so the
// output keeps its order when interleaved with other processes.
void say(const QString &text)
{
    std::printf("CAMERA [%s] %s\n",
                qPrintable(QDateTime::currentDateTime().toString(QStringLiteral("hh:mm:ss.zzz"))),
                qPrintable(text));
    std::fflush(stdout);
}

// Writes a sysfs or configfs attribute in a single write, logs any failure and reports it to the
// caller.
bool put(const QString &path, const QByteArray &value)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(value) != value.size()) {
        say(QStringLiteral("cannot write %1: %2").arg(path, f.errorString()));
        return false;
    }
    return true;
}

int readInt(const QString &path)
{
    QFile f(path);
    // Base 0 accepts decimal or 0x-prefixed values. A file that cannot be opened gives -1, and
    // unparsable text gives 0.
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().toInt(nullptr, 0) : -1;
}

// Connects the gadget bound to usbip-vudc to vhci_hcd port 0 through a
// loopback TCP pair, as usbip's userland would over a network.
bool plugIntoHost()
{
    // Binding to port 0 lets the kernel pick a free loopback port, which getsockname then reads
    // back into a for the connect.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t al = sizeof a;
    const int l = socket(AF_INET, SOCK_STREAM, 0);
    if (l < 0 || bind(l, reinterpret_cast<sockaddr *>(&a), sizeof a) || listen(l, 1) ||
        getsockname(l, reinterpret_cast<sockaddr *>(&a), &al)) {
        say(QStringLiteral("listen: %1").arg(strerror(errno)));
        return false;
    }
    const int c = socket(AF_INET, SOCK_STREAM, 0);
    if (connect(c, reinterpret_cast<sockaddr *>(&a), sizeof a)) {
        say(QStringLiteral("connect: %1").arg(strerror(errno)));
        return false;
    }
    // The connect already completed against the listen backlog, so accept returns the server end
    // at once.
    const int s = accept(l, nullptr, nullptr);
    close(l);
    const int one = 1;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // The kernel takes its own references on both sockets.
    const bool ok = put(kVudc + QStringLiteral("/usbip_sockfd"), QByteArray::number(s)) &&
                    put(kVhci + QStringLiteral("/attach"),
                        QStringLiteral("0 %1 %2 3").arg(c).arg(0x10002).toLatin1());
    // Both local descriptors are closed whether or not the attach succeeded.
    close(s);
    close(c);
    return ok;
}

void unplugFromHost()
{
    // Detaching vhci port 0 removes the device from the host side; the gadget stays bound until
    // its UDC file is cleared.
    put(kVhci + QStringLiteral("/detach"), "0");
}

} // namespace

class GadgetCamera : public QObject
{
public:
    GadgetCamera(const QString &work, const QString &image) : m_work(work), m_image(image)
    {
        m_probe.bmHint = 1;
        m_probe.bFormatIndex = 1;
        m_probe.bFrameIndex = 1;
        // 333333 in the 100 ns units of UVC is 30 frames per second. 640 by 360 at two bytes per
        // pixel gives 460800 bytes per frame.
        m_probe.dwFrameInterval = 333333;
        m_probe.dwMaxVideoFrameSize = 640 * 360 * 2;
        m_probe.dwMaxPayloadTransferSize = 1024;
        m_probe.dwClockFrequency = 48000000;
        m_probe.bmFramingInfo = 3;
        m_probe.bPreferedVersion = 1;
        m_probe.bMinVersion = 1;
        m_probe.bMaxVersion = 1;
        // The upgrade drive is polled every 500 ms by watchDrive.
        m_watch.setInterval(500);
        connect(&m_watch, &QTimer::timeout, this, &GadgetCamera::watchDrive);
    }

    enum class Form { Absent, Camera, Drive };

    // An empty drive, ready before the camera is asked to show it: copying
    // 32 MB takes long enough under emulation to miss the host's wait.
    void prepareDrive()
    {
        const QString pristine = m_work + QStringLiteral("/empty.img");
        // The pristine copy is made once per work folder. Later preparations start from it, so
        // whatever the host wrote to drive.img is discarded.
        if (!QFileInfo::exists(pristine))
            QFile::copy(m_image, pristine);
        const QString backing = m_work + QStringLiteral("/drive.img");
        // QFile::copy does not overwrite, so the old backing file has to be removed first.
        QFile::remove(backing);
        QFile::copy(pristine, backing);
        // Owner read and write are set so the mass-storage function can write the copy whatever
        // mode the source image had.
        QFile(backing).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        m_drivePrepared = true;
    }

    void openControl()
    {
        // Any stale FIFO or file at this path is removed so mkfifo starts from scratch.
        const QString fifo = m_work + QStringLiteral("/control");
        ::unlink(qPrintable(fifo));
        mkfifo(qPrintable(fifo), 0600);
        // Opened read-write so the FIFO never reports end-of-file.
        m_controlFd = ::open(qPrintable(fifo), O_RDWR | O_NONBLOCK);
        // Each chunk written by the controlling script triggers readControl.
        auto *n = new QSocketNotifier(m_controlFd, QSocketNotifier::Read, this);
        connect(n, &QSocketNotifier::activated, this, &GadgetCamera::readControl);
    }

    bool becomeCamera()
    {
        const QString g = kGadgets + QStringLiteral("/cam");
        // Binding the cam gadget to the UDC comes first, because the gadget's video node and
        // configfs unit IDs are read only after binding.
        if (!put(g + QStringLiteral("/UDC"), kUdc.toLatin1()))
            return false;
        const QString f = g + QStringLiteral("/functions/uvc.0/control");
        // These IDs route class requests in answerSetup; while they are -1, no request matches the
        // control interface.
        m_vcInterface = readInt(f + QStringLiteral("/bInterfaceNumber"));
        m_xuUnit = readInt(f + QStringLiteral("/extensions/xu.0/bUnitID"));
        m_puUnit = readInt(f + QStringLiteral("/processing/default/bUnitID"));
        const QString node = gadgetVideoNode();
        m_fd = ::open(qPrintable(node), O_RDWR | O_NONBLOCK);
        if (m_fd < 0) {
            say(QStringLiteral("open %1: %2").arg(node, strerror(errno)));
            return false;
        }
        // Subscribes to every UVC gadget event type; the ioctl results are not checked.
        for (int t = UVC_EVENT_FIRST; t <= UVC_EVENT_LAST; ++t) {
            v4l2_event_subscription sub{};
            sub.type = t;
            ioctl(m_fd, VIDIOC_SUBSCRIBE_EVENT, &sub);
        }
        // V4L2 events are signalled as exceptional conditions on poll, so the notifier watches
        // Exception rather than Read.
        m_events = new QSocketNotifier(m_fd, QSocketNotifier::Exception, this);
        connect(m_events, &QSocketNotifier::activated, this, &GadgetCamera::handleEvents);
        if (!plugIntoHost())
            return false;
        // The form becomes Camera only after the host is attached, which is also when handleEvents
        // starts accepting events.
        m_form = Form::Camera;
        say(QStringLiteral("camera up: %1, vc interface %2, xu unit %3, pu unit %4, version %5")
                .arg(node)
                .arg(m_vcInterface)
                .arg(m_xuUnit)
                .arg(m_puUnit)
                .arg(m_firmware.programVersion));
        return true;
    }

    void becomeDrive(bool forExport)
    {
        // Whatever form is current is torn down first. Leaving the camera form also closes the
        // video node.
        leave();
        const QString backing = m_work + QStringLiteral("/drive.img");
        if (!m_drivePrepared)
            prepareDrive();
        // The flag is cleared so the next switch prepares a fresh copy unless leave does it first.
        m_drivePrepared = false;
        if (forExport) {
            const QString tar = m_work + QStringLiteral("/config.tar");
            // settings.txt, written just before this switch, is packed into config.tar and copied
            // to the drive's root, with -o overwriting an existing copy.
            QProcess::execute(QStringLiteral("tar"),
                              {QStringLiteral("-cf"), tar, QStringLiteral("-C"), m_work,
                               QStringLiteral("settings.txt")});
            mtools(QStringLiteral("mcopy"),
                   {QStringLiteral("-o"), tar, QStringLiteral("::config.tar")});
        }
        const QString g = kGadgets + QStringLiteral("/drive");
        // The backing file is set on the LUN before the UDC bind, so the host sees the medium as
        // soon as the drive appears.
        put(g + QStringLiteral("/functions/mass_storage.0/lun.0/file"), backing.toLocal8Bit());
        put(g + QStringLiteral("/UDC"), kUdc.toLatin1());
        plugIntoHost();
        m_form = Form::Drive;
        m_export = forExport;
        // The time and stamp are reset here so watchDrive measures quiet time from when the drive
        // came up.
        m_lastChange = QDateTime::currentMSecsSinceEpoch();
        m_lastStamp = QFileInfo(backing).lastModified();
        say(forExport ? QStringLiteral("drive up with config.tar") : QStringLiteral("drive up"));
        // The export drive stays up for a fixed m_exportHoldMs. The check inside the lambda skips
        // the restart if the form changed meanwhile, for example after an unplug.
        if (forExport)
            QTimer::singleShot(m_exportHoldMs, this, [this] {
                if (m_form == Form::Drive && m_export)
                    restart(QStringLiteral("export drive done"));
            });
        else
            m_watch.start();
    }

    // Unplugs whatever form the camera is in.
    void leave()
    {
        // The watch stops before anything else so no poll reads the image while it is being
        // replaced.
        m_watch.stop();
        if (m_form == Form::Absent)
            return;
        unplugFromHost();
        if (m_form == Form::Camera) {
            delete m_events;
            m_events = nullptr;
            ::close(m_fd);
            m_fd = -1;
            // Writing a newline to UDC unbinds the gadget. The notifier is deleted before the
            // descriptor is closed so it never watches a closed fd.
            put(kGadgets + QStringLiteral("/cam/UDC"), "\n");
        } else {
            put(kGadgets + QStringLiteral("/drive/UDC"), "\n");
        }
        // wasDrive is captured before the form is reset. Preparing a new drive right away keeps
        // the next switch quick.
        const bool wasDrive = m_form == Form::Drive;
        m_form = Form::Absent;
        if (wasDrive)
            prepareDrive();
    }

    void restart(const QString &why)
    {
        say(why + QStringLiteral("; restarting as the camera"));
        leave();
        // The one-second pause gives the host time to see the disconnect before the camera
        // reappears.
        QTimer::singleShot(1000, this, [this] { becomeCamera(); });
    }

private:
    QString gadgetVideoNode() const
    {
        // Returns the first video4linux node whose device link resolves to a path mentioning a
        // gadget or UDC. It returns an empty string when none matches, and the open in
        // becomeCamera then fails.
        for (const QFileInfo &v : QDir(QStringLiteral("/sys/class/video4linux")).entryInfoList()) {
            const QString device =
                QFileInfo(v.filePath() + QStringLiteral("/device")).canonicalFilePath();
            if (device.contains(QLatin1String("gadget")) || device.contains(QLatin1String("udc")))
                return QStringLiteral("/dev/") + v.fileName();
        }
        return QString();
    }

    int mtools(const QString &tool, QStringList args)
    {
        // The @@1M suffix points mtools at the FAT partition one MiB into the image. The -i option
        // is prepended last so it ends up first.
        args.prepend(m_work + QStringLiteral("/drive.img@@1M"));
        args.prepend(QStringLiteral("-i"));
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // MTOOLS_SKIP_CHECK makes mtools skip its filesystem consistency checks on the image.
        env.insert(QStringLiteral("MTOOLS_SKIP_CHECK"), QStringLiteral("1"));
        p.setProcessEnvironment(env);
        p.start(tool, args);
        p.waitForFinished();
        // A crash or timeout gives -1, so callers treat it like any non-zero exit.
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    // While the upgrade drive is up: once MD5.txt holds a line and the package
    // matches it, install. A checksum that does not match once the drive has
    // been quiet for a few seconds ends the upgrade with the old versions.
    void watchDrive()
    {
        const QString backing = m_work + QStringLiteral("/drive.img");
        const QDateTime stamp = QFileInfo(backing).lastModified();
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        // Tracks the image's last modification time so a refusal can wait until the host has
        // stopped writing.
        if (stamp != m_lastStamp) {
            m_lastStamp = stamp;
            m_lastChange = now;
        }
        const QString sum = m_work + QStringLiteral("/MD5.txt");
        const QString package = m_work + QStringLiteral("/output.zip");
        // Local copies are deleted first so a stale file from an earlier poll is never used. The
        // -n option lets mcopy overwrite without asking.
        QFile::remove(sum);
        if (mtools(QStringLiteral("mcopy"),
                   {QStringLiteral("-n"), QStringLiteral("::MD5.txt"), sum}) != 0)
            return;
        QFile f(sum);
        const QByteArray line = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        // MD5.txt counts as complete only once it holds a newline; until then the poll ends here
        // and retries on the next tick.
        if (!line.contains('\n'))
            return;
        QFile::remove(package);
        if (mtools(QStringLiteral("mcopy"),
                   {QStringLiteral("-n"), QStringLiteral("::output.zip"), package}) != 0)
            return;
        QString why;
        const bool installed = m_firmware.install(package, line, &why);
        // A successful install acts at once. A refusal waits until three seconds have passed since
        // the last change: a change at t and a mismatch at t + 2500 ms retries, while at t + 3000
        // ms the package is refused.
        if (!installed && now - m_lastChange < 3000)
            return; // the host may still be writing
        m_watch.stop();
        say(why);
        restart(installed ? QStringLiteral("installed") : QStringLiteral("package refused"));
    }

    void readControl()
    {
        char buf[256];
        // A failed read gives n = -1, which is treated as an empty chunk. Each newline-separated
        // word is then handled on its own.
        const ssize_t n = ::read(m_controlFd, buf, sizeof buf);
        for (const QByteArray &line : QByteArray(buf, int(std::max<ssize_t>(n, 0))).split('\n')) {
            // unplug works in any form, while plug acts only when nothing is plugged in.
            if (line == "unplug") {
                say(QStringLiteral("unplugged by hand"));
                leave();
            } else if (line == "plug" && m_form == Form::Absent) {
                say(QStringLiteral("plugged in by hand"));
                becomeCamera();
            }
        }
    }

    void handleEvents()
    {
        v4l2_event ev{};
        // Drains every queued event. m_fd is checked on each round because leave sets it to -1.
        while (m_fd >= 0 && ioctl(m_fd, VIDIOC_DQEVENT, &ev) == 0) {
            auto *uev = reinterpret_cast<uvc_event *>(&ev.u.data);
            if (ev.type == UVC_EVENT_SETUP)
                answerSetup(uev->req);
            else if (ev.type == UVC_EVENT_DATA)
                takeData(uev->data);
            // Draining stops as soon as the form is no longer Camera.
            if (m_form != Form::Camera)
                break;
        }
    }

    void answerSetup(const usb_ctrlrequest &c)
    {
        uvc_request_data resp{};
        resp.length = -EL2HLT; // stall unless answered below
        // For class requests, the low byte of wIndex is the interface, the high byte is the
        // entity, and the high byte of wValue is the control selector.
        const int intf = c.wIndex & 0xff;
        const int entity = c.wIndex >> 8;
        const int cs = c.wValue >> 8;
        const int len = c.wLength;
        // Pending is cleared on every setup, so a data stage is matched only to the SET_CUR just
        // before it.
        m_pending = Pending::None;
        if ((c.bRequestType & USB_TYPE_MASK) == USB_TYPE_CLASS) {
            // Streaming requests address interface 0 on a non-control interface. Everything else
            // is routed by unit ID on the control interface.
            if (intf != m_vcInterface && entity == 0)
                answerStreaming(c.bRequest, cs, len, &resp);
            else if (intf == m_vcInterface && entity == m_xuUnit && cs == kXuSelector)
                answerExtension(c.bRequest, len, &resp);
            else if (intf == m_vcInterface && entity == m_puUnit)
                answerProcessing(c.bRequest, cs, &resp);
        }
        // A response is sent for every setup; one left unmatched goes out with the stall length.
        ioctl(m_fd, UVCIOC_SEND_RESPONSE, &resp);
    }

    void answerStreaming(int request, int cs, int len, uvc_request_data *resp)
    {
        if (cs != UVC_VS_PROBE_CONTROL && cs != UVC_VS_COMMIT_CONTROL)
            return;
        switch (request) {
        case UVC_SET_CUR:
            // Accepting len bytes lets the data stage follow as a UVC_EVENT_DATA, which takeData
            // copies into m_probe.
            resp->length = len;
            m_pending = Pending::Streaming;
            break;
        case UVC_GET_CUR:
        case UVC_GET_MIN:
        case UVC_GET_MAX:
        case UVC_GET_DEF:
            // No more than 60 bytes and no more than the struct are copied; any bytes past the
            // struct stay zero because resp starts zeroed.
            resp->length = std::min(len, 60);
            std::memcpy(resp->data, &m_probe, std::min<size_t>(resp->length, sizeof m_probe));
            break;
        case UVC_GET_RES:
            resp->length = len;
            break;
        case UVC_GET_LEN:
            resp->length = 2;
            // GET_LEN answers two little-endian bytes; the struct size fits in the low byte and
            // the high byte stays zero.
            resp->data[0] = sizeof m_probe;
            break;
        case UVC_GET_INFO:
            resp->length = 1;
            resp->data[0] = UVC_CONTROL_CAP_GET | UVC_CONTROL_CAP_SET;
            break;
        }
    }

    void answerExtension(int request, int len, uvc_request_data *resp)
    {
        switch (request) {
        case UVC_SET_CUR:
            // Only a full 60-byte frame is accepted; any other length leaves the stall in place.
            if (len == 60) {
                resp->length = len;
                m_pending = Pending::Extension;
            }
            break;
        case UVC_GET_CUR: {
            const platform::Frame reply = m_firmware.reply();
            resp->length = 60;
            // GET_CUR returns the reply built by the last valid query, or zeros before any query.
            std::memcpy(resp->data, reply.data(), 60);
            break;
        }
        case UVC_GET_MIN:
        case UVC_GET_DEF:
        case UVC_GET_RES:
            // MIN, DEF and RES answer 60 zero bytes, and MAX answers 60 bytes of 0xff.
            resp->length = 60;
            break;
        case UVC_GET_MAX:
            resp->length = 60;
            std::memset(resp->data, 0xff, 60);
            break;
        case UVC_GET_LEN:
            resp->length = 2;
            resp->data[0] = 60;
            break;
        case UVC_GET_INFO:
            resp->length = 1;
            resp->data[0] = UVC_CONTROL_CAP_GET | UVC_CONTROL_CAP_SET;
            break;
        }
    }

    // size is the wire width of 1 or 2 bytes. value points at one of the m_*Value fields, which
    // hold the live setting.
    struct Control {
        int size, minimum, maximum, step, defaultValue;
        int *value;
    };

    Control *processingControl(int cs)
    {
        // Only these five processing controls are answered; any other selector returns null and
        // the request stalls.
        switch (cs) {
        case UVC_PU_BRIGHTNESS_CONTROL:
            return &m_brightness;
        case UVC_PU_CONTRAST_CONTROL:
            return &m_contrast;
        case UVC_PU_SATURATION_CONTROL:
            return &m_saturation;
        case UVC_PU_SHARPNESS_CONTROL:
            return &m_sharpness;
        case UVC_PU_POWER_LINE_FREQUENCY_CONTROL:
            return &m_powerLine;
        }
        return nullptr;
    }

    void answerProcessing(int request, int cs, uvc_request_data *resp)
    {
        Control *control = processingControl(cs);
        if (!control)
            return;
        // Values go out little-endian, and the high byte is sent only for two-byte controls.
        auto give = [&](int v) {
            resp->length = control->size;
            resp->data[0] = v & 0xff;
            if (control->size > 1)
                resp->data[1] = (v >> 8) & 0xff;
        };
        switch (request) {
        case UVC_SET_CUR:
            resp->length = control->size;
            m_pending = Pending::Processing;
            // The selector is remembered because the data stage itself does not say which control
            // it belongs to.
            m_pendingControl = cs;
            break;
        case UVC_GET_CUR:
            give(*control->value);
            break;
        case UVC_GET_MIN:
            give(control->minimum);
            break;
        case UVC_GET_MAX:
            give(control->maximum);
            break;
        case UVC_GET_RES:
            give(control->step);
            break;
        case UVC_GET_DEF:
            give(control->defaultValue);
            break;
        case UVC_GET_LEN:
            resp->length = 2;
            resp->data[0] = control->size;
            break;
        case UVC_GET_INFO:
            resp->length = 1;
            resp->data[0] = UVC_CONTROL_CAP_GET | UVC_CONTROL_CAP_SET;
            break;
        }
    }

    void takeData(const uvc_request_data &data)
    {
        // The pending kind is consumed here, so a second data stage without a new SET_CUR is
        // ignored.
        const Pending pending = m_pending;
        m_pending = Pending::None;
        if (pending == Pending::Streaming) {
            std::memcpy(&m_probe, data.data, std::min<size_t>(data.length, sizeof m_probe));
        } else if (pending == Pending::Processing) {
            Control *control = processingControl(m_pendingControl);
            int v = data.data[0];
            if (control->size > 1)
                v = qint16(data.data[0] | (data.data[1] << 8));
            if (v >= control->minimum && v <= control->maximum) {
                *control->value = v;
                say(QStringLiteral("processing control %1 = %2").arg(m_pendingControl).arg(v));
            }
        } else if (pending == Pending::Extension && data.length == 60) {
            platform::Frame frame;
            std::memcpy(frame.data(), data.data, 60);
            const auto action = m_firmware.write(frame);
            // Logged as a query when n is 2 and the payload is 0xFF, which is the query shape
            // CameraFirmware::write recognises.
            if (frame[2] == 2 && frame[4] == 0xFF)
                say(QStringLiteral("xu query %1").arg(frame[3], 2, 16, QLatin1Char('0')));
            else
                say(QStringLiteral("xu write %1 %2")
                        .arg(frame[3], 2, 16, QLatin1Char('0'))
                        .arg(action == CameraFirmware::Action::Rejected ? QStringLiteral("rejected")
                                                                        : QStringLiteral("taken")));
            if (action == CameraFirmware::Action::EnterUpgradeDrive ||
                action == CameraFirmware::Action::EnterExportDrive) {
                const bool forExport = action == CameraFirmware::Action::EnterExportDrive;
                // Settings are saved before the switch so the export's config.tar carries the
                // current values.
                writeSettings();
                // After the status stage of this request has gone out.
                QTimer::singleShot(100, this, [this, forExport] { becomeDrive(forExport); });
            }
        }
    }

    void writeSettings()
    {
        QFile f(m_work + QStringLiteral("/settings.txt"));
        if (!f.open(QIODevice::WriteOnly))
            return;
        // brightness is the only processing value saved.
        f.write(QStringLiteral("serial=%1\nprogram=%2\nboot=%3\nbrightness=%4\n")
                    .arg(m_firmware.serialNumber, m_firmware.programVersion, m_firmware.bootVersion)
                    .arg(m_brightnessValue)
                    .toUtf8());
    }

    // Which kind of data stage the last accepted SET_CUR is waiting for.
    enum class Pending { None, Streaming, Extension, Processing };

    QString m_work;
    QString m_image;
    CameraFirmware m_firmware;
    Form m_form = Form::Absent;
    bool m_export = false;
    bool m_drivePrepared = false;
    // How long the export drive stays plugged in before the camera comes back.
    int m_exportHoldMs = 20000;
    int m_fd = -1;
    int m_controlFd = -1;
    QSocketNotifier *m_events = nullptr;
    QTimer m_watch;
    // Time and modification stamp of the last change seen on drive.img, used for the three-second
    // quiet rule in watchDrive.
    qint64 m_lastChange = 0;
    QDateTime m_lastStamp;
    int m_vcInterface = -1;
    int m_xuUnit = -1;
    int m_puUnit = -1;
    Pending m_pending = Pending::None;
    int m_pendingControl = 0;
    int m_brightnessValue = 128;
    int m_contrastValue = 50;
    int m_saturationValue = 64;
    int m_sharpnessValue = 3;
    // UVC 1.5 power-line values: 0 disabled, 1 50 Hz, 2 60 Hz, 3 auto.
    int m_powerLineValue = 1;
    // Fields in order are size, minimum, maximum, step and default; each default equals the
    // starting value of its field above.
    Control m_brightness{2, 0, 255, 1, 128, &m_brightnessValue};
    Control m_contrast{2, 0, 100, 1, 50, &m_contrastValue};
    Control m_saturation{2, 0, 128, 1, 64, &m_saturationValue};
    Control m_sharpness{2, 0, 7, 1, 3, &m_sharpnessValue};
    Control m_powerLine{1, 0, 3, 1, 1, &m_powerLineValue};
    uvc_streaming_control m_probe{};
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s WORK_DIR DRIVE_IMAGE\n", argv[0]);
        return 2;
    }
    GadgetCamera camera(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));
    // The FIFO opens and the drive is prepared before the camera comes up, so the first upgrade or
    // export command finds a ready image.
    camera.openControl();
    camera.prepareDrive();
    // Exits with 1 when the camera cannot come up, while bad usage exits with 2.
    if (!camera.becomeCamera())
        return 1;
    return app.exec();
}
