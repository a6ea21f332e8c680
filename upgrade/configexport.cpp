/*
 * Sends the export command, waits for the camera's drive to appear, then copies config.tar from
 * the drive root into the download folder under a name made from the serial number and a
 * timestamp. The command, the wait and the copy each return -1 on failure.
 */
#include "upgrade/configexport.h"

#include "upgrade/safefilename.h"
#include "upgrade/upgradedevice.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QtDebug>

ConfigExport::ConfigExport(UpgradeDevice *device, QObject *host)
    : HostedTask(host), m_device(device)
{
}

QString ConfigExport::downloadFolder() const
{
    return m_folder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::DownloadLocation)
                              : m_folder;
}

// right(8) keeps the last eight characters, or the whole serial when it is shorter: "SN12345678AB"
// gives "345678AB_", then the 14-digit timestamp and ".tar".
QString ConfigExport::exportFileName(const QString &serialNumber, const QDateTime &when)
{
    // The serial number comes from the camera: a name that is not a plain
    // file name is replaced, so the archive always lands in the folder.
    return filenames::safeFileName(serialNumber.right(8) + QLatin1Char('_') +
                                   when.toString(QStringLiteral("yyyyMMddhhmmss"))) +
           QStringLiteral(".tar");
}

int ConfigExport::exportConfiguration(const QString &serialNumber, QString &path)
{
    Running running(this);
    if (m_device->sendExportCmd() != 0)
        return -1;
    // Logged only when the task was not abandoned.
    if (m_device->waitUpanUp(secondPass()) != 0) {
        if (!abandoned())
            qCritical() << "export: drive not found";
        return -1;
    }

    const QString folder = downloadFolder();
    // `path` is filled before the copy, so it names the destination even when the copy then fails.
    path = folder + QLatin1Char('/') +
           exportFileName(serialNumber, m_clock ? m_clock() : QDateTime::currentDateTime());
    QDir().mkpath(folder);
    // QFile::copy does not overwrite an existing file, so an earlier export of the same name is
    // removed first.
    if (QFile::exists(path))
        QFile::remove(path);
    const QString source = m_device->driveRoot() + QStringLiteral("/config.tar");
    QFile archive(source);
    if (!archive.copy(path)) {
        qCritical() << "export: copy fail" << source << archive.errorString();
        return -1;
    }
    return 0;
}
