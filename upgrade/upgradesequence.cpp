/*
 * Runs a firmware upgrade of the camera as a hosted task. run() reads the package's versions and,
 * when the camera is a video device, switches it to drive mode. transmitFile() then copies the
 * package, waits for the drive to go and the camera to return, and checks its versions. Steps go
 * out through stepChanged(), the outcome through a single verdict(), and a failure's kind and
 * detail are kept for failureText(). Abandoning cancels the copy and silences any later failure.
 */
#include "upgrade/upgradesequence.h"

#include "upgrade/firmwarepackage.h"
#include "upgrade/upgradedevice.h"

#include <QtDebug>

UpgradeSequence::UpgradeSequence(UpgradeDevice *device, QObject *host)
    : HostedTask(host), m_device(device)
{
    // Forwards each percentage the transfer reports while its run() spins a local loop.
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
    // Reached only for a value outside the enum.
    return QString();
}

QString UpgradeSequence::failureText(Failure failure, const QString &detail)
{
    switch (failure) {
    case NoFailure:
        break;
    case PackageInvalid:
        return tr("The file is not a firmware package (no Version entry, or not a zip).");
    case NoDrive:
        return tr("The camera did not switch to upgrade mode. Reconnect it and try again.");
    case DriveStayed:
        return tr("The camera's drive did not go away. Reconnect the camera and try again.");
    case CameraNotBack:
        return tr("The camera did not come back. Reconnect it and try again.");
    case OtherVersions:
        return tr("The camera reports other versions than the package's.");
    case CopyFailed:
        return detail.isEmpty()
                   ? tr("The package could not be copied to the camera.")
                   : tr("The package could not be copied to the camera: %1").arg(detail);
    case DownloadFailed:
        return tr("The package could not be downloaded. Check the connection and try again.");
    }
    return QString();
}

void UpgradeSequence::abandon()
{
    HostedTask::abandon();
    m_transfer.cancel();
}

// Used after device waits, which also end with -1 when the task is abandoned; the check keeps such
// an end from being reported as a time-out.
void UpgradeSequence::fail(Failure failure, const char *message)
{
    if (abandoned())
        return; // a stopped sequence reports nothing
    qCritical() << message;
    failed(failure);
}

void UpgradeSequence::failed(Failure failure, const QString &detail)
{
    m_failure = failure;
    m_failureDetail = detail;
    emit verdict(false);
}

UpgradeSequence::Outcome UpgradeSequence::run(const QString &packagePath)
{
    // Holding Running until return defers the self-deletion that a destroyed host triggers, so
    // members stay valid while this unwinds.
    Running running(this);
    m_packagePath = packagePath;
    m_failure = NoFailure;
    m_failureDetail.clear();
    // A package without readable versions is rejected before any command reaches the camera.
    if (firmwarepackage::loadBootAndProgramVersion(packagePath, m_bootVersion, m_programVersion) !=
        0) {
        failed(PackageInvalid);
        return PackageRejected;
    }

    switch (m_device->deviceMode()) {
    // The drive is already present, so the mode switch is skipped.
    case 2:
        transmitFile();
        break;
    case 1:
        emit stepChanged(SwitchingMode);
        m_device->sendUvcUpgradeCmd();
        if (m_device->waitUpanUp(secondPass()) == 0)
            transmitFile();
        else
            fail(NoDrive, "upan up timeout");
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
    // abandon() cancels the transfer; either way no verdict follows.
    if (abandoned() || copied == PackageTransfer::Cancelled)
        return 0;
    if (copied != PackageTransfer::Ok) {
        // Nothing usable reached the drive: waiting for the camera would
        // only end in a time-out minutes later.
        failed(CopyFailed, m_transfer.errorString());
        return 0;
    }

    emit stepChanged(Installing);
    if (m_device->waitUpanDown(secondPass()) != 0) {
        fail(DriveStayed, "upan down timeout");
        return 0;
    }
    emit stepChanged(WaitingForCamera);
    if (m_device->waitUvcDeviceUp(secondPass()) != 0) {
        fail(CameraNotBack, "uvc device up timeout");
        return 0;
    }
    // Returns early when abandoned, hence the check after it.
    waitSeconds(2);
    if (abandoned())
        return 0;

    emit stepChanged(Verifying);
    if (m_device->checkVersion(m_bootVersion, m_programVersion) != 0) {
        fail(OtherVersions, "checkVersion() != 0");
        // Only a version mismatch gives -1; other failures have already sent verdict(false) and
        // give 0.
        return -1;
    }
    qInfo() << "upgrade success";
    emit verdict(true);
    return 0;
}
