#include "ui/widget.h"
#include "ui_widget.h"

#include "device/cameracommands.h"
#include "device/devicelocator.h"
#include "device/machinetable.h"
#include "device/timescale.h"
#include "diagnostics/supportbundle.h"
#include "online/conlineupgrade.h"
#include "online/conlineupgradeform.h"
#include "online/onlineoutcome.h"
#include "ui/helpview.h"
#include "ui/moviewhileshown.h"
#include "upgrade/cupdatemodelex.h"
#include "upgrade/deviceupgradeadapter.h"
#include "upgrade/upgradehistory.h"
#include "upgrade/upgradesequence.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QMovie>
#include <QPushButton>
#include <QResizeEvent>
#include <QStandardPaths>

namespace
{

const QString kNoDevicePicture = QStringLiteral(":/images/no_device.png");
constexpr int kBannerMs = 10000;
constexpr int kBannerWidth = 120;
constexpr int kBannerHeight = 25;
constexpr int kBannerTop = 10;
constexpr int kBannerPadding = 10;
constexpr int kOverlayTextWidth = 500;
constexpr int kOverlayTextHeight = 50;

enum PageIndex { DevicePage = 0, SettingsPage = 1, HelpPage = 2 };

} // namespace

Widget::Widget(QWidget *parent) : QWidget(parent), ui(new Ui::Widget)
{
    ui->setupUi(this);
    ui->stackedWidget->setCurrentIndex(DevicePage);

    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setObjectName(QStringLiteral("contentWidget"));
    setStyleSheet(QStringLiteral(".QWidget{background-color:white}"));

    ui->device_pic->resize(350, 500);
    connect(this, &Widget::windowResize, this, &Widget::resizeProc);

    // Upgrade overlay: a dark layer over the page with the movie in its centre.
    m_overlayLabel = new QLabel(this);
    m_overlayLabel->setContentsMargins(0, 0, 0, 0);
    m_upgradeMovie = new QMovie(QStringLiteral(":/images/upgrading.gif"));
    m_upgradeMovie->setScaledSize(QSize(50, 50));
    m_overlayLabel->setMovie(m_upgradeMovie);
    m_overlayLabel->setAlignment(Qt::AlignCenter);
    m_upgradeMovie->start();
    m_overlayLabel->setGeometry(0, 50, width(), height());
    m_overlayLabel->setStyleSheet(QStringLiteral("background-color: rgba(0, 0, 0, 150);"));
    m_overlayLabel->hide();
    playMovieWhileShown(m_overlayLabel);

    m_overlayText = new QLabel(this);
    // rgb, not rgba: a colour given as rgba without its alpha is rejected by
    // the style sheet parser and would leave the text black on the dark layer.
    m_overlayText->setStyleSheet(QStringLiteral("color: rgb(245, 245, 245);"));
    m_overlayText->setText(tr("The upgrade process may take 3-5 minutes,please wait..."));
    m_overlayText->setAlignment(Qt::AlignCenter);
    m_overlayText->hide();

    m_resultBanner = new QLabel(this);
    m_resultBanner->hide();
    // Under the verdict: why an upgrade failed, in words the user can act on.
    m_bannerReason = new QLabel(this);
    m_bannerReason->setWordWrap(true);
    m_bannerReason->setAlignment(Qt::AlignCenter);
    m_bannerReason->hide();

    m_bannerTimer = new QTimer(this);
    m_bannerTimer->setSingleShot(true);
    connect(m_bannerTimer, &QTimer::timeout, this, &Widget::on_showLabeTimer_out);

    m_pOnlineUpgrade = new COnlineUpgrade(this);
    connect(m_pOnlineUpgrade, &COnlineUpgrade::sigCheckUpdateFinish, this,
            &Widget::on_CheckUpdate_finish, Qt::QueuedConnection);
    connect(m_pOnlineUpgrade, &COnlineUpgrade::sigDownloadProgress, this,
            &Widget::on_DownloadProgress, Qt::QueuedConnection);
    connect(m_pOnlineUpgrade, &COnlineUpgrade::sigDownloadFinish, this, &Widget::on_DownloadFinish,
            Qt::QueuedConnection);
    m_pOnlineForm = new COnlineUpgradeForm(this);
    connect(m_pOnlineForm, &COnlineUpgradeForm::sigStartDownload, this, &Widget::on_StartDownload);

    ui->btnUpgrade->setEnabled(false);

    m_historyModel = new CUpdateModelEx(&m_history);
    ui->tableView->setModel(m_historyModel);

    ui->btnFindNewVer->hide();
    ui->label_new_version->hide();
    ui->btnCheckUpdate->show();
    ui->tableView->horizontalHeader()->setStretchLastSection(true);
    // Columns fit their titles in either language; name, old version and
    // result also follow their contents. The new version of a local upgrade
    // is a file path, so that column keeps its width and can be dragged.
    QHeaderView *header = ui->tableView->horizontalHeader();
    for (int column = 0; column + 1 < m_historyModel->columnCount(); ++column) {
        if (column == 2)
            ui->tableView->setColumnWidth(
                column, qMax(header->defaultSectionSize(), header->sectionSizeHint(column)));
        else
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }

    // The help view is made on the first visit of the help page: the web
    // engine is heavy and most sessions never open the help.

    loadUpgradeHistory();

    m_commands = new CameraCommands(this);
    m_locator = new DeviceLocator(m_commands, this);
    connect(m_commands, &CameraCommands::versionChanged, this, [this](const QString &version) {
        m_curVersion = version;
        ui->label_version->setText(version);
    });
    connect(m_commands, &CameraCommands::serialNumberChanged, this, [this](const QString &serial) {
        m_serialNumber = serial;
        ui->label_serial_number->setText(serialText());
    });
    connect(m_locator, &DeviceLocator::deviceNameChanged, this, [this](const QString &name) {
        m_devName = name;
        ui->label_dev_name->setText(name);
    });
    connect(m_locator, &DeviceLocator::uvcDeviceDown, this, &Widget::uvcDeviceDown);
    connect(m_locator, &DeviceLocator::discovered, this, &Widget::showDiscovery);
    // A hot-plug discovery that finds the camera asks the cloud client for a
    // newer version.
    connect(m_locator, &DeviceLocator::checkUpdateRequested, m_pOnlineUpgrade,
            &COnlineUpgrade::CheckUpdate);

    if (findDevice() == 1)
        m_pOnlineUpgrade->CheckUpdate(m_curVersion);

    initUpgrade();

    qInfo() << "Init end";
}

