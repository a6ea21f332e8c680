/*
 * Drives the upgrade dialog on its own, with no network. It finds the dialog's widgets by object
 * name and checks which of them are shown in the offer state and in the downloading state. It also
 * checks what setUpgradeBean and setDownloadProgress put on screen, and that version texts are
 * shown as typed rather than read as markup.
 */
#include "online/conlineupgradeform.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

class TstOnlineForm : public QObject
{
    Q_OBJECT
private slots:
    void offerThenDownloadingThenOfferAgain();
    void versionsShownAsPlainText();
};

void TstOnlineForm::offerThenDownloadingThenOfferAgain()
{
    COnlineUpgradeForm form;
    QCOMPARE(form.windowTitle(), QStringLiteral("Upgrade"));
    auto *curVer = form.findChild<QLabel *>("lblCurVer");
    auto *newVer = form.findChild<QLabel *>("lblNewVer");
    auto *status = form.findChild<QLabel *>("lblStatus");
    auto *progress = form.findChild<QProgressBar *>("progressBar");
    // These object names must match the dialog's own. A renamed widget comes back as a null
    // pointer and fails the combined check below instead of crashing further on.
    auto *start = form.findChild<QPushButton *>("btnStargrader");
    auto *maximize = form.findChild<QPushButton *>("TitleMaxRestore");
    QVERIFY(curVer && newVer && status && progress && start && maximize);
    QVERIFY(maximize->isHidden());
    QSignalSpy started(&form, &COnlineUpgradeForm::sigStartDownload);

    // The test runs two rounds so that the second setUpgradeBean has to bring back the offer state
    // after the first round left the dialog downloading at 100 percent.
    for (int round = 0; round < 2; ++round) {
        CDeviceUpgradeBean bean;
        bean.strCurVersion = QStringLiteral("1.0.%1").arg(round);
        bean.strNewVersion = QStringLiteral("2.0.%1").arg(round);
        form.setUpgradeBean(bean);
        // Offer state, also after a download ran.
        QCOMPARE(curVer->text(), bean.strCurVersion);
        QCOMPARE(newVer->text(), bean.strNewVersion);
        QCOMPARE(progress->value(), 0);
        QVERIFY(progress->isHidden() && status->isHidden());
        QVERIFY(!start->isHidden());

        QTest::mouseClick(start, Qt::LeftButton);
        // The spy is never cleared, so after round r the count is r + 1, which shows that each
        // click emits sigStartDownload exactly once.
        QCOMPARE(started.size(), round + 1);
        QVERIFY(start->isHidden());
        QVERIFY(!progress->isHidden() && !status->isHidden());
        QCOMPARE(status->text(), QStringLiteral("Downloading..."));
        form.setDownloadProgress(42);
        QCOMPARE(progress->value(), 42);
        form.setDownloadProgress(100);
        QCOMPARE(progress->value(), 100);
    }
}

// Versions come from the camera and the service; markup in them is shown as
// written, not rendered (no images fetched, no links, no layout games).
void TstOnlineForm::versionsShownAsPlainText()
{
    COnlineUpgradeForm form;
    CDeviceUpgradeBean bean;
    bean.strCurVersion = QStringLiteral("<i>1.0</i>");
    bean.strNewVersion = QStringLiteral("<h1>2.0</h1><img src=\"file:///etc/passwd\">");
    form.setUpgradeBean(bean);
    for (const char *name : {"lblCurVer", "lblNewVer"}) {
        auto *label = form.findChild<QLabel *>(name);
        QVERIFY(label);
        QCOMPARE(label->textFormat(), Qt::PlainText);
    }
    // Besides having the plain format, the text is kept exactly as given, tags included.
    QCOMPARE(form.findChild<QLabel *>("lblNewVer")->text(), bean.strNewVersion);
}

QTEST_MAIN(TstOnlineForm)
#include "tst_onlineform.moc"
