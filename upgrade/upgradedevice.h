#pragma once

#include "device/pollingwait.h"

#include <QString>

// What the upgrade sequence and the configuration export ask of the camera
// side: the command channel, the waits while the camera changes form and the
// version check.
class UpgradeDevice
{
public:
    virtual ~UpgradeDevice() = default;

    // 0 no camera, 1 camera as a video device, 2 camera's drive present.
    virtual int deviceMode() const = 0;
    // Command 0x03: switch to mass-storage mode for an upgrade. 0 when written.
    virtual int sendUvcUpgradeCmd() = 0;
    // Command 0x05 with payload 0x00: mass-storage mode for an export. 0 when written.
    virtual int sendExportCmd() = 0;
    // The waits poll once per pass of `wait` (one second) and give -1 after
    // their passes or as soon as a pass is stopped.
    // 0 once the camera's drive is present (5 passes); its root is then driveRoot().
    virtual int waitUpanUp(const PassWait &wait) = 0;
    // 0 once the camera's drive has gone (180 passes).
    virtual int waitUpanDown(const PassWait &wait) = 0;
    // 0 once the camera is listed as a video device again (10 passes).
    virtual int waitUvcDeviceUp(const PassWait &wait) = 0;
    // Root of the camera's drive as last found ("E:" or a directory).
    virtual QString driveRoot() const = 0;
    // 0 when the camera reports exactly these boot and program versions.
    virtual int checkVersion(const QString &bootVersion, const QString &programVersion) = 0;
};
