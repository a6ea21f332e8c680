#pragma once

#include "upgrade/cdeviceupgradebean.h"

#include <QList>
#include <QString>
#include <QtGlobal>

class QSettings;

// The upgrade history file: an ini file holding a ring of at most 100 records
// in groups "1".."100", with group "startorder" key "StartNum" naming the group
// the next record goes to.
class UpgradeHistory
{
public:
    static constexpr int kRingSize = 100;
    // 100 records take a few KiB; a larger file is not parsed but set aside,
    // so that a damaged or planted file can neither exhaust memory nor stall
    // the window.
    static constexpr qint64 kMaxFileBytes = 1024 * 1024;

    explicit UpgradeHistory(const QString &filePath);

    // "upgradeHistory.ini" in the program's data folder (see AppPaths).
    static QString defaultPath();
    // Where a file too large to read is moved: the file name plus ".bad".
    QString setAsidePath() const;

    // All stored records, newest first across the wrap of the ring. Groups
    // the file does not have are skipped rather than shown as blank rows; the
    // previous turn ends at the first of them. A StartNum outside 1..100 with
    // records present is not trusted: the ring goes on after the records.
    QList<CDeviceUpgradeBean> load() const;

    // Writes one record into the next slot of the ring and advances StartNum.
    // A StartNum that cannot be trusted never makes it replace a record while
    // a slot is free. False, logged at critical level, when the file could
    // not be written.
    bool append(const CDeviceUpgradeBean &record) const;

    // Truncates the file to 0 bytes (it is kept, not deleted).
    bool clear() const;

private:
    // False when the file is too large and could not be moved out of the way.
    bool setAsideIfTooLarge() const;
    // The group the next record goes to (0 for an empty file: group 1).
    int nextSlot(QSettings &settings, const QStringList &groups) const;

    QString m_filePath;
};
