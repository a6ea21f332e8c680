#pragma once

// Finds the camera in its two forms (capture device, mass-storage drive),
// keeps what it found, and offers the polling waits used while the camera
// changes form. Owns no widgets: the page shows what a discovery found when
// discovered() arrives.

#include "device/pollingwait.h"
#include "platform/platform.h"

#include <QObject>
#include <QString>
#include <QVector>

class CameraCommands;

class DeviceLocator : public QObject
{
    Q_OBJECT
public:
    // Records of the drive lookup, built anew on every lookup.
    struct VolumeRecord {
        QString driveRoot;
        quint32 deviceNumber = 0;
    };
    struct UsbDiskRecord {
        quint32 deviceNumber = 0;
        QString parentId; // upper-cased, begins with USB\VID
    };
    struct DrivePair {
        QString driveRoot;
        QString parentId;
    };

    explicit DeviceLocator(CameraCommands *commands, QObject *parent = nullptr);

    int getFirstMatchMachine(const char *name);
    // Runs a discovery and returns the new deviceMode (0, 1 or 2).
    int findDevice();

    int GetDevPfad_Num(QVector<VolumeRecord> *volumes);
    int getUsbDiskList(QVector<UsbDiskRecord> *disks);
    int getUpanDriveList(QVector<DrivePair> *pairs);
    int findUpanDevice();
    int checkUpanDevice();
    int findUvcDevice();

    // The waits while the camera changes form, as passes of a one-second
    // poll; `wait` replaces the plain one-second pass (to make a wait stoppable).
    int waitUpanUp(const PassWait &wait = {});
    int waitUpanDown(const PassWait &wait = {});
    int waitUvcDeviceUp(const PassWait &wait = {});

    // Reaction to a hot-plug notification: ignored while upgrading,
    // otherwise a full discovery.
    void usbEventProc(int flag, const QString &vid, const QString &pid);

    int deviceMode = 0;
    platform::VideoInput currentCamera; // set in mode 1
    QString deviceName;
    QString picturePath;
    QString driveRoot;      // the camera's drive: "E:" or a directory
    bool upgrading = false; // set by the page while an upgrade runs

signals:
    void uvcDeviceDown();
    void deviceNameChanged(const QString &name);
    // A discovery has ended with `mode`; the members hold what it found.
    void discovered(int mode);
    // A camera was found by a hot-plug discovery; the cloud client checks
    // for a newer version of `version`.
    void checkUpdateRequested(const QString &version);

private:
    QVector<platform::VideoInput> cameras() const;

    CameraCommands *m_commands;
};
