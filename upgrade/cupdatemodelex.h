#pragma once

#include "upgrade/cdeviceupgradebean.h"

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

// Table model over the page's upgrade history list (newest first): device
// name, pre-upgrade version, new version, verdict and time. It shows text
// only; the table's look comes from its style sheet.
class CUpdateModelEx : public QAbstractTableModel
{
    Q_OBJECT
public:
    // `records` stays owned by the caller and must outlive the model.
    explicit CUpdateModelEx(QList<CDeviceUpgradeBean> *records, QObject *parent = nullptr);
    ~CUpdateModelEx() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // Tells the views that the whole list changed.
    void refresh();

private:
    QList<CDeviceUpgradeBean> *m_records;
    QStringList m_titles;
};
