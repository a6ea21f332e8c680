// The upgrade and the export as the user meets them on the main page, against
// the simulated camera: package choice, confirmation, overlay and step line,
// verdict banner, history record, post-upgrade query and the export boxes.
#include "device/timescale.h"
#include "online/conlineupgrade.h"
#include "packagefixture.h"
#include "tests/support/logcapture.h"
#include "tests/support/simfixture.h"
#include "ui/qwindowbase.h"
#include "ui/widget.h"
#include "upgrade/upgradehistory.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

using platform::sim::SimCamera;

namespace
{

// Acts on the next modal dialog as soon as it is shown; gives up after ten
// seconds so that a dialog that never came cannot meet a later test.
void onNextModal(std::function<void(QWidget *)> act)
{
    auto *poll = new QTimer;
    QElapsedTimer age;
    age.start();
    QObject::connect(poll, &QTimer::timeout, [poll, act, age] {
        if (age.hasExpired(10000)) {
            poll->stop();
            poll->deleteLater();
        } else if (QWidget *modal = QApplication::activeModalWidget()) {
            poll->stop();
            poll->deleteLater();
            act(modal);
        }
    });
    poll->start(5);
}

// Answers the next message box with `button` and keeps its title and text.
void answerBox(QMessageBox::StandardButton button, QString *title = nullptr,
               QString *text = nullptr, QString *buttonText = nullptr)
{
    onNextModal([=](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        QVERIFY(box);
        if (title)
            *title = box->windowTitle();
        if (text)
            *text = box->text();
        if (buttonText)
            *buttonText = box->button(button)->text();
        box->button(button)->click();
    });
}

} // namespace

class TestUpgradePage : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_good;
    std::unique_ptr<SimFixture> m_sim;
    std::unique_ptr<QWindowBase> m_window;
    Widget *m_page = nullptr;

    SimCamera &camera() { return m_sim->camera(); }
    template <typename T> T *child(const char *name) { return m_page->findChild<T *>(name); }

    // Chooses a package through the page's file dialog.
    void choosePackage(const QString &path)
    {
        QString title;
        QStringList filters;
        QString directory;
        onNextModal([&](QWidget *modal) {
            auto *dialog = qobject_cast<QFileDialog *>(modal);
            QVERIFY(dialog);
            title = dialog->windowTitle();
            filters = dialog->nameFilters();
            directory = dialog->directory().absolutePath();
            if (path.isEmpty()) {
                dialog->reject();
            } else {
                dialog->selectFile(path);
                static_cast<QDialog *>(dialog)->accept();
            }
        });
        child<QPushButton>("btnSelectFile")->click();
        QCOMPARE(title, QStringLiteral("select file"));
        QCOMPARE(filters, (QStringList{"zip(*.zip)", "all file(*)"}));
        QCOMPARE(directory, QDir::currentPath());
    }

    // Presses "Local Upgrade" and confirms; returns when the upgrade is over.
    void upgradeWith(const QString &path)
    {
        choosePackage(path);
        answerBox(QMessageBox::Ok);
        child<QPushButton>("btnUpgrade")->click();
    }