Widget::~Widget()
{
    delete m_overlayLabel;
    delete m_overlayText;
    delete m_upgradeMovie;
    delete m_resultBanner;
    delete ui;
    delete m_historyModel;
}

QUrl Widget::helpPageUrl(const QLocale &locale)
{
    // A "file:///./res/..." URL names the file system root, not the current
    // folder, so the page is resolved against the executable's folder.
    const QString name = locale.language() == QLocale::Chinese ? QStringLiteral("index_Chs.html")
                                                               : QStringLiteral("index.html");
    return QUrl::fromLocalFile(QDir(QCoreApplication::applicationDirPath())
                                   .absoluteFilePath(QStringLiteral("res/") + name));
}

void Widget::on_helpmanual_slots()
{
    m_helpView = new HelpView(this);
    m_helpView->load(helpPageUrl(QLocale()));
    ui->verticalLayout_6->addWidget(m_helpView);
    m_helpView->show();

    // Under the manual: the support bundle for a support case.
    auto *save = new QPushButton(tr("Save diagnostics…"), ui->page_3);
    save->setObjectName(QStringLiteral("btnSaveDiagnostics"));
    connect(save, &QPushButton::clicked, this, &Widget::onSaveDiagnosticsClicked);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(9, 6, 9, 6);
    row->addStretch();
    row->addWidget(save);
    ui->verticalLayout_6->addLayout(row);
}

