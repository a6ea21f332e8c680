// The main page's side of the firmware upgrade and the configuration export:
// choosing the package, confirming, running the sequence under its overlay,
// the verdict with its history record, and the export's message boxes. The
// work itself is done by the classes in upgrade/.
#include "ui/widget.h"
#include "ui_widget.h"

#include "device/cameracommands.h"
#include "device/devicelocator.h"
#include "online/conlineupgrade.h"
#include "upgrade/configexport.h"
#include "upgrade/deviceupgradeadapter.h"
#include "upgrade/firmwarepackage.h"
#include "upgrade/postupgradequery.h"
#include "upgrade/upgradesequence.h"

#include <QDateTime>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QtDebug>

void Widget::initUpgrade()
{
    m_upgradeDevice = std::make_unique<DeviceUpgradeAdapter>(*m_locator, *m_commands);
    // Not children of the page: one still waiting when the page is destroyed
    // stops, touches nothing more and deletes itself.
    m_upgradeSequence = new UpgradeSequence(m_upgradeDevice.get(), this);
    m_configExport = new ConfigExport(m_upgradeDevice.get(), this);

    // A line under the overlay's wait text names the step under way and the
    // copy's percentage: an upgrade takes minutes and the fixed text alone
    // does not show that anything is happening.
    m_overlayStep = new QLabel(this);
    m_overlayStep->setStyleSheet(QStringLiteral("color: rgb(245, 245, 245);"));
    m_overlayStep->setAlignment(Qt::AlignCenter);
    m_overlayStep->hide();
    placeOverlayStep();

    connect(m_upgradeSequence, &UpgradeSequence::verdict, this, &Widget::onUpgradeVerdict);
    connect(m_upgradeSequence, &UpgradeSequence::stepChanged, this,
            [this](UpgradeSequence::Step step) {
                m_upgradeStep = UpgradeSequence::stepText(step);
                m_overlayStep->setText(m_upgradeStep);
            });
    connect(m_upgradeSequence, &UpgradeSequence::copyProgress, this, [this](int percent) {
        m_overlayStep->setText(QStringLiteral("%1 %2%").arg(m_upgradeStep).arg(percent));
    });

    queryAfterUpgradedTimerInit();
}

void Widget::placeOverlayStep()
{
    if (m_overlayStep)
        m_overlayStep->setGeometry(m_overlayText->x(), m_overlayText->geometry().bottom() + 1,
                                   m_overlayText->width(), 30);
}

void Widget::queryAfterUpgradedTimerInit()
{
    m_postUpgradeQuery = new PostUpgradeQuery([this] { return findDevice(); },
                                              [this] { return m_locator->upgrading; }, this);
}

void Widget::on_btnSelectFile_clicked()
{
    const QString path = QFileDialog::getOpenFileName(this, tr("select file"), QStringLiteral("."),
                                                      QStringLiteral("zip(*.zip);;all file(*)"));
    if (path.isEmpty())
        return;
    m_packagePath = path;
    ui->lineEditFilePath->setText(path);
    ui->btnUpgrade->setEnabled(true);
}

namespace
{

// An OK / Cancel question titled "Prepare for upgrade"; true for OK.
bool askBeforeUpgrade(QWidget *parent, const QString &text)
{
    QMessageBox box(QMessageBox::Question, Widget::tr("Prepare for upgrade"), text,
                    QMessageBox::Ok | QMessageBox::Cancel, parent);
    box.button(QMessageBox::Ok)->setText(Widget::tr("OK"));
    box.button(QMessageBox::Cancel)->setText(Widget::tr("Cancle"));
    return box.exec() == QMessageBox::Ok;
}

} // namespace

void Widget::on_btnUpgrade_clicked()
{
    // A package older than the installed firmware is asked about first. The
    // versions are read without logging; the sequence logs them once.
    QString bootVersion, programVersion;
    if (firmwarepackage::readVersions(m_packagePath, bootVersion, programVersion) == 0 &&
        firmwarepackage::isOlderThanInstalled(programVersion, m_curVersion) &&
        !askBeforeUpgrade(this, tr("This package is older than the installed firmware. Install "
                                   "it anyway?")))
        return;
    if (askBeforeUpgrade(this, tr("The upgrade process will continue for a preiod of time. Do not "
                                  "disconnect the cable. Are you sure to upgrade now?")))
        startUpgrade(m_packagePath);
}

