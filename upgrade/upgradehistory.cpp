#include "upgrade/upgradehistory.h"

#include "app/apppaths.h"

#include <algorithm>

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSet>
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

// StartNum as written, or 0 when missing or not a number. Read as a 64-bit
// number so that no value in the file can overflow the ring arithmetic.
qint64 readStartNum(QSettings &settings)
{
    settings.beginGroup(kOrderGroup);
    bool ok = false;
    const qint64 n = settings.value(kStartNum).toLongLong(&ok);
    settings.endGroup();
    return ok ? n : 0;
}

bool isRecordGroup(const QString &group)
{
    bool ok = false;
    const int slot = group.toInt(&ok);
    return ok && slot >= 1 && slot <= UpgradeHistory::kRingSize && group == QString::number(slot);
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

QString UpgradeHistory::setAsidePath() const
{
    return m_filePath + QStringLiteral(".bad");
}

bool UpgradeHistory::setAsideIfTooLarge() const
{
    const QFileInfo info(m_filePath);
    if (!info.isFile() || info.size() <= kMaxFileBytes)
        return true;
    const QString aside = setAsidePath();
    QFile::remove(aside);
    if (QFile::rename(m_filePath, aside)) {
        qWarning() << "upgrade history of" << info.size() << "bytes is too large, set aside as"
                   << aside;
        return true;
    }
    qCritical() << "upgrade history of" << info.size()
                << "bytes is too large and cannot be set aside:" << m_filePath;
    return false;
}

int UpgradeHistory::nextSlot(QSettings &settings, const QStringList &groups) const
{
    const qint64 n = readStartNum(settings);
    if (n >= 1 && n <= kRingSize)
        return int(n);
    QSet<int> used;
    for (const QString &group : groups) {
        if (isRecordGroup(group))
            used.insert(group.toInt());
    }
    if (used.isEmpty())
        return 0; // a new or cleared history
    // Records without a usable StartNum (edited by hand): the ring goes on
    // in the first free slot, or after the newest record when all are used.
    qWarning() << "upgrade history: StartNum" << n << "is not a slot of the ring";
    for (int slot = 1; slot <= kRingSize; ++slot) {
        if (!used.contains(slot))
            return slot;
    }
    int newest = 1;
    QString newestDate;
    for (int slot = 1; slot <= kRingSize; ++slot) {
        const QString date =
            settings.value(QString::number(slot) + QLatin1Char('/') + kDate).toString();
        if (date > newestDate) {
            newest = slot;
            newestDate = date;
        }
    }
    return newest % kRingSize + 1;
}

QList<CDeviceUpgradeBean> UpgradeHistory::load() const
{
    QList<CDeviceUpgradeBean> records;
    if (!setAsideIfTooLarge())
        return records;
    QSettings settings(m_filePath, QSettings::IniFormat);
    const QStringList groups = settings.childGroups();
    const int startNum = nextSlot(settings, groups);

    CDeviceUpgradeBean record;
    // The current turn of the ring: StartNum - 1 down to 1.
    for (int slot = startNum - 1; slot >= 1; --slot) {
        if (readRecord(settings, groups, slot, &record))
            records.append(record);
    }
    // The previous turn: 100 down to StartNum, until the first unused slot.
    for (int slot = kRingSize; slot >= std::max(startNum, 1); --slot) {
        if (!readRecord(settings, groups, slot, &record))
            break;
        records.append(record);
    }
    return records;
}

bool UpgradeHistory::append(const CDeviceUpgradeBean &record) const
{
    if (!setAsideIfTooLarge()) {
        qCritical() << "write upgrade history fail:" << m_filePath;
        return false;
    }
    QSettings settings(m_filePath, QSettings::IniFormat);
    const int slot = std::max(nextSlot(settings, settings.childGroups()), 1);
    const int next = slot % kRingSize + 1;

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

    settings.sync();
    if (settings.status() != QSettings::NoError) {
        qCritical() << "write upgrade history fail:" << m_filePath << settings.status();
        return false;
    }
    return true;
}

bool UpgradeHistory::clear() const
{
    QFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.close();
    return true;
}
