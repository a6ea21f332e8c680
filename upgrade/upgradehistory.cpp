#include "upgrade/upgradehistory.h"

#include "app/apppaths.h"

#include <algorithm>

#include <QFile>
#include <QSettings>

namespace
{

const QString kOrderGroup = QStringLiteral("startorder");
const QString kStartNum = QStringLiteral("StartNum");
const QString kDevName = QStringLiteral("DevName");
const QString kCurVersion = QStringLiteral("CurVersion");
const QString kNewVersion = QStringLiteral("NewVersion");
const QString kStatus = QStringLiteral("Status");
const QString kDate = QStringLiteral("Date");

int readStartNum(QSettings &settings)
{
    settings.beginGroup(kOrderGroup);
    const int n = settings.value(kStartNum).toInt(); // missing or not a number: 0
    settings.endGroup();
    return n;
}

// Reads group `slot`; false when the file has no such group. A record is
// kept even without a device name: an upgrade that began with the camera
// already in drive mode is recorded without one.
bool readRecord(QSettings &settings, const QStringList &groups, int slot,
                CDeviceUpgradeBean *record)
{
    const QString group = QString::number(slot);
    if (!groups.contains(group))
        return false;
    settings.beginGroup(group);
    record->strDevName = settings.value(kDevName).toString();
    record->strCurVersion = settings.value(kCurVersion).toString();
    record->strNewVersion = settings.value(kNewVersion).toString();
    record->nStatus = settings.value(kStatus).toInt();
    record->strDate = settings.value(kDate).toString();
    settings.endGroup();
    return true;
}

} // namespace

UpgradeHistory::UpgradeHistory(const QString &filePath) : m_filePath(filePath) {}

QString UpgradeHistory::defaultPath()
{
    return AppPaths::historyFile();
}

QList<CDeviceUpgradeBean> UpgradeHistory::load() const
{
    QSettings settings(m_filePath, QSettings::IniFormat);
    const int startNum = readStartNum(settings);
    const QStringList groups = settings.childGroups();

    QList<CDeviceUpgradeBean> records;
    CDeviceUpgradeBean record;
    // The current turn of the ring: StartNum - 1 down to 1.
    for (int slot = std::min(startNum - 1, kRingSize); slot >= 1; --slot) {
        if (readRecord(settings, groups, slot, &record))
            records.append(record);
    }
    // The previous turn: 100 down to StartNum, until the first unused slot.
    if (startNum <= kRingSize) {
        for (int slot = kRingSize; slot >= std::max(startNum, 1); --slot) {
            if (!readRecord(settings, groups, slot, &record))
                break;
            records.append(record);
        }
    }
    return records;
}

void UpgradeHistory::append(const CDeviceUpgradeBean &record) const
{
    QSettings settings(m_filePath, QSettings::IniFormat);
    const int n = readStartNum(settings);
    int slot;
    int next;
    if (n <= 0) {
        slot = 1;
        next = 2;
    } else if (n < kRingSize) {
        slot = n;
        next = n + 1;
    } else {
        // A hand-edited StartNum above the ring writes into the last slot.
        slot = kRingSize;
        next = 1;
    }

    settings.beginGroup(kOrderGroup);
    settings.setValue(kStartNum, next);
    settings.endGroup();

    settings.beginGroup(QString::number(slot));
    settings.remove(QString()); // replace whatever the slot held
    settings.setValue(kDevName, record.strDevName);
    settings.setValue(kCurVersion, record.strCurVersion);
    settings.setValue(kNewVersion, record.strNewVersion);
    settings.setValue(kStatus, int(record.nStatus));
    settings.setValue(kDate, record.strDate);
    settings.endGroup();
}

bool UpgradeHistory::clear() const
{
    QFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.close();
    return true;
}
