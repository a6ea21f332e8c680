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

#include <memory>

using platform::sim::SimCamera;

class TstDevicePage : public QObject
{
    Q_OBJECT
    std::unique_ptr<SimFixture> m_sim;
    std::unique_ptr<QWindowBase> m_window;

private slots:
    // A simulated camera and the main window showing it.
    void init()
    {
        m_sim = std::make_unique<SimFixture>();
        m_window = std::make_unique<QWindowBase>();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    void cleanup()
    {
        m_window.reset();
        m_sim.reset();
    }

    void followsTheCamera();
    void nestedDiscoveryKeepsItsPicture();
};

void TstDevicePage::followsTheCamera()
{
    SimCamera &camera = m_sim->camera();
    Widget *page = m_window->contents();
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

namespace
{

// What device_pic shows for a picture resource, scaled as the page scales it.
QImage scaledPicture(const QString &path, int width)
{
    const QPixmap picture(path);
    return picture
        .scaled(width, width * picture.height() / picture.width(), Qt::KeepAspectRatio,
                Qt::SmoothTransformation)
        .toImage();
}

} // namespace

// A discovery that finds nothing handles pending notifications before it
// shows its picture; one of them finds the camera. The page ends in mode 1
// and must show the camera, not the no-device picture of the outer run.
void TstDevicePage::nestedDiscoveryKeepsItsPicture()
{
    SimCamera &camera = m_sim->camera();
    Widget *page = m_window->contents();
    auto *info = page->findChild<QWidget *>("widget_dev_info");
    auto *picture = page->findChild<QLabel *>("device_pic");
    camera.unplug();
    QTRY_COMPARE(page->m_devPicPath, QString(":/images/no_device.png"));

    // The camera is listed while the outer discovery runs; its notifications
    // wait in the queue that the outer discovery processes.
    camera.notifyBeforeListed = false;
    QMetaObject::Connection once;
    once = connect(page->deviceLocator(), &DeviceLocator::uvcDeviceDown, [&] {
        QObject::disconnect(once);
        camera.plug();
    });
    page->deviceLocator()->findDevice();

    QCOMPARE(page->deviceMode, 1);
    QVERIFY(info->isVisible());
    QCOMPARE(page->m_devPicPath, QString(":/images/pellary_888.png"));
    const QImage shown = picture->pixmap(Qt::ReturnByValue).toImage();
    QCOMPARE(shown, scaledPicture(":/images/pellary_888.png", picture->width()));
    QVERIFY(shown != scaledPicture(":/images/no_device.png", picture->width()));
}

QTEST_MAIN(TstDevicePage)
#include "tst_devicepage.moc"
