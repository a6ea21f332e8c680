/*
 * Simulates the whole operating-system boundary around one SimCamera, which every object here
 * points at and which holds the state, settings, fault switches and counters. The Video, Audio and
 * Storage systems list and open things according to the camera's state: its capture device only in
 * Video state, its drive only in Drive state, while the other inputs, endpoints and volumes stay
 * listed regardless. Each handle they hand out raises a counter on the camera when made and lowers
 * it when destroyed, and setters emit settingsChanged. The preview reads the same settings to draw
 * its picture.
 */
#include "platform/sim/simbackend.h"

#include "platform/sim/simcontrolwindow.h"
#include "platform/sim/simpreview.h"

#include <QWidget>

#include <algorithm>

namespace platform::sim
{

namespace
{

// Node kinds reported for nodes 0 to 2; the fourth node uses devSpecificNodeType() or, when there
// is no extension node, repeats the output terminal type.
const QUuid inputTerminalType("{DFF21BE1-F70F-11D0-B917-00A0C9223196}");
const QUuid processingUnitType("{DFF21BE9-F70F-11D0-B917-00A0C9223196}");
const QUuid outputTerminalType("{DFF229E1-F70F-11D0-B917-00A0C9223196}");
const int ErrorNoInterface = int(0x80004002);
const int ErrorInvalidArg = int(0x80070057);
// Index of the device-specific node in nodeType()'s table, and the only node id the extension
// calls accept.
const quint32 extensionNode = 3;

// Fixed ranges in the order minimum, maximum, step, default, flags; procAmpSet() and the preview
// both measure against them.
PropertyRange rangeOf(ProcAmp property)
{
    switch (property) {
    case ProcAmp::Brightness:
        return {0, 255, 1, 128, 2};
    case ProcAmp::Contrast:
        return {0, 100, 1, 50, 2};
    case ProcAmp::Saturation:
        return {0, 128, 1, 64, 2};
    case ProcAmp::Sharpness:
        return {0, 7, 1, 3, 2};
    }
    return {};
}

class SimBoundDevice : public BoundDevice
{
public:
    SimBoundDevice(SimCamera *camera, bool isCamera) : m_camera(camera), m_isCamera(isCamera)
    {
        // Counts live bound devices on the camera, so a handle that is never destroyed leaves a
        // nonzero count.
        ++m_camera->openDevices;
    }
    ~SimBoundDevice() override
    {
        // Closes the node first so openNodes drops together with openDevices.
        closeNode();
        --m_camera->openDevices;
    }

    // A non-camera device is always present; the camera only while it is in Video state, so calls
    // after it leaves that state return ErrorGone.
    bool present() const { return !m_isCamera || m_camera->state() == SimCamera::State::Video; }
    bool fault(SimCamera::TopologyFault which) const
    {
        return m_isCamera && m_camera->faults.topology == which;
    }

    int openTopology() override
    {
        if (!present())
            return ErrorGone;
        return fault(SimCamera::TopologyFault::NoTopology) ? ErrorNoInterface : Ok;
    }
    int nodeCount(quint32 *count) override
    {
        if (!present())
            return ErrorGone;
        if (fault(SimCamera::TopologyFault::NodeCountFails))
            return ErrorFail;
        *count = fault(SimCamera::TopologyFault::NoNodes) ? 0 : m_isCamera ? 4 : 2;
        return Ok;
    }
    int nodeType(quint32 node, QUuid *type) override
    {
        if (!present())
            return ErrorGone;
        const bool devSpecific = m_isCamera && !m_camera->faults.noExtensionNode;
        const QUuid types[] = {inputTerminalType, processingUnitType, outputTerminalType,
                               devSpecific ? devSpecificNodeType() : outputTerminalType};
        if (node >= 4)
            return ErrorInvalidArg;
        *type = types[node];
        return Ok;
    }
    int openNode(quint32 node, NodeStep *failedStep) override
    {
        QUuid type;
        // Failures are checked in order: an unreadable node (gone or out of range) and
        // NodeCreateFails report CreateInstance, while a node that is not device-specific or
        // NodeQueryFails reports QueryControl, as an open on node 0 would.
        if (nodeType(node, &type) != Ok) {
            *failedStep = NodeStep::CreateInstance;
            return ErrorInvalidArg;
        }
        if (fault(SimCamera::TopologyFault::NodeCreateFails)) {
            *failedStep = NodeStep::CreateInstance;
            return ErrorFail;
        }
        if (type != devSpecificNodeType() || fault(SimCamera::TopologyFault::NodeQueryFails)) {
            *failedStep = NodeStep::QueryControl;
            return ErrorNoInterface;
        }
        // Opening again while open keeps the count at one, so one closeNode() balances any number
        // of opens.
        if (!m_nodeOpen) {
            m_nodeOpen = true;
            ++m_camera->openNodes;
        }
        return Ok;
    }
    void closeNode() override
    {
        if (m_nodeOpen) {
            m_nodeOpen = false;
            --m_camera->openNodes;
        }
    }
    int extensionSet(quint32 nodeId, const Frame &frame) override
    {
        // Both directions need openNode() to have succeeded and the id 3; the frame itself is
        // handled by the camera.
        if (!m_nodeOpen || nodeId != extensionNode)
            return ErrorInvalidArg;
        return m_camera->extensionWrite(frame);
    }
    int extensionGet(quint32 nodeId, Frame &frame) override
    {
        if (!m_nodeOpen || nodeId != extensionNode)
            return ErrorInvalidArg;
        return m_camera->extensionRead(frame);
    }

