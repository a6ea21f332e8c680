#include "cloudfixture.h"
#include "device/timescale.h"
#include "online/conlineupgrade.h"
#include "online/conlineupgradeform.h"
#include "tests/support/simfixture.h"
#include "tests/upgrade/packagefixture.h"
#include "ui/qwindowbase.h"
#include "ui/widget.h"
#include "upgrade/upgradehistory.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

using namespace cloudtest;

namespace
{
// Shows the main window and returns its page once it found the simulated
// camera as a video device; null otherwise.
Widget *showWithCamera(QWindowBase &window)
{
    window.show();
    if (!QTest::qWaitForWindowExposed(&window) || window.contents()->deviceMode != 1)
        return nullptr;
    return window.contents();
}
} // namespace

// The main page's online controls and dialog against the cloud emulator.
class TstOnlinePage : public QObject
{
    Q_OBJECT
private slots:
    void init() { timescale::divisor() = 10; }
    void cleanup() { QFile::remove(UpgradeHistory::defaultPath()); } // nothing left beside the test
    void checkOutcomes();
    void plugInWithSeveralNotifications_data();
    void plugInWithSeveralNotifications();
    void onlineUpgradeEndToEnd_data();
    void onlineUpgradeEndToEnd();
    void downloadEndingDuringAnUpgrade();
};

void TstOnlinePage::checkOutcomes()
{
    CloudFixture f;
    QVERIFY(f.start());
    SimFixture sim;
    Widget page;
    auto *find = page.findChild<QPushButton *>("btnFindNewVer");
    auto *check = page.findChild<QPushButton *>("btnCheckUpdate");
    auto *marker = page.findChild<QLabel *>("label_new_version");
    QVERIFY(find && check && marker);
    // The simulated camera is found at start; its check offers nothing.
    QCOMPARE(page.deviceMode, 1);
    QTRY_COMPARE_WITH_TIMEOUT(find->text(), QStringLiteral("Is the latest version"), 60000);
    QVERIFY(marker->isHidden() && !check->isHidden());

    struct Step {
        bool offer;
        int versionStatus;
        const char *text;
        bool enabled;
    };
    const Step steps[] = {{true, 200, "Find a new version and upgrade it>", true},
                          {false, 200, "Is the latest version", false},
                          {true, 500, "Network exception", false},
                          {true, 200, "Find a new version and upgrade it>", true}};
    for (const Step &step : steps) {
        f.emulator.config().offeredUrl =
            step.offer ? f.emulator.packageUrl(QStringLiteral("pkg.zip")) : QString();
        f.emulator.config().versionStatus = step.versionStatus;
        find->setText(QString());
        QTest::mouseClick(check, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!find->text().isEmpty(), 60000);
        QCOMPARE(find->text(), QString::fromLatin1(step.text));
        QVERIFY(!find->isHidden());
        QCOMPARE(find->isEnabled(), step.enabled);
        // The red marker goes with an offer, the check button with its absence.
        QCOMPARE(marker->isHidden(), !step.enabled);
        QCOMPARE(check->isHidden(), step.enabled);
        check->show();
    }
}

void TstOnlinePage::plugInWithSeveralNotifications_data()
{
    QTest::addColumn<int>("notifications"); // besides the simulated camera's own
    QTest::newRow("one more") << 1;
    QTest::newRow("three more") << 3;
}

// Started without the camera, then plugged in: the system sends several
// notifications for one plug-in, each finding the camera. One handshake and
// one version request go on the wire, and the offer appears.
void TstOnlinePage::plugInWithSeveralNotifications()
{
    QFETCH(int, notifications);
    CloudFixture f;
    QVERIFY(f.start());
    f.emulator.config().offeredUrl = f.emulator.packageUrl(QStringLiteral("pkg.zip"));
    SimFixture sim;
    sim.camera().unplug();
    QWindowBase window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    Widget *page = window.contents();
    QCOMPARE(page->deviceMode, 0);
    auto *find = page->findChild<QPushButton *>("btnFindNewVer");
    QVERIFY(find);

    sim.camera().plug();
    for (int i = 0; i < notifications; ++i)
        emit window.usbDeviceUpOrDown(1, QStringLiteral("2207"), QStringLiteral("0017"));
    QTRY_VERIFY_WITH_TIMEOUT(!find->isHidden() && !find->text().isEmpty(), 60000);
    QCOMPARE(find->text(), QStringLiteral("Find a new version and upgrade it>"));
    QVERIFY(find->isEnabled());
    QList<QByteArray> paths;
    for (const CloudEmulator::Request &request : f.emulator.requests())
        paths << request.path;
    QCOMPARE(paths, QList<QByteArray>({"/derez/v1.0/token/get", "/derez/v1.0/token/get",
                                       "/derez/v1.0/ota/version/get"}));
    QCOMPARE(f.emulator.refusedSignatures(), 0);

    // Nothing else was left under way: the check button adds one request.
    QSignalSpy served(&f.emulator, &CloudEmulator::requestReceived);
    find->setText(QString());
    QMetaObject::invokeMethod(page, "on_btnCheckUpdate_clicked");
    QTRY_VERIFY_WITH_TIMEOUT(!find->text().isEmpty(), 60000);
    QCOMPARE(served.size(), 1);
    QCOMPARE(f.emulator.requests().size(), 4);
}

void TstOnlinePage::onlineUpgradeEndToEnd_data()
{
    QTest::addColumn<int>("packageStatus");
    QTest::addColumn<bool>("success");
    QTest::addColumn<QString>("banner");
    QTest::newRow("upgraded") << 200 << true << "Device upgrade succeeded";
    QTest::newRow("download failed") << 404 << false << "Device upgrade failed";
}