int Widget::findDevice()
{
    // The device area is refreshed by showDiscovery() before this returns.
    return m_locator->findDevice();
}

void Widget::showDiscovery(int mode)
{
    deviceMode = mode;
    m_devPicPath = m_locator->picturePath;
    if (mode == 1 && !m_locator->currentCamera.cameraId.isEmpty())
        m_cameraInfo = QCameraInfo(m_locator->currentCamera.cameraId.toLatin1());
    updateDeviceArea();
}

void Widget::updateDeviceArea()
{
    const quint64 refresh = ++m_deviceAreaRefreshes;
    if (deviceMode == 1) {
        ui->label_dev_name->setText(m_devName);
        ui->label_version->setText(m_curVersion);
        ui->label_serial_number->setText(serialText());
        ui->widget_dev_info->show();
        ui->btnCheckUpdate->setEnabled(true);
        ui->pushButton_export->setEnabled(true);
    } else {
        if (deviceMode == 2) {
            ui->widget_dev_info->show();
            ui->btnCheckUpdate->setEnabled(false);
            ui->btnFindNewVer->hide();
            ui->pushButton_export->setEnabled(false);
        } else {
            ui->widget_dev_info->hide();
        }
        QCoreApplication::processEvents();
        // A discovery run from a notification meanwhile has shown its own
        // result, which is newer than this one.
        if (refresh != m_deviceAreaRefreshes)
            return;
        m_devPicPath = kNoDevicePicture;
    }
    loadDevicePicture(m_devPicPath);
}

QString Widget::serialText() const
{
    return m_serialNumber.isEmpty() && m_commands->serialUnknown() ? tr("Unknown") : m_serialNumber;
}

void Widget::loadDevicePicture(const QString &path)
{
    m_devPicture = QPixmap(path);
    m_picHeight = m_devPicture.height();
    m_picWidth = m_devPicture.width();
    scaleDevicePicture();
}