    int openProcAmp() override
    {
        if (!present())
            return ErrorGone;
        // Other devices have no processing amplifier, and the procAmpUnavailable fault hides the
        // camera's.
        return m_isCamera && !m_camera->faults.procAmpUnavailable ? Ok : ErrorNoInterface;
    }
    int procAmpRange(ProcAmp property, PropertyRange *range) override
    {
        if (!present())
            return ErrorGone;
        // A failing range read is switched per property through the procAmpRangeFails set.
        if (!m_isCamera || m_camera->faults.procAmpRangeFails.contains(property))
            return ErrorFail;
        *range = rangeOf(property);
        return Ok;
    }
    int procAmpGet(ProcAmp property, int *value) override
    {
        if (!present() || !m_isCamera)
            return ErrorGone;
        *value = m_camera->settings.procAmp.value(property);
        return Ok;
    }
    int procAmpSet(ProcAmp property, int value) override
    {
        if (!present() || !m_isCamera)
            return ErrorGone;
        const PropertyRange range = rangeOf(property);
        // Values outside the fixed range are refused: sharpness 8 fails against 0 to 7, while 7 is
        // stored and announced through settingsChanged().
        if (value < range.minimum || value > range.maximum)
            return ErrorInvalidArg;
        m_camera->settings.procAmp[property] = value;
        emit m_camera->settingsChanged();
        return Ok;
    }

    int openControl() override { return present() ? Ok : ErrorGone; }
    int powerLineGet(int *value) override
    {
        if (!present() || !m_isCamera)
            return ErrorGone;
        if (m_camera->faults.powerLineFails)
            return ErrorFail;
        *value = m_camera->settings.powerLine;
        return Ok;
    }
    int powerLineSet(int value) override
    {
        if (!present() || !m_isCamera)
            return ErrorGone;
        // Only the camera's range 1 to 4 is accepted, so 0 or 5 returns ErrorFail and leaves the
        // stored value alone.
        if (m_camera->faults.powerLineFails || value < 1 || value > 4)
            return ErrorFail;
        m_camera->settings.powerLine = value;
        emit m_camera->settingsChanged();
        return Ok;
    }

private:
    SimCamera *m_camera;
    bool m_isCamera;
    bool m_nodeOpen = false;
};

// Reads and writes go through pointers to storage held by the camera's settings or by the Audio
// system, so each handle must not outlive them.
class SimEndpointVolume : public EndpointVolume
{
public:
    SimEndpointVolume(SimCamera *camera, float *level, bool *muted)
        : m_camera(camera), m_level(level), m_muted(muted)
    {
        ++m_camera->openEndpointVolumes;
    }
    ~SimEndpointVolume() override { --m_camera->openEndpointVolumes; }

    int channelCount(quint32 *count) override
    {
        *count = 2;
        return Ok;
    }
    int masterLevel(float *level) override
    {
        *level = *m_level;
        return Ok;
    }
    int setMasterLevel(float level) override
    {
        // The level is a fraction: 0.5 is stored, 1.5 or -0.1 is refused.
        if (level < 0.0f || level > 1.0f)
            return ErrorInvalidArg;
        *m_level = level;
        emit m_camera->settingsChanged();
        return Ok;
    }
    int mute(bool *muted) override
    {
        *muted = *m_muted;
        return Ok;
    }
    int setMute(bool muted) override
    {
        *m_muted = muted;
        emit m_camera->settingsChanged();
        return Ok;
    }

private:
    SimCamera *m_camera;
    float *m_level;
    bool *m_muted;
};

class SimOpenVolume : public OpenVolume
{
public:
    SimOpenVolume(SimCamera *camera, quint32 number) : m_camera(camera), m_number(number)
    {
        ++m_camera->openVolumes;
    }
    ~SimOpenVolume() override { --m_camera->openVolumes; }
    int deviceNumber(quint32 *number) override
    {
        *number = m_number;
        return Ok;
    }

private:
    SimCamera *m_camera;
    quint32 m_number;
};

} // namespace

class SimBackend::Video : public VideoSystem
{
public:
    explicit Video(SimCamera *camera) : m_camera(camera) {}

