#pragma once

#include "upgrade/hostedtask.h"

#include <QDateTime>
#include <QString>

#include <functional>

class UpgradeDevice;

// Copies the camera's configuration archive ("config.tar" on its drive) into
// the download folder as "<last 8 of serial>_<yyyyMMddhhmmss>.tar".
class ConfigExport : public HostedTask
{
    Q_OBJECT
public:
    // `host` is the page whose destruction ends a running export.
    ConfigExport(UpgradeDevice *device, QObject *host);

    // Sends command 0x05, waits up to five seconds for the drive and copies
    // the archive, replacing a file of the same name. Stores the destination
    // in `path` once it is known. 0 on success, -1 otherwise.
    int exportConfiguration(const QString &serialNumber, QString &path);

    // Where exports go; the user's download folder unless set.
    void setDownloadFolder(const QString &folder) { m_folder = folder; }
    QString downloadFolder() const;
    // The clock that stamps the file name; the local time unless set.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    static QString exportFileName(const QString &serialNumber, const QDateTime &when);

private:
    UpgradeDevice *m_device;
    QString m_folder;
    std::function<QDateTime()> m_clock;
};