// The whole online road against the emulator and the simulated camera: the
// check at start offers the package, the dialog downloads it with a moving
// progress bar, and the upgrade sequence installs it.
void TstOnlinePage::onlineUpgradeEndToEnd()
{
    QFETCH(int, packageStatus);
    QFETCH(bool, success);
    QFETCH(QString, banner);
    timescale::divisor() = 50;
    QFile::remove(UpgradeHistory::defaultPath());
    CloudFixture f;
    QVERIFY(f.start());
    const QString package = f.dir.filePath(QStringLiteral("camera_fw_1.3.0.zip"));
    // Incompressible payload: a package must announce at least 1024 bytes.
    QByteArray payload(256 * 1024, '\0');
    for (int i = 0; i < payload.size(); ++i)
        payload[i] = char((i * 2654435761u) >> 24);
    QVERIFY(
        makeZip(package, {{QStringLiteral("Version"),
                           QByteArray("SystemVersion:1.0.4\r\nSoftwareVersion:1.3.0.250601\r\n")},
                          {QStringLiteral("firmware.img"), payload}}));
    f.emulator.config().packageFile = package;
    f.emulator.config().offeredVersion = QStringLiteral("1.3.0.250601");
    f.emulator.config().offeredUrl = f.emulator.packageUrl(QStringLiteral("camera_fw_1.3.0.zip"));
    f.emulator.config().sendMd5 = true;
    f.emulator.config().packageStatus = packageStatus;

    SimFixture sim;
    const QString before = sim.camera().externalVersion;
    QWindowBase window;
    Widget *page = showWithCamera(window);
    QVERIFY(page);
    page->onlineClient()->setDownloadDir(f.bag());
    auto *find = page->findChild<QPushButton *>("btnFindNewVer");
    QTRY_VERIFY_WITH_TIMEOUT(find->isEnabled() && !find->isHidden(), 60000);
    QCOMPARE(find->text(), QStringLiteral("Find a new version and upgrade it>"));

    // The dialog runs modally; it is driven from inside its own event loop.
    COnlineUpgradeForm *form = page->onlineForm();
    auto *bar = form->findChild<QProgressBar *>("progressBar");
    QList<int> barValues;
    connect(bar, &QProgressBar::valueChanged, this, [&](int value) { barValues << value; });
    bool offerShown = false;
    QTimer::singleShot(0, form, [&] {
        auto *start = form->findChild<QPushButton *>("btnStargrader");
        offerShown =
            form->isVisible() && !start->isHidden() && bar->isHidden() &&
            form->findChild<QLabel *>("lblCurVer")->text() == before &&
            form->findChild<QLabel *>("lblNewVer")->text() == QLatin1String("1.3.0.250601");
        QTest::mouseClick(start, Qt::LeftButton);
    });
    // Returns when the download has ended and the upgrade that follows is over.
    QTest::mouseClick(find, Qt::LeftButton);
    QVERIFY(offerShown);
    QVERIFY(!form->isVisible());
    QCOMPARE(page->resultBanner()->text(), banner);
    QCOMPARE(page->upgradeHistory().size(), 1);
    const CDeviceUpgradeBean record = page->upgradeHistory().first();
    QCOMPARE(record.strNewVersion, QStringLiteral("1.3.0.250601"));
    QCOMPARE(record.strCurVersion, before);
    QCOMPARE(record.nStatus, success ? 0 : 1);
    if (success) {
        QVERIFY(!barValues.isEmpty());
        QCOMPARE(barValues.last(), 100);
        QCOMPARE(page->findChild<QLabel *>("label_version")->text(),
                 QStringLiteral("1.3.0.250601"));
        // The offer is taken: the link goes, the check button comes back.
        QVERIFY(find->isHidden() && !page->findChild<QPushButton *>("btnCheckUpdate")->isHidden());
    } else {
        QCOMPARE(sim.camera().externalVersion, before);
    }
}

// A download the user left running in the background may end while a local
// upgrade runs: that upgrade keeps its own record and verdict, and neither a
// finished nor a failed download starts or records anything.
void TstOnlinePage::downloadEndingDuringAnUpgrade()
{
    timescale::divisor() = 50;
    QFile::remove(UpgradeHistory::defaultPath());
    QTemporaryDir dir;
    const QString package = dir.filePath(QStringLiteral("local_1.2.8.zip"));
    QVERIFY(
        makeZip(package, {{QStringLiteral("Version"),
                           QByteArray("SystemVersion:1.0.4\r\nSoftwareVersion:1.2.8.250301\r\n")},
                          {QStringLiteral("firmware.img"), QByteArray(4096, 'f')}}));
    SimFixture sim;
    const QString before = sim.camera().externalVersion;
    QWindowBase window;
    Widget *page = showWithCamera(window);
    QVERIFY(page);

    LogCapture log;
    COnlineUpgrade *client = page->onlineClient();
    QTimer::singleShot(timescale::ms(1500), page, [client] {
        emit client->sigDownloadFinish(false, QString()); // a stall report
        emit client->sigDownloadFinish(true, QStringLiteral("/elsewhere/9.9.9"));
    });
    page->startUpgrade(package); // returns when the upgrade is over

    QCOMPARE(log.countStartingWith(
                 QStringLiteral("download finished during a running upgrade, ignored:")),
             2);
    QCOMPARE(page->resultBanner()->text(), QStringLiteral("Device upgrade succeeded"));
    QCOMPARE(page->upgradeHistory().size(), 1);
    const CDeviceUpgradeBean record = page->upgradeHistory().first();
    QCOMPARE(record.strCurVersion, before);
    QCOMPARE(record.strNewVersion, package);
    QCOMPARE(record.nStatus, 0);
}

QTEST_MAIN(TstOnlinePage)
#include "tst_onlinepage.moc"
