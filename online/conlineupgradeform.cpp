/*
 * Shows the current and offered versions from a CDeviceUpgradeBean and, when the start button is
 * pressed, emits sigStartDownload and swaps the button for the progress bar and status label;
 * progress arrives from outside through setDownloadProgress.
 */
#include "conlineupgradeform.h"

#include "ui_conlineupgradeform.h"

#include <QEvent>

COnlineUpgradeForm::COnlineUpgradeForm(QWidget *parent)
    : DialogEx(parent), ui(new Ui::COnlineUpgradeForm)
{
    ui->setupUi(this);
    // The versions come from the camera and the network: shown as they are,
    // never interpreted as markup.
    ui->lblCurVer->setTextFormat(Qt::PlainText);
    ui->lblNewVer->setTextFormat(Qt::PlainText);
    setMaxButtonVisible(false);
    // Puts the dialog in its initial state using the default-constructed bean: start button shown,
    // progress bar at 0 and hidden, status hidden.
    setUpgradeBean(m_bean);
}

COnlineUpgradeForm::~COnlineUpgradeForm()
{
    delete ui;
}

void COnlineUpgradeForm::setUpgradeBean(const CDeviceUpgradeBean &bean)
{
    m_bean = bean;
    ui->lblCurVer->setText(bean.strCurVersion);
    ui->lblNewVer->setText(bean.strNewVersion);
    ui->progressBar->setValue(0);
    ui->progressBar->hide();
    ui->lblStatus->hide();
    ui->btnStargrader->show();
}

void COnlineUpgradeForm::setDownloadProgress(qint64 percent)
{
    ui->progressBar->setValue(int(percent));
}

void COnlineUpgradeForm::on_btnStargrader_clicked()
{
    // The button is hidden after the signal, so this dialog asks for the download only once until
    // setUpgradeBean shows the button again.
    emit sigStartDownload();
    ui->btnStargrader->hide();
    ui->progressBar->show();
    ui->lblStatus->show();
}

void COnlineUpgradeForm::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
    DialogEx::changeEvent(event);
}