    int listInputs(QVector<VideoInput> *inputs, ListStep *failedStep) override
    {
        // Cleared before anything else, so a failing enumeration leaves an empty list and the
        // configured failed step.
        inputs->clear();
        if (m_camera->faults.enumerationFails) {
            *failedStep = m_camera->faults.enumerationStep;
            return ErrorFail;
        }
        *failedStep = ListStep::None;
        *inputs = m_camera->otherInputs;
        if (m_camera->state() == SimCamera::State::Video)
            inputs->append({m_camera->devicePath(), m_camera->description, QString()});
        return Ok;
    }

    int bind(const VideoInput &input, std::unique_ptr<BoundDevice> *device) override
    {
        // Counted before the fault check, so failed binds are counted too.
        ++m_camera->binds;
        if (m_camera->faults.bindFails)
            return ErrorFail;
        // Any path other than the camera's binds as a plain device that has no amplifier and no
        // extension node.
        const bool isCamera = input.devicePath == m_camera->devicePath();
        if (isCamera && m_camera->state() != SimCamera::State::Video)
            return ErrorGone;
        *device = std::make_unique<SimBoundDevice>(m_camera, isCamera);
        return Ok;
    }

private:
    SimCamera *m_camera;
};

class SimBackend::Audio : public AudioSystem
{
public:
    explicit Audio(SimCamera *camera) : m_camera(camera) {}

    int listPlaybackEndpoints(QVector<AudioEndpoint> *endpoints, AudioStep *failedStep) override
    {
        *failedStep = AudioStep::None;
        endpoints->clear();
        // The built-in speaker is always listed first; the camera's speaker follows only in Video
        // state without the noSpeaker fault.
        endpoints->append({QStringLiteral("{0.0.0.00000000}.{internal-speakers}"),
                           QByteArrayLiteral("{2}.\\\\?\\hdaudio#func_01&ven_10ec&dev_0256&subsys_"
                                             "17aa3802#{6994ad04-93ef-11d0-a3cc-00a0c9223196}"
                                             "\\elineouttopo")});
        if (m_camera->state() == SimCamera::State::Video && !m_camera->faults.noSpeaker)
            endpoints->append({QStringLiteral("{0.0.0.00000000}.{camera-speaker}"),
                               m_camera->speakerConnectorId()});
        return Ok;
    }

    int openVolume(const AudioEndpoint &endpoint, std::unique_ptr<EndpointVolume> *volume) override
    {
        // Endpoints are told apart by connector id alone; every other endpoint shares one level
        // and mute flag held by this object.
        if (endpoint.connectedConnectorId == m_camera->speakerConnectorId()) {
            if (m_camera->state() != SimCamera::State::Video)
                return ErrorGone;
            *volume = std::make_unique<SimEndpointVolume>(
                m_camera, &m_camera->settings.speakerLevel, &m_camera->settings.speakerMuted);
        } else {
            *volume = std::make_unique<SimEndpointVolume>(m_camera, &m_otherLevel, &m_otherMuted);
        }
        return Ok;
    }

private:
    SimCamera *m_camera;
    float m_otherLevel = 0.8f;
    bool m_otherMuted = false;
};

class SimBackend::Storage : public StorageSystem
{
public:
    explicit Storage(SimCamera *camera) : m_camera(camera) {}

    QVector<VolumeRoot> volumeRoots() override
    {
        ++m_camera->volumeScans;
        QVector<VolumeRoot> roots;
        // Other volumes marked beforeCamera go ahead of the camera's drive and the rest after it,
        // keeping their listed order within each group.
        auto addOthers = [&](bool before) {
            for (const SimCamera::OtherVolume &v : qAsConst(m_camera->otherVolumes)) {
                if (v.beforeCamera == before) {
                    const QString root = m_camera->otherVolumeRoot(v.name);
                    roots.append({root, root, v.removableOrFixed});
                }
            }
        };
        addOthers(true);
        if (m_camera->state() == SimCamera::State::Drive)
            roots.append({m_camera->driveRoot(), m_camera->driveRoot(), true});
        addOthers(false);
        return roots;
    }