void Widget::startUpgrade(const QString &packagePath, bool online, const QString &newVersion)
{
    if (m_locator->upgrading) {
        // One camera, one upgrade at a time.
        qCritical() << "upgrade already running, ignored:" << packagePath;
        return;
    }
    m_packagePath = packagePath;
    m_preVersion = m_curVersion;
    m_newVersion = online ? newVersion : packagePath;
    m_onlineUpgrade = online;

    showUpgradeOverlay();
    m_overlayStep->clear();
    m_overlayStep->show();
    m_overlayStep->raise();
    m_locator->upgrading = true;
    ui->pushButton_export->setEnabled(false);

    QPointer<Widget> self(this);
    const UpgradeSequence::Outcome outcome = m_upgradeSequence->run(packagePath);
    if (!self)
        return; // the page went away while the sequence waited

    ui->pushButton_export->setEnabled(true);
    if (outcome == UpgradeSequence::Finished && findDevice() == 0)
        m_postUpgradeQuery->start();
    hideUpgradeOverlay();
    m_overlayStep->hide();
    m_locator->upgrading = false;
    m_onlineUpgrade = false;
}

void Widget::onUpgradeVerdict(bool success)
{
    showUpgradeResult(success,
                      success ? QString()
                              : UpgradeSequence::failureText(m_upgradeSequence->failure(),
                                                             m_upgradeSequence->failureDetail()));
    if (success && m_onlineUpgrade) {
        // The announced version is now installed.
        ui->btnFindNewVer->hide();
        ui->label_new_version->hide();
        ui->btnCheckUpdate->show();
    }
}

void Widget::showUpgradeResult(bool success, const QString &reason)
{
    showResultBanner(success, reason);
    recordUpgradeResult(success);
}

bool Widget::confirmClose()
{
    if (!m_locator->upgrading)
        return true;
    QMessageBox box(QMessageBox::Warning, tr("Upgrade in progress"),
                    tr("A firmware upgrade is in progress. Closing now may leave the camera "
                       "unusable. Close anyway?"),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.button(QMessageBox::Yes)->setText(tr("Close"));
    box.button(QMessageBox::No)->setText(tr("Continue upgrade"));
    box.setDefaultButton(QMessageBox::No);
    if (box.exec() != QMessageBox::Yes)
        return false;
    if (!m_locator->upgrading)
        return true; // it ended while the question was open, with its own verdict
    // The attempt is recorded before the program goes; the sequence stops
    // and gives no verdict of its own.
    qCritical() << "window closed during upgrade";
    m_upgradeSequence->abandon();
    recordUpgradeResult(false);
    return true;
}

void Widget::recordUpgradeResult(bool success)
{
    // The cloud client's current record supplies the fields a verdict does
    // not set (offered URL, progress), whatever kind of upgrade ran.
    CDeviceUpgradeBean record = m_pOnlineUpgrade->GetUpgradeBean();
    record.strDevName = m_devName;
    record.strCurVersion = m_preVersion;
    record.strNewVersion = m_newVersion;
    record.strDate = QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
    record.nStatus =
        success ? CDeviceUpgradeBean::UpgradeSucceeded : CDeviceUpgradeBean::UpgradeFailed;
    addUpgradeRecord(record);
}

int Widget::exportConfiguration(QString &path)
{
    return m_configExport->exportConfiguration(m_serialNumber, path);
}

void Widget::on_pushButton_export_clicked()
{
    emit showLoadingForm();
    QString path;
    QPointer<Widget> self(this);
    const int result = exportConfiguration(path);
    if (!self)
        return;
    emit hideLoadingForm();
    if (result == 0)
        QMessageBox::information(this, tr("Tip"), tr("Export Succeed, File Path:") + path);
    else
        QMessageBox::critical(this, tr("Error"), tr("Export Fail"));
}
