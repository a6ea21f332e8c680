#pragma once

#include "upgrade/cdeviceupgradebean.h"

#include <QList>
#include <QString>

// The upgrade history file: an ini file holding a ring of at most 100 records
// in groups "1".."100", with group "startorder" key "StartNum" naming the group
// the next record goes to.
class UpgradeHistory
{
public:
    static constexpr int kRingSize = 100;

    explicit UpgradeHistory(const QString &filePath);

    // "upgradeHistory.ini" in the program's data folder (see AppPaths).
    static QString defaultPath();

    // All stored records, newest first across the wrap of the ring. Groups
    // the file does not have (a StartNum edited by hand) are skipped rather
    // than shown as blank rows; the previous turn ends at the first of them.
    QList<CDeviceUpgradeBean> load() const;

    // Writes one record into the next slot of the ring and advances StartNum.
    void append(const CDeviceUpgradeBean &record) const;

    // Truncates the file to 0 bytes (it is kept, not deleted).
    bool clear() const;

private:
    QString m_filePath;
};
