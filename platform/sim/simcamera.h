#pragma once

// A simulated camera: what the camera's firmware and the operating system
// would answer, well enough to run and test the program without hardware.

#include "platform/platform.h"

#include <QDir>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>

namespace platform::sim
{

class SimCamera : public QObject
{
    Q_OBJECT
public:
    enum class State {
        Absent,     // unplugged, or between forms
        Video,      // a capture device
        Drive,      // the mass-storage drive is present
        Installing, // the drive has gone; the camera installs and restarts
    };
    Q_ENUM(State)

    // What a reply to a query looks like on the wire.
    enum class ReplyFault {
        None,
        BadHeader,    // byte 0 is not 0xAA
        TooLong,      // n = 56
        OtherCommand, // byte 3 names another command
        BadCheck,     // wrong check byte
    };
    Q_ENUM(ReplyFault)

    // Where opening the camera's extension node fails.
    enum class TopologyFault {
        None,
        NoTopology,      // the topology cannot be obtained
        NodeCountFails,  // the node count cannot be read
        NoNodes,         // the topology has no nodes
        NodeCreateFails, // the node instance cannot be created
        NodeQueryFails,  // the node does not offer the control interface
    };
    Q_ENUM(TopologyFault)

    // Where an unplug is injected by itself.
    enum class UnplugAt { Never, UpgradeCommand, DriveUp, FilesWritten, DriveGone };
    Q_ENUM(UnplugAt)

    // Delays in production milliseconds; each is also shortened by the
    // program's time seam (timescale).
    struct Delays {
        int driveAppearMs = 1500; // after 0x03 / 0x05
        int driveGoMs = 3000;     // after output.zip and MD5.txt were written
        int returnMs = 2000;      // after the drive has gone
        int exportHoldMs = 20000; // the export drive stays this long
        int watchMs = 200;        // how often the drive is looked at
        int listMs = 300;         // plugged in: notified, then listed after this
    };

    struct Faults {
        int failExchanges = 0;       // the next N property requests fail
        QSet<int> unansweredQueries; // queries of these commands always fail
        ReplyFault reply = ReplyFault::None;
        bool textWithoutZero = false; // text replies lack their ending zero byte
        bool enumerationFails = false;
        ListStep enumerationStep = ListStep::CreateEnumerator;
        bool bindFails = false;
        bool noExtensionNode = false;
        TopologyFault topology = TopologyFault::None;
        bool noDrive = false;         // 0x03 / 0x05: the camera never shows its drive
        bool driveNeverGoes = false;  // files written, but the drive stays
        bool neverReturns = false;    // the drive goes and the camera does not return
        bool otherVersions = false;   // a good package installs other versions
        bool volumeOpenFails = false; // the camera's volume cannot be opened
        UnplugAt unplugAt = UnplugAt::Never;
        QSet<ProcAmp> procAmpRangeFails;
        bool procAmpUnavailable = false;
        bool powerLineFails = false;
        bool noSpeaker = false;
        int failedRegistrations = 0; // notification registrations that fail
    };

    // The camera's adjustable settings, as the camera holds them.
    struct Settings {
        QMap<int, int> bytes; // one-byte settings by command code (0x01, 0x02, 0x06, 0x07)
        QMap<ProcAmp, int> procAmp;
        int powerLine = 1;
        float speakerLevel = 0.5f;
        bool speakerMuted = false;
    };

    // A volume other than the camera's drive (a system disk, another stick).
    struct OtherVolume {
        QString name;
        quint32 deviceNumber = 0;
        QString parentId;
        bool removableOrFixed = true;
        bool beforeCamera = false; // listed before the camera's drive
    };

    explicit SimCamera(QObject *parent = nullptr);
    ~SimCamera() override;

    // Identity and versions.
    QString vid = QStringLiteral("2207");
    QString pid = QStringLiteral("0017");
    QString description = QStringLiteral("Pellary 888");
    QString externalVersion = QStringLiteral("V1.2.7");
    QString serialNumber = QStringLiteral("PL88822070A1B2C3");
    QString programVersion = QStringLiteral("1.2.7.240611");
    QString bootVersion = QStringLiteral("1.0.3");
    QByteArray devicePath() const;
    QByteArray speakerConnectorId() const;
    quint32 driveDeviceNumber = 3;
    QString driveParentId() const;

    Delays delays;
    // Like real systems, a plug-in is announced before the camera is listed
    // (device nodes changed, capture interface arrived), and again once it
    // is listed. Off: listed first, then announced.
    bool notifyBeforeListed = true;
    Faults faults;
    Settings settings;
    QVector<OtherVolume> otherVolumes;
    QVector<VideoInput> otherInputs; // listed before the camera

    State state() const { return m_state; }
    // The directory that stands for the drive (exists only while present).
    QString driveRoot() const;
    // The directory that stands for another volume; otherVolumeRoot also
    // creates it.
    QString otherVolumePath(const QString &name) const;
    QString otherVolumeRoot(const QString &name) const;

    // Counts of what is held open through the boundary (for leak checks).
    int binds = 0; // every bind of a capture device
    int openDevices = 0;
    int openNodes = 0;
    int openVolumes = 0;
    int openEndpointVolumes = 0;
    int volumeScans = 0; // every listing of the volumes
    // Every frame written to the extension unit, in order.
    QVector<Frame> writtenFrames;
    int installs = 0; // finished installs, good or bad

    // Hand controls (also used by tests).
    void plug();                     // back as a capture device (see notifyBeforeListed)
    void unplug();                   // gone in every form
    void enterDrive(bool forExport); // as if 0x03 / 0x05 had been sent, without delay
    void returnToVideo();            // leave the drive form at once

    // Called through the boundary.
    int extensionWrite(const Frame &frame);
    int extensionRead(Frame &frame);
    bool takeFailure();

signals:
    void stateChanged(platform::sim::SimCamera::State state);
    void settingsChanged();
    void notify(int flag, QString vid, QString pid);

private:
    void setState(State state);
    void scheduleDrive(bool forExport);
    void showDrive(bool forExport);
    void removeDrive();
    void removeDriveFolder(int attempt);
    void watchDrive();
    void install();
    void emitLater(int flag, const QString &vid = QString(), const QString &pid = QString());
    // The two notifications of the camera leaving video mode.
    void announceVideoGone();
    bool unplugIfAt(UnplugAt step);
    QByteArray replyPayload(int command) const;
    // The "config.tar" of the export drive: a tar archive of small
    // configuration files made from the camera's identity and settings.
    QByteArray configArchive() const;

    State m_state = State::Video;
    bool m_filesSeen = false;
    QTemporaryDir m_base;
    QTimer m_watch;
    int m_pendingQuery = -1;
    quint64 m_generation = 0; // invalidates scheduled steps after a change of plan
};

} // namespace platform::sim
