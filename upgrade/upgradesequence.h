#pragma once

#include "upgrade/hostedtask.h"
#include "upgrade/transfer.h"

#include <QString>

class UpgradeDevice;

// One firmware upgrade from the package check to the verdict: switch the
// camera to its drive, place the package and checksum file on it, wait for
// the drive to go and the camera to return, and compare its versions with
// the package's. Owns no widgets; the page shows what it reports.
class UpgradeSequence : public HostedTask
{
    Q_OBJECT
public:
    // The steps the user waits through, in order.
    enum Step { SwitchingMode, CopyingPackage, Installing, WaitingForCamera, Verifying };
    Q_ENUM(Step)

    enum Outcome {
        PackageRejected, // the Version entry could not be read; the camera was not touched
        Finished,        // the steps ran (a verdict was given when the camera was found)
        Abandoned,       // the host went away or the application is ending; no verdict
    };
    Q_ENUM(Outcome)

    // Why the last failed verdict was given, for the user to act on.
    enum Failure {
        NoFailure,
        PackageInvalid, // not a zip, or no readable Version entry
        NoDrive,        // the camera did not switch to its drive
        DriveStayed,    // the drive did not go away after the files were written
        CameraNotBack,  // the camera did not return as a video device
        OtherVersions,  // the camera reports versions other than the package's
        CopyFailed,     // the package or checksum file could not be written
        DownloadFailed, // the online package could not be fetched (set by the caller)
    };
    Q_ENUM(Failure)

    // `host` is the page whose destruction ends the sequence.
    UpgradeSequence(UpgradeDevice *device, QObject *host);

    // Reads the package's versions and runs the route for the device mode.
    // Returns when the sequence is over, having turned event loops meanwhile.
    Outcome run(const QString &packagePath);

    // Places the package on the drive, then waits for the install and checks
    // the versions. -1 when the final version check fails, otherwise 0.
    int transmitFile();

    // The user-facing name of a step, translated.
    static QString stepText(Step step);
    // A short, translated reason for a failure; `detail` is the system's
    // reason where one exists (a failed copy).
    static QString failureText(Failure failure, const QString &detail = QString());

    // Why the last verdict of this sequence was a failure; NoFailure after a
    // success or before any verdict.
    Failure failure() const { return m_failure; }
    QString failureDetail() const { return m_failureDetail; }

public slots:
    void abandon() override;

signals:
    void stepChanged(UpgradeSequence::Step step);
    void copyProgress(int percent);
    void verdict(bool success);

private:
    // Logs the message and reports failure, unless the sequence was stopped.
    void fail(Failure failure, const char *message);
    // Reports a failed verdict with its reason.
    void failed(Failure failure, const QString &detail = QString());

    UpgradeDevice *m_device;
    PackageTransfer m_transfer;
    QString m_packagePath;
    QString m_bootVersion;
    QString m_programVersion;
    Failure m_failure = NoFailure;
    QString m_failureDetail;
};
