/*
 * Presents the caller-owned history list as a five-column table of text, reading the list on every
 * call instead of keeping a copy. After the list changes, refresh() resets the model so that views
 * read it again.
 */
#include "upgrade/cupdatemodelex.h"

namespace
{
constexpr int kColumnCount = 5;
}

CUpdateModelEx::CUpdateModelEx(QList<CDeviceUpgradeBean> *records, QObject *parent)
    : QAbstractTableModel(parent), m_records(records)
{
    m_titles << tr("Device name") << tr("Pre-upgrade version") << tr("Upgrade version")
             << tr("Upgrade results") << tr("Time");
}

CUpdateModelEx::~CUpdateModelEx() = default;

int CUpdateModelEx::rowCount(const QModelIndex &) const
{
    return m_records->size();
}

int CUpdateModelEx::columnCount(const QModelIndex &) const
{
    return kColumnCount;
}

QVariant CUpdateModelEx::data(const QModelIndex &index, int role) const
{
    // A row past the end of the list can come from an index taken before the list changed without
    // refresh(). That row, a non-display role or a column past 4 each give an empty QVariant.
    if (!index.isValid() || index.row() >= m_records->size() || role != Qt::DisplayRole ||
        index.column() >= kColumnCount)
        return QVariant();

    const CDeviceUpgradeBean &record = m_records->at(index.row());
    switch (index.column()) {
    case 0:
        return record.strDevName;
    case 1:
        return record.strCurVersion;
    case 2:
        return record.strNewVersion;
    case 3:
        // Any status other than UpgradeSucceeded reads as failed, including the cloud client's
        // check and download codes.
        return record.nStatus == CDeviceUpgradeBean::UpgradeSucceeded ? tr("Upgrade succeeded")
                                                                      : tr("Upgrade failed");
    // Column 4, the only one left after the guard, is the time text.
    default:
        return record.strDate;
    }
}

QVariant CUpdateModelEx::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::DisplayRole && orientation == Qt::Horizontal && section >= 0 &&
        section < m_titles.size())
        return m_titles.at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

void CUpdateModelEx::refresh()
{
    // An empty reset pair is enough: the data lives in the shared list, so views only need to be
    // told to read it again.
    beginResetModel();
    endResetModel();
}