void Widget::scaleDevicePicture()
{
    if (m_picWidth < 1)
        return;
    const int w = ui->device_pic->width();
    ui->device_pic->setPixmap(m_devPicture.scaled(w, w * m_picHeight / m_picWidth,
                                                  Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void Widget::resizeEvent(QResizeEvent *event)
{
    const int w = event->size().width();
    const int h = event->size().height();
    m_overlayLabel->setGeometry(0, 0, w, h);
    m_overlayText->setGeometry(w / 2 - kOverlayTextWidth / 2, h / 2 + 30, kOverlayTextWidth,
                               kOverlayTextHeight);
    placeOverlayStep();
    if (m_resultBanner->isVisible())
        placeResultBanner();
    emit windowResize(w, h, event->oldSize().width(), event->oldSize().height());
}

void Widget::resizeProc(int, int, int, int)
{
    scaleDevicePicture();
}

void Widget::changeToDevice()
{
    ui->stackedWidget->setCurrentIndex(DevicePage);
    scaleDevicePicture();
    releaseSettingsPage();
}

void Widget::changeToUpdate()
{
    if (ui->stackedWidget->currentIndex() == SettingsPage)
        return;
    ui->stackedWidget->setCurrentIndex(SettingsPage);
    openSettingsPage();
}

bool Widget::saveDiagnostics(const QString &path, QString *error) const
{
    SupportBundle::SystemFacts facts;
    if (deviceMode != 0) {
        facts.cameraName = m_devName;
        facts.cameraVersion = m_curVersion;
        facts.serialNumber = m_serialNumber;
    }
    facts.cloudResult = SupportBundle::cloudResultText(m_pOnlineUpgrade->GetUpgradeBean());
    return SupportBundle::write(path, facts, error);
}

void Widget::onSaveDiagnosticsClicked()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!QFileInfo(folder).isDir())
        folder = QDir::homePath();
    const QString path = QFileDialog::getSaveFileName(
        this, tr("Save diagnostics"), folder + QStringLiteral("/camkeeper-diagnostics.zip"),
        QStringLiteral("zip(*.zip)"));
    if (path.isEmpty())
        return;
    QString error;
    if (saveDiagnostics(path, &error))
        QMessageBox::information(this, tr("Tip"), tr("Diagnostics saved: ") + path);
    else
        QMessageBox::critical(this, tr("Error"), error);
}

void Widget::changeToHelp()
{
    if (!m_helpView)
        on_helpmanual_slots();
    ui->stackedWidget->setCurrentIndex(HelpPage);
    releaseSettingsPage();
}

void Widget::openSettingsPage()
{
    ui->widget_4->settingsInit(m_cameraInfo, currentVid.toInt(), currentPid.toInt());
}

void Widget::releaseSettingsPage()
{
    ui->widget_4->uvcDownProc();
}

void Widget::showUpgradeOverlay()
{
    m_overlayLabel->show();
    m_overlayText->show();
    m_overlayLabel->raise();
    m_overlayText->raise();
}

void Widget::hideUpgradeOverlay()
{
    m_overlayLabel->hide();
    m_overlayText->hide();
}

void Widget::showResultBanner(bool success, const QString &reason)
{
    // The verdict's colours, with text dark enough to read on its pale
    // background; a border in the verdict's accent colour.
    const QString style =
        success ? QStringLiteral("background-color: rgb(242, 254, 235); color:rgb(46, 110, 24); "
                                 "border: 1px solid rgb(167, 218, 148);")
                : QStringLiteral("background-color: rgb(254,236,236); color:rgb(180, 30, 30); "
                                 "border: 1px solid rgb(247, 135, 135);");
    m_resultBanner->setText(success ? tr("Device upgrade succeeded") : tr("Device upgrade failed"));
    m_resultBanner->setStyleSheet(style);
    m_bannerReason->setText(reason);
    m_bannerReason->setStyleSheet(style + QStringLiteral(" border-top: none; padding: 2px 6px;"));
    placeResultBanner();
    m_resultBanner->setAlignment(Qt::AlignCenter);
    m_resultBanner->setContentsMargins(0, 0, 0, 0);
    m_resultBanner->show();
    m_resultBanner->raise();
    m_bannerReason->setVisible(!reason.isEmpty());
    m_bannerReason->raise();
    m_bannerTimer->start(timescale::ms(kBannerMs));
}

void Widget::placeResultBanner()
{
    // Centred over the picture column while the device information is shown,
    // so that it never covers the name and version; over the page otherwise.
    // At least 120 pixels wide, wider when the text needs it (the reason
    // wraps at the column's width), never wider than the page.
    const QFontMetrics metrics = m_resultBanner->fontMetrics();
    const QRect column(ui->widget_7->mapTo(this, QPoint(0, 0)), ui->widget_7->size());
    int bannerWidth =
        qMax(kBannerWidth, metrics.horizontalAdvance(m_resultBanner->text()) + 2 * kBannerPadding);
    if (!m_bannerReason->text().isEmpty())
        bannerWidth = qMax(bannerWidth,
                           qMin(column.width(), metrics.horizontalAdvance(m_bannerReason->text()) +
                                                    4 * kBannerPadding));
    bannerWidth = qMin(bannerWidth, qMax(kBannerWidth, width() - 2 * kBannerPadding));
    const int centre = ui->widget_dev_info->isVisible() ? column.center().x() : width() / 2;
    const int left = qBound(0, centre - bannerWidth / 2, qMax(0, width() - bannerWidth));
    m_resultBanner->setGeometry(left, kBannerTop, bannerWidth, kBannerHeight);
    m_bannerReason->setGeometry(left, kBannerTop + kBannerHeight, bannerWidth,
                                m_bannerReason->heightForWidth(bannerWidth));
}

void Widget::on_showLabeTimer_out()
{
    m_resultBanner->hide();
    m_bannerReason->hide();
}

void Widget::addUpgradeRecord(const CDeviceUpgradeBean &record)
{
    m_history.prepend(record);
    // The table shows what the file keeps: the newest records of its ring.
    while (m_history.size() > UpgradeHistory::kRingSize)
        m_history.removeLast();
    m_historyModel->refresh();
    appendUpgradeHistory(record);
}

void Widget::loadUpgradeHistory()
{
    m_history = UpgradeHistory(UpgradeHistory::defaultPath()).load();
    m_historyModel->refresh();
}

void Widget::appendUpgradeHistory(const CDeviceUpgradeBean &record)
{
    const UpgradeHistory history(UpgradeHistory::defaultPath());
    if (history.append(record) || m_historyUnsavedShown)
        return;
    // Said once per run; the verdicts stay in the table until the program ends.
    m_historyUnsavedShown = true;
    auto *box = new QMessageBox(QMessageBox::Warning, tr("Error"),
                                tr("The upgrade history cannot be saved to %1.")
                                    .arg(QDir::toNativeSeparators(UpgradeHistory::defaultPath())),
                                QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("historyUnsavedBox"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void Widget::on_btnClear_clicked()
{
    UpgradeHistory(UpgradeHistory::defaultPath()).clear();
    m_history.clear();
    m_historyModel->refresh();
}

void Widget::usbEventProc(int flag, QString vid, QString pid)
{
    // Hot-plug: a new discovery unless an upgrade is running.
    m_locator->usbEventProc(flag, vid, pid);
}

void Widget::on_btnFindNewVer_clicked()
{
    CDeviceUpgradeBean bean = m_pOnlineUpgrade->GetUpgradeBean();
    bean.strCurVersion = m_curVersion;
    m_pOnlineForm->setUpgradeBean(bean);
    m_pOnlineForm->exec();
}

void Widget::on_btnCheckUpdate_clicked()
{
    m_pOnlineUpgrade->CheckUpdate(m_curVersion);
}

void Widget::on_CheckUpdate_finish(QString url)
{
    qInfo() << "on_CheckUpdate_finish! strNewVersionUrl is " << url;
    // A late answer must not bring back the link for a camera that has left
    // video mode meanwhile; its return starts a new check.
    if (deviceMode != 1)
        return;
    const onlineoutcome::Controls controls =
        onlineoutcome::afterCheck(m_pOnlineUpgrade->GetUpgradeBean().nStatus, url);
    ui->btnFindNewVer->setText(tr(controls.findNewVerText));
    ui->btnFindNewVer->setEnabled(controls.findNewVerEnabled);
    ui->btnFindNewVer->show();
    ui->label_new_version->setVisible(controls.newVersionMarkerVisible);
    ui->btnCheckUpdate->setVisible(controls.checkButtonVisible);
}

void Widget::on_StartDownload()
{
    m_pOnlineUpgrade->StartDownload();
}

void Widget::on_DownloadProgress(qint64 percent)
{
    m_pOnlineForm->setDownloadProgress(percent);
}

void Widget::on_DownloadFinish(bool ok, QString path)
{
    m_pOnlineForm->hide();
    if (m_locator->upgrading) {
        // The camera is busy with an upgrade started meanwhile: its record
        // and verdict stay its own. A downloaded package stays in the
        // download folder and is reused by the next online upgrade.
        qCritical() << "download finished during a running upgrade, ignored:" << ok << path;
        return;
    }
    // The downloaded package goes through the same upgrade sequence as a
    // local one; a failed download is a failed upgrade.
    // The version of this download: checks that ran meanwhile do not change it.
    const QString offered = m_pOnlineUpgrade->downloadVersion();
    if (ok) {
        startUpgrade(path, true, offered);
    } else {
        m_preVersion = m_curVersion;
        m_newVersion = offered;
        showUpgradeResult(false, UpgradeSequence::failureText(UpgradeSequence::DownloadFailed));
    }
}
