#pragma once

#include "upgrade/upgradedevice.h"

class CameraCommands;
class DeviceLocator;

// The upgrade's view of the device layer: the waits from the locator,
// commands and the version check from the camera commands.
class DeviceUpgradeAdapter : public UpgradeDevice
{
public:
    DeviceUpgradeAdapter(DeviceLocator &locator, CameraCommands &commands);

    int deviceMode() const override;
    int sendUvcUpgradeCmd() override;
    int sendExportCmd() override;
    int waitUpanUp(const PassWait &wait) override;
    int waitUpanDown(const PassWait &wait) override;
    int waitUvcDeviceUp(const PassWait &wait) override;
    QString driveRoot() const override;
    int checkVersion(const QString &bootVersion, const QString &programVersion) override;

private:
    DeviceLocator &m_locator;
    CameraCommands &m_commands;
};
