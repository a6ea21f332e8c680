#pragma once

// The operating-system boundary. Each interface answers one kind of question
// the device, settings and upgrade code ask; the algorithms (matching, frame
// building, retries, pairing, waits, log texts) live above it. Results are
// integers in the manner of system result codes: 0 for success, a negative
// code for a failure, so callers can log the code the system gave.

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QUuid>
#include <QVector>

#include <array>
#include <cstdint>
#include <memory>

class QWidget;

namespace platform
{

// Codes a backend may return; native backends pass the system's own codes.
enum : int {
    Ok = 0,
    ErrorFail = int(0x80004005),     // unspecified failure
    ErrorPointer = int(0x80004003),  // a required pointer was null
    ErrorNotFound = int(0x80070490), // element not found
    ErrorAccess = int(0x80070005),   // access denied
    ErrorGone = int(0x8007048F),     // the device is not connected
};

// Kind of the device-specific node that carries the camera's extension unit.
QUuid devSpecificNodeType();

// One 60-byte extension-unit frame as it travels in both directions.
using Frame = std::array<std::uint8_t, 60>;

// ---------------------------------------------------------------- video

// A capture device in system order.
struct VideoInput {
    QByteArray devicePath; // 8-bit device path, carrying vid_XXXX&pid_YYYY
    QString description;   // the name shown to the user
    QString cameraId;      // what the toolkit's camera (preview) is opened with
};

// Processing-amplifier properties, by their system identifiers.
enum class ProcAmp { Brightness = 0, Contrast = 1, Saturation = 3, Sharpness = 4 };
inline uint qHash(ProcAmp property, uint seed = 0)
{
    return ::qHash(int(property), seed);
}

struct PropertyRange {
    int minimum = 0;
    int maximum = 0;
    int step = 1;
    int defaultValue = 0;
    int flags = 0;
};

// Steps of opening a node's control; a failure names the step that failed.
enum class NodeStep { CreateInstance, QueryControl };

// A bound capture device. Everything acquired through it is released when it
// is destroyed; opened node controls are closed by closeNode() or destruction.
class BoundDevice
{
public:
    virtual ~BoundDevice() = default;

    // Extension unit: the device's topology and its nodes.
    virtual int openTopology() = 0;
    virtual int nodeCount(quint32 *count) = 0;
    virtual int nodeType(quint32 node, QUuid *type) = 0;
    virtual int openNode(quint32 node, NodeStep *failedStep) = 0;
    virtual void closeNode() = 0;
    // One property request on the open node's control: a write delivers the
    // frame to the firmware, a read fills it with the pending reply.
    virtual int extensionSet(quint32 nodeId, const Frame &frame) = 0;
    virtual int extensionGet(quint32 nodeId, Frame &frame) = 0;

    // Processing amplifier (brightness and friends).
    virtual int openProcAmp() = 0;
    virtual int procAmpRange(ProcAmp property, PropertyRange *range) = 0;
    virtual int procAmpGet(ProcAmp property, int *value) = 0;
    // Sets the value under manual control (the manual flag, not automatic).
    virtual int procAmpSet(ProcAmp property, int value) = 0;

