#pragma once

#include <QString>

// What the upgrade sequence and the configuration export ask of the camera
// side: the command channel, the discovery checks and the version check. The
// waits are built on the three checks by the callers.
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
    // 0 when the camera's drive is present; its root is then driveRoot().
    virtual int findUpanDevice() = 0;
    // 0 while the camera's drive is still present, -1 once it has gone.
    virtual int checkUpanDevice() = 0;
    // 0 when the camera is listed as a video device again.
    virtual int findUvcDevice() = 0;
    // Root of the camera's drive as last found ("E:" or a directory).
    virtual QString driveRoot() const = 0;
    // 0 when the camera reports exactly these boot and program versions.
    virtual int checkVersion(const QString &bootVersion, const QString &programVersion) = 0;
};
