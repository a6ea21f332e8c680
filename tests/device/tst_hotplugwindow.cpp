// The main window forwards the backend's device notifications as
// usbDeviceUpOrDown; with the simulator chosen at start-up, its control
// window plugs and unplugs the camera.
#include "platform/sim/simbackend.h"
#include "platform/sim/simcontrolwindow.h"
#include "tests/support/logcapture.h"
#include "tests/support/simfixture.h"
#include "ui/qwindowbase.h"

#include <QApplication>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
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
        // Beside the main window but on the screen, even when the screen has
        // no room to its right.
        const QRect screen = window.screen()->availableGeometry();
        QVERIFY2(screen.contains(controls->frameGeometry()),
                 qPrintable(QStringLiteral("%1,%2 %3x%4")
                                .arg(controls->x())
                                .arg(controls->y())
                                .arg(controls->width())
                                .arg(controls->height())));

        // The controls stay in place whatever the status says.
        const auto places = [controls] {
            controls->layout()->activate();
            QList<QRect> rects{QRect(QPoint(), controls->size())};
            for (const char *name : {"btnPlug", "btnUnplug", "btnDrive", "checkNoDrive"})
                rects << controls->findChild<QWidget *>(name)->geometry();
            return rects;
        };
        const QList<QRect> before = places();

        QSignalSpy changes(&window, &QWindowBase::usbDeviceUpOrDown);
        SimCamera &camera = platform::sim::SimBackend::active()->camera();
        controls->findChild<QPushButton *>("btnUnplug")->click();
        QCOMPARE(camera.state(), SimCamera::State::Absent);
        QCOMPARE(places(), before);
        controls->findChild<QPushButton *>("btnDrive")->click();
        QCOMPARE(camera.state(), SimCamera::State::Drive);
        QCOMPARE(controls->findChild<QLineEdit *>("lineDrive")->text(), camera.driveRoot());
        QCOMPARE(places(), before);
        controls->findChild<QPushButton *>("btnPlug")->click();
        // Announced before it is listed, and once more after.
        QTRY_COMPARE(camera.state(), SimCamera::State::Video);
        QCOMPARE(places(), before);
        QTRY_VERIFY(changes.contains(QList<QVariant>{1, "2207", "0017"}));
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
