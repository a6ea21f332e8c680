// The device page follows the simulated camera through the main window's
// hot-plug notifications: picture, name, version, serial and buttons.
#include "device/devicelocator.h"
#include "tests/support/logcapture.h"
#include "tests/support/simfixture.h"
#include "ui/qwindowbase.h"
#include "ui/widget.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

using platform::sim::SimCamera;

class TstDevicePage : public QObject
{
    Q_OBJECT
private slots:
    void followsTheCamera();
};

void TstDevicePage::followsTheCamera()
{
    SimFixture sim;
    SimCamera &camera = sim.camera();
    QWindowBase window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    Widget *page = window.contents();
    auto *info = page->findChild<QWidget *>("widget_dev_info");
    auto *name = page->findChild<QLabel *>("label_dev_name");
    auto *version = page->findChild<QLabel *>("label_version");
    auto *serial = page->findChild<QLabel *>("label_serial_number");
    auto *picture = page->findChild<QLabel *>("device_pic");
    auto *check = page->findChild<QPushButton *>("btnCheckUpdate");
    auto *exportButton = page->findChild<QPushButton *>("pushButton_export");
    auto *findNew = page->findChild<QPushButton *>("btnFindNewVer");

    // Found at start.
    QCOMPARE(page->deviceMode, 1);
    QVERIFY(info->isVisible());
    QCOMPARE(name->text(), camera.description);
    QCOMPARE(version->text(), camera.externalVersion);
    QCOMPARE(serial->text(), camera.serialNumber);
    QVERIFY(check->isEnabled() && exportButton->isEnabled());
    QCOMPARE(page->m_devPicPath, QString(":/images/pellary_888.png"));
    QVERIFY(!picture->pixmap(Qt::ReturnByValue).isNull());

    // Pulled out: the area hides, the last texts stay.
    LogCapture log;
    camera.unplug();
    QTRY_COMPARE(page->deviceMode, 0);
    QVERIFY(!info->isVisible());
    QCOMPARE(page->m_devPicPath, QString(":/images/no_device.png"));
    QCOMPARE(version->text(), camera.externalVersion);
    QVERIFY(log.lines().contains("info usbEventProc flag: 0"));
    QVERIFY(log.lines().contains("info auto find device event"));

    // Left in drive mode: mode 2, the camera operations off.
    camera.enterDrive(false);
    QTRY_COMPARE(page->deviceMode, 2);
    QVERIFY(info->isVisible());
    QVERIFY(!check->isEnabled() && !exportButton->isEnabled());
    QVERIFY(findNew->isHidden());
    QCOMPARE(page->deviceLocator()->driveRoot, camera.driveRoot());

    // Back with a new version.
    camera.externalVersion = "V1.3.0";
    camera.plug();
    QTRY_COMPARE(page->deviceMode, 1);
    QTRY_COMPARE(version->text(), QString("V1.3.0"));
    QVERIFY(check->isEnabled() && exportButton->isEnabled());
    QCOMPARE(serial->text(), camera.serialNumber);

    // A camera that gives no serial number is still shown as the camera.
    camera.unplug();
    QTRY_COMPARE(page->deviceMode, 0);
    camera.faults.unansweredQueries = {0x81};
    camera.plug();
    QTRY_COMPARE(page->deviceMode, 1);
    QVERIFY(info->isVisible());
    QCOMPARE(name->text(), camera.description);
    QCOMPARE(serial->text(), QString("Unknown"));
    QVERIFY(check->isEnabled() && exportButton->isEnabled());
}

QTEST_MAIN(TstDevicePage)
#include "tst_devicepage.moc"
