/*
 * Forwards the upgrade interface's calls to the locator and the camera commands, both held by
 * reference, so both must outlive the adapter. Only the export command and the version check do
 * more than pass a call through.
 */
#include "upgrade/deviceupgradeadapter.h"

#include "device/cameracommands.h"
#include "device/devicelocator.h"
#include "device/uvcextension.h"
#include "device/uvcframe.h"

DeviceUpgradeAdapter::DeviceUpgradeAdapter(DeviceLocator &locator, CameraCommands &commands)
    : m_locator(locator), m_commands(commands)
{
}

int DeviceUpgradeAdapter::deviceMode() const
{
    return m_locator.deviceMode;
}

int DeviceUpgradeAdapter::sendUvcUpgradeCmd()
{
    return m_commands.sendUvcUpgradeCmd();
}

int DeviceUpgradeAdapter::sendExportCmd()
{
    // The export command carries a single zero byte as its payload.
    const unsigned char payload = 0x00;
    return UvcExtension::setUvcExtendData(uvcframe::ExportMode, &payload, 1);
}

int DeviceUpgradeAdapter::waitUpanUp(const PassWait &wait)
{
    return m_locator.waitUpanUp(wait);
}

int DeviceUpgradeAdapter::waitUpanDown(const PassWait &wait)
{
    return m_locator.waitUpanDown(wait);
}

int DeviceUpgradeAdapter::waitUvcDeviceUp(const PassWait &wait)
{
    return m_locator.waitUvcDeviceUp(wait);
}

QString DeviceUpgradeAdapter::driveRoot() const
{
    return m_locator.driveRoot;
}

int DeviceUpgradeAdapter::checkVersion(const QString &bootVersion, const QString &programVersion)
{
    // checkVersion() takes no arguments, so the wanted versions must be stored on the commands
    // object before it is called.
    m_commands.wantedBootVersion = bootVersion;
    m_commands.wantedProgramVersion = programVersion;
    return m_commands.checkVersion();
}