    // Power-line frequency in the camera's own range (1 to 4).
    virtual int openControl() = 0;
    virtual int powerLineGet(int *value) = 0;
    virtual int powerLineSet(int value) = 0;
};

// Where listing the capture devices failed.
enum class ListStep { None, CreateEnumerator, EnumerateClass };

class VideoSystem
{
public:
    virtual ~VideoSystem() = default;
    // Lists the capture devices in system order; on failure tells the step.
    virtual int listInputs(QVector<VideoInput> *inputs, ListStep *failedStep) = 0;
    // Binds one listed device.
    virtual int bind(const VideoInput &input, std::unique_ptr<BoundDevice> *device) = 0;
};

// ---------------------------------------------------------------- audio

struct AudioEndpoint {
    QString id;
    // Identifier of the connector the endpoint is connected to; empty when it
    // could not be read (such an endpoint is skipped).
    QByteArray connectedConnectorId;
};

class EndpointVolume
{
public:
    virtual ~EndpointVolume() = default;
    virtual int channelCount(quint32 *count) = 0;
    virtual int masterLevel(float *level) = 0; // 0.0 to 1.0
    virtual int setMasterLevel(float level) = 0;
    virtual int mute(bool *muted) = 0;
    virtual int setMute(bool muted) = 0;
};

enum class AudioStep { None, CreateEnumerator, EnumerateEndpoints, Count };

class AudioSystem
{
public:
    virtual ~AudioSystem() = default;
    // The active playback endpoints in system order.
    virtual int listPlaybackEndpoints(QVector<AudioEndpoint> *endpoints, AudioStep *failedStep) = 0;
    virtual int openVolume(const AudioEndpoint &endpoint,
                           std::unique_ptr<EndpointVolume> *volume) = 0;
};

// ---------------------------------------------------------------- storage

// A mounted volume. `root` is what the system lists ("E:\" on Windows, a
// mount directory elsewhere); `driveRoot` is what paths on it are built from:
// driveRoot + "/output.zip" ("E:" on Windows, the directory elsewhere).
struct VolumeRoot {
    QString root;
    QString driveRoot;
    bool removableOrFixed = true;
};

// A present disk and the identifier of its parent device, such as
// USB\VID_2207&PID_0017\0123 (not yet upper-cased).
struct DiskInterface {
    bool deviceNumberKnown = false;
    quint32 deviceNumber = 0;
    bool parentIdKnown = false;
    QString parentId;
};

class OpenVolume
{
public:
    virtual ~OpenVolume() = default;
    virtual int deviceNumber(quint32 *number) = 0;
};

class StorageSystem
{
public:
    virtual ~StorageSystem() = default;
    virtual QVector<VolumeRoot> volumeRoots() = 0;
    // Opens a volume for reading and writing (needs administrator rights on
    // some systems); fails with a code when it cannot.
    virtual int openVolume(const VolumeRoot &root, std::unique_ptr<OpenVolume> *volume) = 0;
    virtual QVector<DiskInterface> usbDisks() = 0;
    // Writes the files written on a drive through to its device, before the
    // drive is handed back to the camera; nothing to do where writes reach the
    // device on their own.
    virtual int flushVolume(const QString &driveRoot)
    {
        Q_UNUSED(driveRoot)
        return Ok;
    }
};

// ---------------------------------------------------------------- notifications

// Device-change notifications as the main window's hot-plug signal carries
// them: flag 0/1 interface removed/arrived (with vid and pid), 2 device nodes
// changed, 10/11 volume removed/arrived.
class DeviceNotifications : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    // Called once by the main window; a backend that needs a window handle
    // for notifications takes it from here. Registers for every interface
    // class it watches (disks, capture devices) and returns how many of
    // those registrations failed.
    virtual int registerWindow(QWidget *window) = 0;

signals:
    void deviceChanged(int flag, QString vid, QString pid);
};

// ---------------------------------------------------------------- backend

class Backend
{
public:
    virtual ~Backend() = default;
    virtual VideoSystem &video() = 0;
    virtual AudioSystem &audio() = 0;
    virtual StorageSystem &storage() = 0;
    virtual DeviceNotifications &notifications() = 0;
    // The calling thread's last system error code (0 where there is none).
    virtual quint32 lastSystemError() { return 0; }
    // A picture the backend draws itself on a video widget, where the toolkit's
    // camera cannot show the capture device; null where it can. The result is a
    // running child of videoWidget; deleting it stops it.
    virtual QWidget *createPreview(QWidget *videoWidget)
    {
        Q_UNUSED(videoWidget)
        return nullptr;
    }
};

// The process-wide backend, chosen on first use: the native one where the
// running system has one (Linux), the simulated camera elsewhere;
// CAMKEEPER_BACKEND=sim forces the simulated camera, CAMKEEPER_BACKEND=native
// the native one.
Backend &backend();

// Replaces the process-wide backend (tests install a fresh simulator); the
// previous one is destroyed. Passing null makes the next backend() choose anew.
void setBackend(std::unique_ptr<Backend> backend);

} // namespace platform
