#include "upgrade/upgradesequence.h"

#include "upgrade/firmwarepackage.h"
#include "upgrade/upgradedevice.h"

#include <QtDebug>

UpgradeSequence::UpgradeSequence(UpgradeDevice *device, QObject *host)
    : HostedTask(host), m_device(device)
{
    connect(&m_transfer, &PackageTransfer::progress, this, &UpgradeSequence::copyProgress);
}

QString UpgradeSequence::stepText(Step step)
{
    switch (step) {
    case SwitchingMode:
        return tr("Switching to upgrade mode");
    case CopyingPackage:
        return tr("Copying package");
    case Installing:
        return tr("Installing on the camera");
    case WaitingForCamera:
        return tr("Waiting for the camera");
    case Verifying:
        return tr("Verifying");
    }
    return QString();
}

void UpgradeSequence::abandon()
{
    HostedTask::abandon();
    m_transfer.cancel();
}

void UpgradeSequence::fail(const char *message)
{
    if (abandoned())
        return; // a stopped sequence reports nothing
    qCritical() << message;
    emit verdict(false);
}

UpgradeSequence::Outcome UpgradeSequence::run(const QString &packagePath)
{
    Running running(this);
    m_packagePath = packagePath;
    if (firmwarepackage::loadBootAndProgramVersion(packagePath, m_bootVersion, m_programVersion) !=
        0) {
        emit verdict(false);
        return PackageRejected;
    }

    switch (m_device->deviceMode()) {
    case 2:
        transmitFile();
        break;
    case 1:
        emit stepChanged(SwitchingMode);
        m_device->sendUvcUpgradeCmd();
        if (m_device->waitUpanUp(secondPass()) == 0)
            transmitFile();
        else
            fail("upan up timeout");
        break;
    default:
        // Nothing to upgrade: no command, no verdict.
        break;
    }
    return abandoned() ? Abandoned : Finished;
}

int UpgradeSequence::transmitFile()
{
    Running running(this);
    emit stepChanged(CopyingPackage);
    const PackageTransfer::Result copied = m_transfer.run(m_packagePath, m_device->driveRoot());
    if (abandoned() || copied == PackageTransfer::Cancelled)
        return 0;
    if (copied != PackageTransfer::Ok) {
        // Nothing usable reached the drive: waiting for the camera would
        // only end in a time-out minutes later.
        emit verdict(false);
        return 0;
    }

    emit stepChanged(Installing);
    if (m_device->waitUpanDown(secondPass()) != 0) {
        fail("upan down timeout");
        return 0;
    }
    emit stepChanged(WaitingForCamera);
    if (m_device->waitUvcDeviceUp(secondPass()) != 0) {
        fail("uvc device up timeout");
        return 0;
    }
    waitSeconds(2);
    if (abandoned())
        return 0;

    emit stepChanged(Verifying);
    if (m_device->checkVersion(m_bootVersion, m_programVersion) != 0) {
        fail("checkVersion() != 0");
        return -1;
    }
    qInfo() << "upgrade success";
    emit verdict(true);
    return 0;
}