private slots:
    void initTestCase()
    {
        qputenv("HOME", m_dir.path().toUtf8()); // the download folder goes under it
        // The system's own file dialog is no QFileDialog the test could answer.
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
        m_good = m_dir.filePath("fw_1.3.0.zip");
        QVERIFY(makePackage(m_good, "1.0.4", "1.3.0.250601"));
    }
    void init()
    {
        timescale::divisor() = 50;
        QFile::remove(UpgradeHistory::defaultPath());
        m_sim = std::make_unique<SimFixture>();
        m_window = std::make_unique<QWindowBase>();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        m_page = m_window->contents();
        QCOMPARE(m_page->deviceMode, 1);
    }
    void cleanup()
    {
        m_window.reset();
        m_sim.reset();
        QFile::remove(UpgradeHistory::defaultPath());
    }

    void choosingAndCancelling()
    {
        auto *upgrade = child<QPushButton>("btnUpgrade");
        QVERIFY(!upgrade->isEnabled());
        choosePackage(m_good);
        QCOMPARE(child<QLineEdit>("lineEditFilePath")->text(), m_good);
        QVERIFY(upgrade->isEnabled());
        choosePackage(QString()); // cancelled: the first choice stays
        QCOMPARE(child<QLineEdit>("lineEditFilePath")->text(), m_good);
        QVERIFY(upgrade->isEnabled());

        // Cancelling the confirmation leaves the camera alone.
        const int frames = camera().writtenFrames.size();
        QString title, text, cancelText;
        answerBox(QMessageBox::Cancel, &title, &text, &cancelText);
        upgrade->click();
        QCOMPARE(title, QStringLiteral("Prepare for upgrade"));
        QVERIFY(text.startsWith("The upgrade process will continue for a preiod of time."));
        QCOMPARE(cancelText, QStringLiteral("Cancle"));
        QCOMPARE(camera().writtenFrames.size(), frames);
        QVERIFY(m_page->upgradeHistory().isEmpty());
    }

    // The whole local upgrade: steps under the overlay, the verdict, the
    // record, the page refreshed; notifications meanwhile only logged.
    void localUpgradeSucceeds()
    {
        LogCapture log;
        QStringList steps;
        QTimer watch;
        connect(&watch, &QTimer::timeout, [&] {
            const QString step = m_page->overlayStepLabel()->text();
            if (m_page->overlayStepLabel()->isVisible() && !step.isEmpty() &&
                (steps.isEmpty() || steps.last() != step))
                steps << step;
        });
        watch.start(1);
        connect(&camera(), &SimCamera::stateChanged, this, [this](SimCamera::State state) {
            if (state == SimCamera::State::Drive)
                QVERIFY(m_page->overlayLabel()->isVisible() &&
                        !child<QPushButton>("pushButton_export")->isEnabled());
        });
        const QString before = camera().externalVersion;

        upgradeWith(m_good);

        QVERIFY(steps.contains("Switching to upgrade mode"));
        QVERIFY(steps.contains("Installing on the camera"));
        QVERIFY(steps.contains("Waiting for the camera"));
        QVERIFY(std::any_of(steps.begin(), steps.end(),
                            [](const QString &s) { return s.startsWith("Copying package"); }));
        QVERIFY(!m_page->overlayLabel()->isVisible());
        QVERIFY(child<QPushButton>("pushButton_export")->isEnabled());
        QCOMPARE(m_page->resultBanner()->text(), QStringLiteral("Device upgrade succeeded"));
        QCOMPARE(child<QLabel>("label_version")->text(), QStringLiteral("1.3.0.250601"));

        QCOMPARE(m_page->upgradeHistory().size(), 1);
        const CDeviceUpgradeBean record = m_page->upgradeHistory().first();
        QCOMPARE(record.strDevName, camera().description);
        QCOMPARE(record.strCurVersion, before);
        QCOMPARE(record.strNewVersion, m_good);
        QCOMPARE(record.nStatus, 0);
        QVERIFY(QDateTime::fromString(record.strDate, "yyyy/MM/dd HH:mm:ss").isValid());
        QCOMPARE(UpgradeHistory(UpgradeHistory::defaultPath()).load().size(), 1);

        // The camera's notifications during the sequence did not refresh the page.
        QVERIFY(log.lines().filter(QRegularExpression("^info usbEventProc flag:")).size() >= 2);
        QCOMPARE(log.count("info auto find device event"), 0);
        QCOMPARE(log.count("info upgrade success"), 1);
    }

    void badPackageFailsAtOnce()
    {
        const QString bad = m_dir.filePath("bad.zip");
        QVERIFY(makeZip(bad, {{"update.img", "x"}}));
        const int frames = camera().writtenFrames.size();
        QTest::ignoreMessage(QtCriticalMsg, "load SystemVersion fail");
        upgradeWith(bad);
        QCOMPARE(camera().writtenFrames.size(), frames);
        QCOMPARE(m_page->resultBanner()->text(), QStringLiteral("Device upgrade failed"));
        // Under it, why: something the user can act on.
        QVERIFY(m_page->resultReason()->isVisible());
        QCOMPARE(
            m_page->resultReason()->text(),
            QStringLiteral("The file is not a firmware package (no Version entry, or not a zip)."));
        QCOMPARE(m_page->upgradeHistory().size(), 1);
        QCOMPARE(m_page->upgradeHistory().first().nStatus, 1);
        QVERIFY(!m_page->overlayLabel()->isVisible());
    }

    // A failed copy shows the system's reason under the verdict.
    void copyFailureShowsTheSystemsReason()
    {
        connect(&camera(), &SimCamera::stateChanged, this, [this](SimCamera::State state) {
            if (state == SimCamera::State::Drive)
                QDir(camera().driveRoot()).mkdir(QStringLiteral("output.zip"));
        });
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^copy package fail"));
        upgradeWith(m_good);
        QCOMPARE(m_page->resultBanner()->text(), QStringLiteral("Device upgrade failed"));
        const QString reason = m_page->resultReason()->text();
        QVERIFY2(reason.startsWith("The package could not be copied to the camera: ") &&
                     reason.size() > 50,
                 qPrintable(reason));
    }

    // The second verdict replaces the text and restarts the 10 s.
    void secondVerdictRestartsBanner()
    {
        timescale::divisor() = 20; // 10 s become 500 ms
        QLabel *banner = m_page->resultBanner();
        m_page->showUpgradeResult(true);
        QTest::qWait(300);
        m_page->showUpgradeResult(false);
        QElapsedTimer since;
        since.start();
        QVERIFY(banner->isVisible());
        QCOMPARE(banner->text(), QStringLiteral("Device upgrade failed"));
        // The first verdict's timer would hide it 200 ms from here; the
        // restarted one takes the full 500 ms (less a coarse timer's slack).
        QTRY_VERIFY(banner->isHidden());
        QVERIFY2(since.elapsed() >= 400, qPrintable(QString::number(since.elapsed())));
        QCOMPARE(m_page->upgradeHistory().size(), 2);
    }

    // A history that cannot be saved is logged each time and said once; the
    // verdicts still show in the table.
    void unsavableHistoryIsToldOnce()
    {
        QVERIFY(QDir().mkpath(UpgradeHistory::defaultPath())); // a folder where the file goes
        LogCapture log;
        m_page->showUpgradeResult(false);
        m_page->showUpgradeResult(true);
        QVERIFY(QDir().rmdir(UpgradeHistory::defaultPath()));
        QCOMPARE(m_page->upgradeHistory().size(), 2);
        QCOMPARE(log.criticals().filter(QRegularExpression("^write upgrade history fail")).size(),
                 2);
        const auto boxes = m_page->findChildren<QMessageBox *>("historyUnsavedBox");
        QCOMPARE(boxes.size(), 1);
        QVERIFY(boxes.first()->isVisible());
        QVERIFY(boxes.first()->text().startsWith("The upgrade history cannot be saved to "));
        boxes.first()->close();
    }

    // A full history with a StartNum edited by hand: after the next verdict
    // the table holds exactly what the file holds, newest first.
    void tableEqualsFileAfterBadStartNum()
    {
        {
            const UpgradeHistory history(UpgradeHistory::defaultPath());
            for (int i = 1; i <= 100; ++i) {
                CDeviceUpgradeBean bean;
                bean.strDevName = QStringLiteral("Camera %1").arg(i);
                bean.strDate = QDateTime(QDate(2020, 1, 1), QTime(0, 0))
                                   .addSecs(i)
                                   .toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
                QVERIFY(history.append(bean));
            }
            QSettings(UpgradeHistory::defaultPath(), QSettings::IniFormat)
                .setValue(QStringLiteral("startorder/StartNum"), 150);
        }
        m_page->loadUpgradeHistory();
        QCOMPARE(m_page->upgradeHistory().size(), 100);
        m_page->showUpgradeResult(true);

        const QList<CDeviceUpgradeBean> stored =
            UpgradeHistory(UpgradeHistory::defaultPath()).load();
        const QList<CDeviceUpgradeBean> &shown = m_page->upgradeHistory();
        QCOMPARE(shown.size(), stored.size());
        for (int i = 0; i < shown.size(); ++i) {
            QCOMPARE(shown[i].strDevName, stored[i].strDevName);
            QCOMPARE(shown[i].strDate, stored[i].strDate);
        }
        QCOMPARE(shown.first().strDevName, camera().description);
        QCOMPARE(shown.last().strDevName, QStringLiteral("Camera 2"));
    }

    void onlineUpgradeHidesNewVersionLink()
    {
        auto *link = child<QPushButton>("btnFindNewVer");
        auto *marker = child<QLabel>("label_new_version");
        auto *check = child<QPushButton>("btnCheckUpdate");
        // The page's own check at start (no service in a test) must have
        // reached the page before the controls are set up here.
        QTRY_COMPARE(m_page->onlineClient()->GetUpgradeBean().nStatus,
                     int(CDeviceUpgradeBean::CheckFailed));
        QTRY_COMPARE(link->text(), QStringLiteral("Network exception"));
        for (bool online : {false, true}) {
            link->show();
            marker->show();
            check->hide();
            camera().bootVersion = "old";
            m_page->startUpgrade(m_good, online, "V1.3.0");
            QCOMPARE(m_page->upgradeHistory().first().nStatus, 0);
            QCOMPARE(m_page->upgradeHistory().first().strNewVersion,
                     online ? QStringLiteral("V1.3.0") : m_good);
            QCOMPARE(link->isHidden(), online);
            QCOMPARE(marker->isHidden(), online);
            QCOMPARE(check->isHidden(), !online);
        }
    }

    // An upgrade that ends with nothing connected looks three more times.
    void queryAfterUpgradeAtMostThree()
    {
        camera().faults.neverReturns = true;
        LogCapture log;
        m_page->startUpgrade(m_good);
        QVERIFY(log.criticals().contains("uvc device up timeout"));
        QCOMPARE(m_page->deviceMode, 0);
        QTRY_COMPARE_WITH_TIMEOUT(log.count("info queryAfterUpgraded"), 3, 10000);
        QTest::qWait(2 * 3000 / 50 + 100); // two more periods: no fourth look
        QCOMPARE(log.count("info queryAfterUpgraded"), 3);
    }

    void exportThroughPage()
    {
        camera().delays.exportHoldMs = 60000; // the drive stays while the page looks
        QSignalSpy shown(m_page, &Widget::showLoadingForm);
        QSignalSpy hidden(m_page, &Widget::hideLoadingForm);
        QString title, text;
        answerBox(QMessageBox::Ok, &title, &text);
        child<QPushButton>("pushButton_export")->click();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(hidden.size(), 1);
        QCOMPARE(title, QStringLiteral("Tip"));
        QVERIFY(text.startsWith("Export Succeed, File Path:"));
        const QString path = text.mid(QStringLiteral("Export Succeed, File Path:").size());
        // The system's download folder (under HOME where that decides it).
        QVERIFY(path.startsWith(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation) +
                                "/"));
        QVERIFY(QFileInfo(path).fileName().startsWith(camera().serialNumber.right(8) + "_"));
        QVERIFY(readFile(path).startsWith("config/device.ini"));
        QVERIFY(QFile::remove(path));

        // Not answering: the drive never shows.
        camera().returnToVideo();
        camera().faults.noDrive = true;
        QTRY_COMPARE(m_page->deviceMode, 1);
        QVERIFY(child<QPushButton>("pushButton_export")->isEnabled());
        title.clear();
        answerBox(QMessageBox::Ok, &title, &text);
        child<QPushButton>("pushButton_export")->click();
        QCOMPARE(title, QStringLiteral("Error"));
        QCOMPARE(text, QStringLiteral("Export Fail"));
        QCOMPARE(hidden.size(), 2);
    }

    // Closing the window during an upgrade asks first. "Continue upgrade"
    // keeps the window and the upgrade; "Close" records the attempt as failed
    // and the window goes while the sequence waits for the drive to go:
    // nothing crashes, the sequence gives no verdict of its own and cleans up.
    void windowClosedDuringWait()
    {
        camera().faults.driveNeverGoes = true;
        int scansAtClose = -1;
        QString question;
        bool closedAtFirst = true;
        const auto closer = connect(
            &camera(), &SimCamera::stateChanged, this,
            [this, &scansAtClose, &question, &closedAtFirst](SimCamera::State state) {
                if (state != SimCamera::State::Drive)
                    return;
                QTimer::singleShot(100, this, [this, &scansAtClose, &question, &closedAtFirst] {
                    answerBox(QMessageBox::No, nullptr, &question);
                    closedAtFirst = m_window->close();
                    QVERIFY(m_window->isVisible());
                    QVERIFY(m_page->overlayLabel()->isVisible()); // still upgrading
                    QVERIFY(!QFile::exists(UpgradeHistory::defaultPath()));

                    scansAtClose = camera().volumeScans;
                    QTest::ignoreMessage(QtCriticalMsg, "window closed during upgrade");
                    answerBox(QMessageBox::Yes);
                    QVERIFY(m_window->close());
                    m_window.reset();
                });
            });
        QPointer<Widget> page = m_page;
        const QString before = camera().externalVersion;
        page->startUpgrade(m_good);
        disconnect(closer);
        QVERIFY(!closedAtFirst);
        QCOMPARE(question,
                 QStringLiteral("A firmware upgrade is in progress. Closing now may leave "
                                "the camera unusable. Close anyway?"));
        QVERIFY(page.isNull());
        // The wait ended with the window: not one more look at the drives
        // (a wait that went on regardless would look 180 times).
        QVERIFY(scansAtClose > 0);
        QCOMPARE(camera().volumeScans, scansAtClose);
        // The interrupted attempt is in the history file, as a failure.
        const QList<CDeviceUpgradeBean> records =
            UpgradeHistory(UpgradeHistory::defaultPath()).load();
        QCOMPARE(records.size(), 1);
        QCOMPARE(records.first().nStatus, 1);
        QCOMPARE(records.first().strCurVersion, before);
        QCOMPARE(records.first().strNewVersion, m_good);
        QTest::qWait(50); // the sequence's own deletion
    }

    // A package older than the camera's firmware is asked about before the
    // usual confirmation; no leaves the camera alone.
    void olderPackageIsAskedAboutFirst()
    {
        const QString older = m_dir.filePath("fw_1.0.0.zip");
        QVERIFY(makePackage(older, "1.0.0", "1.0.0.200101"));
        choosePackage(older);
        QString text;
        answerBox(QMessageBox::Cancel, nullptr, &text);
        child<QPushButton>("btnUpgrade")->click();
        QCOMPARE(text,
                 QStringLiteral(
                     "This package is older than the installed firmware. Install it anyway?"));
        QCOMPARE(camera().installs, 0);
        QVERIFY(m_page->upgradeHistory().isEmpty());

        QString second;
        onNextModal([&second](QWidget *modal) {
            answerBox(QMessageBox::Ok, nullptr, &second);
            qobject_cast<QMessageBox *>(modal)->button(QMessageBox::Ok)->click();
        });
        child<QPushButton>("btnUpgrade")->click();
        QVERIFY(second.startsWith("The upgrade process will continue"));
        QCOMPARE(camera().programVersion, QStringLiteral("1.0.0.200101"));
    }

    void diagnosticsNameTheCamera()
    {
        const QString path = m_dir.filePath("bundle.zip");
        QString error;
        QVERIFY(m_page->saveDiagnostics(path, &error));
        QuaZip zip(path);
        QVERIFY(zip.open(QuaZip::mdUnzip));
        QVERIFY(zip.setCurrentFile("system.txt"));
        QuaZipFile file(&zip);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString system = QString::fromUtf8(file.readAll());
        QVERIFY2(system.contains("camera: " + camera().description), qPrintable(system));
        QVERIFY(system.contains("serial number: " + camera().serialNumber));
        QVERIFY(system.contains("cloud check: "));
    }

    // Outside an upgrade the window closes without a question.
    void windowClosesAtOnceWhenIdle()
    {
        QVERIFY(m_window->close());
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        QVERIFY(!QFile::exists(UpgradeHistory::defaultPath()));
    }
};

QTEST_MAIN(TestUpgradePage)
#include "tst_upgradepage.moc"
