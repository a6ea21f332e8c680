// The main window forwards the backend's device notifications as
// usbDeviceUpOrDown; with the simulator chosen at start-up, its control
// window plugs and unplugs the camera.
#include "platform/sim/simbackend.h"
#include "platform/sim/simcontrolwindow.h"
#include "tests/support/logcapture.h"
#include "tests/support/simfixture.h"
#include "ui/qwindowbase.h"

#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using platform::sim::SimCamera;

class TstHotplugWindow : public QObject
{
    Q_OBJECT
private slots:
    void forwardsNotifications();
    void controlWindowFollowsTheMainWindow();
    void failedRegistrationsAreLogged();
};

void TstHotplugWindow::forwardsNotifications()
{
    SimFixture sim;
    QWindowBase window;
    QSignalSpy changes(&window, &QWindowBase::usbDeviceUpOrDown);
    sim.camera().unplug();
    // The page's discovery turns the event loop, so a notification that
    // arrives meanwhile can be forwarded inside the handling of the one
    // before it: the pairs are compared without their order.
    QTRY_COMPARE(changes.size(), 2);
    QVERIFY(changes.mid(0, 2).contains(QList<QVariant>{0, "2207", "0017"}));
    QVERIFY(changes.mid(0, 2).contains(QList<QVariant>{2, "", ""}));
    sim.camera().enterDrive(false);
    QTRY_COMPARE(changes.size(), 4);
    QVERIFY(changes[2][0].toInt() == 11 || changes[3][0].toInt() == 11);
    // A test's simulator opens no control window.
    QVERIFY(!window.findChild<platform::sim::SimControlWindow *>());
    for (QWidget *w : QApplication::topLevelWidgets())
        QVERIFY(!qobject_cast<platform::sim::SimControlWindow *>(w));
}

void TstHotplugWindow::controlWindowFollowsTheMainWindow()
{
    platform::setBackend(nullptr); // chosen as at start-up
    {
        QWindowBase window;
        window.show();
        platform::sim::SimControlWindow *controls = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *c = qobject_cast<platform::sim::SimControlWindow *>(w))
                controls = c;
        }
        QVERIFY(controls);
        QVERIFY(controls->isVisible());

        QSignalSpy changes(&window, &QWindowBase::usbDeviceUpOrDown);
        SimCamera &camera = platform::sim::SimBackend::active()->camera();
        controls->findChild<QPushButton *>("btnUnplug")->click();
        QCOMPARE(camera.state(), SimCamera::State::Absent);
        controls->findChild<QPushButton *>("btnPlug")->click();
        // Announced before it is listed, and once more after. Discoveries
        // nest, so the spy sees them in no fixed order.
        QTRY_COMPARE(camera.state(), SimCamera::State::Video);
        QTRY_COMPARE(changes.size(), 5);
        QCOMPARE(changes.count(QList<QVariant>{0, "2207", "0017"}), 1);
        QCOMPARE(changes.count(QList<QVariant>{1, "2207", "0017"}), 1);
        QCOMPARE(changes.count(QList<QVariant>{2, "", ""}), 3);
    }
    platform::setBackend(nullptr);
}

void TstHotplugWindow::failedRegistrationsAreLogged()
{
    SimFixture sim;
    sim.camera().faults.failedRegistrations = 2;
    LogCapture log;
    QWindowBase window;
    QCOMPARE(log.criticals().count("error \n"), 2);
}

QTEST_MAIN(TstHotplugWindow)
#include "tst_hotplugwindow.moc"