    int openVolume(const VolumeRoot &root, std::unique_ptr<OpenVolume> *volume) override
    {
        // The camera's drive is matched by its drive root, other volumes by otherVolumePath(); a
        // root matching neither gives ErrorNotFound.
        if (root.root == m_camera->driveRoot()) {
            if (m_camera->state() != SimCamera::State::Drive)
                return ErrorGone;
            if (m_camera->faults.volumeOpenFails)
                return ErrorAccess;
            *volume = std::make_unique<SimOpenVolume>(m_camera, m_camera->driveDeviceNumber);
            return Ok;
        }
        for (const SimCamera::OtherVolume &v : qAsConst(m_camera->otherVolumes)) {
            if (m_camera->otherVolumePath(v.name) == root.root) {
                *volume = std::make_unique<SimOpenVolume>(m_camera, v.deviceNumber);
                return Ok;
            }
        }
        return ErrorNotFound;
    }

    QVector<DiskInterface> usbDisks() override
    {
        QVector<DiskInterface> disks;
        // Other disks are reported whatever the camera's state; the camera's disk only while it is
        // a drive.
        for (const SimCamera::OtherVolume &v : qAsConst(m_camera->otherVolumes))
            disks.append({true, v.deviceNumber, true, v.parentId});
        if (m_camera->state() == SimCamera::State::Drive)
            disks.append({true, m_camera->driveDeviceNumber, true, m_camera->driveParentId()});
        return disks;
    }

private:
    SimCamera *m_camera;
};

class SimBackend::Notifications : public DeviceNotifications
{
public:
    Notifications(SimBackend *backend) : m_backend(backend)
    {
        // Camera notifications reach listeners unchanged through the boundary's deviceChanged
        // signal.
        connect(&backend->camera(), &SimCamera::notify, this, &DeviceNotifications::deviceChanged);
    }

    int registerWindow(QWidget *window) override
    {
        const int failed = m_backend->camera().faults.failedRegistrations;
        // The control window is made at most once, and only when hand controls were asked for; the
        // configured failure count is returned either way.
        if (!m_backend->m_handControls || m_backend->m_controlWindow)
            return failed;
        // A window of its own, owned by the main window.
        m_backend->m_controlWindow = new SimControlWindow(&m_backend->camera(), window);
        m_backend->m_controlWindow->followWindow(window);
        return failed;
    }

private:
    SimBackend *m_backend;
};

SimBackend::SimBackend(bool handControls)
    : m_camera(std::make_unique<SimCamera>()), m_video(std::make_unique<Video>(m_camera.get())),
      m_audio(std::make_unique<Audio>(m_camera.get())),
      m_storage(std::make_unique<Storage>(m_camera.get())),
      m_notifications(std::make_unique<Notifications>(this)), m_handControls(handControls)
{
}

SimBackend::~SimBackend()
{
    // The window is parented to the main window, so it may already be gone; the guarded pointer
    // then reads null and the delete does nothing.
    delete m_controlWindow.data();
}

VideoSystem &SimBackend::video()
{
    return *m_video;
}

AudioSystem &SimBackend::audio()
{
    return *m_audio;
}

StorageSystem &SimBackend::storage()
{
    return *m_storage;
}

DeviceNotifications &SimBackend::notifications()
{
    return *m_notifications;
}

QWidget *SimBackend::createPreview(QWidget *videoWidget)
{
    // The picture follows the camera's settings, each as its place within its range.
    QPointer<SimCamera> camera(m_camera.get());
    auto source = [camera]() {
        SimPictureSettings picture;
        picture.live = camera && camera->state() == SimCamera::State::Video;
        if (!picture.live)
            return picture;
        const auto place = [&](ProcAmp property) {
            const PropertyRange range = rangeOf(property);
            const int value = camera->settings.procAmp.value(property, range.defaultValue);
            // A setting's place in its range: brightness 128 in 0 to 255 gives about 0.50; a
            // missing setting counts as its default, and the max guards against a zero-width
            // range.
            return double(value - range.minimum) / std::max(1, range.maximum - range.minimum);
        };
        picture.brightness = place(ProcAmp::Brightness);
        picture.contrast = place(ProcAmp::Contrast);
        picture.saturation = place(ProcAmp::Saturation);
        picture.sharpness = place(ProcAmp::Sharpness);
        // Mirror and light are on while the stored byte at key 0x01 or 0x02 reads as zero.
        picture.mirror = camera->settings.bytes.value(0x01) == 0;
        picture.light = camera->settings.bytes.value(0x02) == 0;
        return picture;
    };
    auto *preview = new SimPreview(source, videoWidget);
    preview->start();
    return preview;
}

SimBackend *SimBackend::active()
{
    // Null when the process-wide backend is not the simulator; calling this picks a backend if
    // none exists yet.
    return dynamic_cast<SimBackend *>(&backend());
}

} // namespace platform::sim
