#pragma once

#include "upgrade/cdeviceupgradebean.h"

#include <QByteArray>
#include <QString>

// The support bundle: one zip holding the log and its previous file, the
// upgrade history, the newest crash report and a short system.txt. Nothing
// else is collected, and secrets the log may hold (access tokens,
// signatures, nonces) are blanked in the copies.
class SupportBundle
{
public:
    // What system.txt says beyond what the program can read itself.
    struct SystemFacts {
        QString cameraName;    // empty when no camera was found
        QString cameraVersion; // the version the camera reports
        QString serialNumber;
        QString cloudResult; // the cloud check's last result, in words
    };

    // The cloud client's current record in words, for SystemFacts::cloudResult.
    static QString cloudResultText(const CDeviceUpgradeBean &record);

    // The text of system.txt: program version, system, Qt version, backend,
    // the camera and the cloud check.
    static QString systemText(const SystemFacts &facts);

    // The newest "*.dmp" file of the crash report folder; empty when none.
    static QString newestCrashReport(const QString &dumpFolder);

    // A log text with secrets blanked ("[removed]").
    static QByteArray redact(const QByteArray &logText);

    // Writes the bundle for this process's files (AppPaths) to `zipPath`,
    // replacing it. False with `error` set when it could not be written;
    // a file that does not exist is left out.
    static bool write(const QString &zipPath, const SystemFacts &facts, QString *error);
};
