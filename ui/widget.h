#pragma once

#include "upgrade/cdeviceupgradebean.h"

#include <QCameraInfo>
#include <QList>
#include <QPixmap>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <memory>

class CameraCommands;
class ConfigExport;
class COnlineUpgrade;
class COnlineUpgradeForm;
class CUpdateModelEx;
class DeviceLocator;
class DeviceUpgradeAdapter;
class HelpView;
class PostUpgradeQuery;
class UpgradeSequence;
class QLabel;
class QLocale;
class QMovie;

namespace Ui
{
class Widget;
}

// The main page below the title bar: a stack of the device page (0), the
// settings page (1) and the help page (2), plus the upgrade overlay and the
// verdict banner. Device access, the upgrade sequence, the cloud client and
// the export live in classes of their own; the page holds the state they
// share and shows what they report.
class Widget : public QWidget
{
    Q_OBJECT
public:
    explicit Widget(QWidget *parent = nullptr);
    ~Widget() override;

    // The help page for a locale, resolved against the executable's folder.
    static QUrl helpPageUrl(const QLocale &locale);

    // Shows the device area for `deviceMode` (0 nothing, 1 camera, 2 drive
    // only) from the device members: information area, buttons, picture.
    void updateDeviceArea();

    // Upgrade overlay (dark layer with the movie and the wait text).
    void showUpgradeOverlay();
    void hideUpgradeOverlay();

    // Shows the verdict banner, with the reason of a failure under it, and
    // (re)starts its 10 s timer.
    void showResultBanner(bool success, const QString &reason = QString());

    // Puts a verdict at the top of the history table and writes it to the file.
    void addUpgradeRecord(const CDeviceUpgradeBean &record);
    void loadUpgradeHistory();
    void appendUpgradeHistory(const CDeviceUpgradeBean &record);

    QLabel *overlayLabel() const { return m_overlayLabel; }
    QLabel *overlayTextLabel() const { return m_overlayText; }
    QLabel *resultBanner() const { return m_resultBanner; }
    QLabel *resultReason() const { return m_bannerReason; }
    QTimer *bannerTimer() const { return m_bannerTimer; }
    const QList<CDeviceUpgradeBean> &upgradeHistory() const { return m_history; }
    COnlineUpgrade *onlineClient() const { return m_pOnlineUpgrade; }
    COnlineUpgradeForm *onlineForm() const { return m_pOnlineForm; }

    // Runs one firmware upgrade with the package at `packagePath` and returns
    // when it is over (the window keeps working meanwhile). A local upgrade
    // passes the path alone; it is also the history's new version. The
    // online download passes online = true and the version the cloud
    // announced, which then hides the new-version link on success.
    void startUpgrade(const QString &packagePath, bool online = false,
                      const QString &newVersion = QString());
    // Shows a verdict in the banner and records it in the history (also used
    // when an online download fails). `reason` says why it failed.
    void showUpgradeResult(bool success, const QString &reason = QString());
    // Asked before the window closes: during an upgrade the user confirms
    // first, and the interrupted attempt is recorded as failed. False keeps
    // the window open.
    bool confirmClose();
    // Copies the camera's configuration archive to the download folder; the
    // destination goes to `path`. 0 on success, -1 otherwise.
    int exportConfiguration(QString &path);
    // Writes the support bundle with this page's camera and cloud facts.
    bool saveDiagnostics(const QString &path, QString *error) const;
    // The line under the overlay text naming the current upgrade step.
    QLabel *overlayStepLabel() const { return m_overlayStep; }

    // The camera's discovery and commands, owned by the page.
    DeviceLocator *deviceLocator() const { return m_locator; }

signals:
    void windowResize(int newW, int newH, int oldW, int oldH);
    void uvcDeviceDown();
    void showLoadingForm();
    void hideLoadingForm();

public slots:
    void changeToDevice();
    void changeToUpdate();
    void changeToHelp();
    void resizeProc(int newW, int newH, int oldW, int oldH);
    void usbEventProc(int flag, QString vid, QString pid);

protected:
    void resizeEvent(QResizeEvent *event) override;

    // Settings page hooks: open its preview and controls for the matched
    // camera; release the camera when another page is shown.
    virtual void openSettingsPage();
    virtual void releaseSettingsPage();

private slots:
    void on_pushButton_export_clicked();
    void on_btnSelectFile_clicked();
    void on_btnUpgrade_clicked();
    void on_btnFindNewVer_clicked();
    void on_btnCheckUpdate_clicked();
    void on_btnClear_clicked();
    void onSaveDiagnosticsClicked();

private:
    // Called directly or by a timer, not by name from the form.
    void on_helpmanual_slots();
    void on_showLabeTimer_out();
    // Online upgrade: reports of the cloud client and the dialog's start.
    void on_CheckUpdate_finish(QString url);
    void on_StartDownload();
    void on_DownloadProgress(qint64 percent);
    void on_DownloadFinish(bool ok, QString path);

    int findDevice();
    void initUpgrade();
    void queryAfterUpgradedTimerInit();
    void onUpgradeVerdict(bool success);
    // Puts the verdict of the current upgrade into the history.
    void recordUpgradeResult(bool success);
    // Puts the step line right under the overlay text.
    void placeOverlayStep();
    // Puts the verdict banner and its reason at the top of the picture column.
    void placeResultBanner();
    // Takes over what a discovery found and shows it.
    void showDiscovery(int mode);
    void scaleDevicePicture();
    // The serial number as shown: "Unknown" for a camera that gave none.
    QString serialText() const;
    void loadDevicePicture(const QString &path);

    Ui::Widget *ui;
    CameraCommands *m_commands = nullptr;
    DeviceLocator *m_locator = nullptr;
    QString m_packagePath;

public:
    // Discovery result and the camera it found; set by the device discovery,
    // shown by updateDeviceArea().
    int deviceMode = 0;
    QCameraInfo m_cameraInfo;
    QString m_curVersion;
    QString m_serialNumber;
    QString m_devName;
    QString m_devPicPath;

private:
    int m_picHeight = 0;
    int m_picWidth = 0;
    QPixmap m_devPicture;
    HelpView *m_helpView = nullptr;
    PostUpgradeQuery *m_postUpgradeQuery = nullptr;
    std::unique_ptr<DeviceUpgradeAdapter> m_upgradeDevice;
    UpgradeSequence *m_upgradeSequence = nullptr;
    ConfigExport *m_configExport = nullptr;
    QLabel *m_overlayStep = nullptr;
    QString m_upgradeStep;
    QMovie *m_upgradeMovie = nullptr;
    QLabel *m_overlayLabel = nullptr;
    QLabel *m_overlayText = nullptr;
    QLabel *m_resultBanner = nullptr;
    QLabel *m_bannerReason = nullptr;
    QTimer *m_bannerTimer = nullptr;
    CUpdateModelEx *m_historyModel = nullptr;
    QList<CDeviceUpgradeBean> m_history;
    bool m_historyUnsavedShown = false;
    quint64 m_deviceAreaRefreshes = 0;
    COnlineUpgrade *m_pOnlineUpgrade = nullptr;
    COnlineUpgradeForm *m_pOnlineForm = nullptr;
    bool m_onlineUpgrade = false;
    QString m_preVersion;
    QString m_newVersion;
};
