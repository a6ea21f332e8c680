#include "cloudfixture.h"
#include "device/timescale.h"
#include "online/conlineupgrade.h"
#include "online/conlineupgradeform.h"
#include "ui/widget.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

using namespace cloudtest;

// The main page's online controls and dialog against the cloud emulator.
class TstOnlinePage : public QObject
{
    Q_OBJECT
private slots:
    void init() { timescale::divisor() = 10; }
    void checkOutcomes();
    void offerDownloadAndHandOver();
};

void TstOnlinePage::checkOutcomes()
{
    CloudFixture f;
    QVERIFY(f.start());
    Widget page;
    auto *find = page.findChild<QPushButton *>("btnFindNewVer");
    auto *check = page.findChild<QPushButton *>("btnCheckUpdate");
    auto *marker = page.findChild<QLabel *>("label_new_version");
    QVERIFY(find && check && marker);
    // The simulated camera is found at start; its check offers nothing.
    QCOMPARE(page.deviceMode, 1);
    QTRY_COMPARE_WITH_TIMEOUT(find->text(), QStringLiteral("Is the latest version"), 10000);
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
        QTRY_VERIFY_WITH_TIMEOUT(!find->text().isEmpty(), 10000);
        QCOMPARE(find->text(), QString::fromLatin1(step.text));
        QVERIFY(!find->isHidden());
        QCOMPARE(find->isEnabled(), step.enabled);
        // The red marker goes with an offer, the check button with its absence.
        QCOMPARE(marker->isHidden(), !step.enabled);
        QCOMPARE(check->isHidden(), step.enabled);
        check->show();
    }
}

void TstOnlinePage::offerDownloadAndHandOver()
{
    CloudFixture f;
    QVERIFY(f.start());
    f.emulator.config().offeredVersion = QStringLiteral("1.3.0");
    f.emulator.config().offeredUrl = f.emulator.packageUrl(QStringLiteral("pkg.zip"));
    f.emulator.config().packageData = QByteArray(512 * 1024, 'p');
    f.emulator.config().sendMd5 = true;
    Widget page;
    page.onlineClient()->setDownloadDir(f.bag());
    COnlineUpgradeForm *form = page.onlineForm();
    auto *find = page.findChild<QPushButton *>("btnFindNewVer");
    // The check at start, for the simulated camera, finds the offer.
    QTRY_VERIFY_WITH_TIMEOUT(find->isEnabled() && !find->isHidden(), 10000);

    // The dialog runs modally; it is driven from inside its own event loop.
    QSignalSpy progress(page.onlineClient(), &COnlineUpgrade::sigDownloadProgress);
    QSignalSpy done(page.onlineClient(), &COnlineUpgrade::sigDownloadFinish);
    bool offerShown = false;
    QTimer::singleShot(0, form, [&] {
        auto *start = form->findChild<QPushButton *>("btnStargrader");
        offerShown = form->isVisible() && !start->isHidden() &&
                     form->findChild<QLabel *>("lblNewVer")->text() == QLatin1String("1.3.0") &&
                     form->findChild<QProgressBar *>("progressBar")->isHidden();
        QTest::mouseClick(start, Qt::LeftButton);
    });
    QTest::mouseClick(find, Qt::LeftButton); // returns when the download's end hides the dialog
    QVERIFY(offerShown);
    QVERIFY(!form->isVisible());
    QCOMPARE(done.size(), 1);
    QVERIFY(done.at(0).at(0).toBool());
    QCOMPARE(done.at(0).at(1).toString(), f.bag() + QStringLiteral("/1.3.0"));
    QVERIFY(!progress.isEmpty());
    QCOMPARE(form->findChild<QProgressBar *>("progressBar")->value(), 100);
}

QTEST_MAIN(TstOnlinePage)
#include "tst_onlinepage.moc"
