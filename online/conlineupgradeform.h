#pragma once

#include "ui/dialogex.h"
#include "upgrade/cdeviceupgradebean.h"

namespace Ui
{
class COnlineUpgradeForm;
}

// The online upgrade dialog: offers the version found by the cloud client
// and shows the download's progress once the user starts it.
class COnlineUpgradeForm : public DialogEx
{
    Q_OBJECT
public:
    explicit COnlineUpgradeForm(QWidget *parent = nullptr);
    ~COnlineUpgradeForm() override;

    // Shows the offer: both versions, the start button, no progress.
    void setUpgradeBean(const CDeviceUpgradeBean &bean);
    void setDownloadProgress(qint64 percent);

signals:
    void sigStartDownload();

protected:
    void changeEvent(QEvent *event) override;

private slots:
    void on_btnStargrader_clicked();

private:
    CDeviceUpgradeBean m_bean;
    Ui::COnlineUpgradeForm *ui;
};
