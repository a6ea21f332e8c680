/*
 * Checks the main window shell: a fixed 1000 x 800 frameless frame whose layout holds the title
 * bar and then the contents, and a loading overlay that the contents' signals show and hide and
 * that animates only while visible. It also checks the resize report on first show, and that
 * ClickQFrame emits on release to whichever frame got the press.
 */
#include "ui/clickqframe.h"
#include "ui/loadingform.h"
#include "ui/qwindowbase.h"
#include "ui/titlebar.h"
#include "ui/widget.h"

#include <QLabel>
#include <QMovie>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void frameAndLayout()
    {
        QWindowBase window;
        QCOMPARE(window.objectName(), QStringLiteral("MainWindow"));
        // The style sheet must match exactly, character for character.
        QCOMPARE(window.styleSheet(), QStringLiteral("#MainWindow{border:1px solid blue;}"));
        QVERIFY(window.windowFlags() & Qt::FramelessWindowHint);
        // With equal minimum and maximum sizes, the window cannot be resized.
        QCOMPARE(window.size(), QSize(1000, 800));
        QCOMPARE(window.minimumSize(), QSize(1000, 800));
        QCOMPARE(window.maximumSize(), QSize(1000, 800));
        QCOMPARE(window.contents()->objectName(), QStringLiteral("Contents"));

        auto *layout = qobject_cast<QVBoxLayout *>(window.layout());
        QVERIFY(layout);
        QCOMPARE(layout->spacing(), 0);
        QCOMPARE(layout->contentsMargins(), QMargins(0, 0, 0, 0));
        // The title bar comes first and the contents second, with no spacing or margins between
        // them.
        QCOMPARE(layout->itemAt(0)->widget(), static_cast<QWidget *>(window.titleBar()));
        QCOMPARE(layout->itemAt(1)->widget(), static_cast<QWidget *>(window.contents()));
    }

    void loadingOverlayCoversEverything()
    {
        QWindowBase window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        LoadingForm *overlay = window.loadingForm();
        QVERIFY(overlay);
        QVERIFY(!overlay->isVisible());
        // Qt paints later siblings above earlier ones, so being the last child keeps the overlay
        // on top.
        QCOMPARE(window.children().last(),
                 static_cast<QObject *>(overlay)); // on top of its siblings

        auto *label = overlay->findChild<QLabel *>(QStringLiteral("label"));
        QVERIFY(label && label->movie());
        // The animation runs only while it can be seen.
        QCOMPARE(label->movie()->state(), QMovie::Paused);

        // The test emits the contents' signals itself, standing in for whatever would raise them.
        emit window.contents()->showLoadingForm();
        QVERIFY(overlay->isVisible());
        QCOMPARE(label->movie()->state(), QMovie::Running);
        // The overlay spans the whole window, title bar included, not only the contents.
        QCOMPARE(overlay->geometry(), QRect(QPoint(0, 0), window.size()));
        QVERIFY(overlay->autoFillBackground());
        // The same translucent black (alpha 32) is set in the active and inactive groups, so
        // losing focus does not change the tint.
        QCOMPARE(overlay->palette().color(QPalette::Active, QPalette::Window), QColor(0, 0, 0, 32));
        QCOMPARE(overlay->palette().color(QPalette::Inactive, QPalette::Window),
                 QColor(0, 0, 0, 32));
        // The overlay takes the clicks meant for the title bar.
        const QPoint onTitle = window.titleBar()->mapTo(&window, QPoint(5, 5));
        // Whatever sits under a title-bar point must be the overlay or a child of it, so clicks
        // never reach the bar.
        QCOMPARE(window.childAt(onTitle)->window(), static_cast<QWidget *>(&window));
        QVERIFY(overlay->isAncestorOf(window.childAt(onTitle)) ||
                window.childAt(onTitle) == overlay);

        emit window.contents()->hideLoadingForm();
        QVERIFY(!overlay->isVisible());
        QCOMPARE(label->movie()->state(), QMovie::Paused);
    }

    void resizeIsReported()
    {
        QWindowBase window;
        QSignalSpy spy(&window, &QWindowBase::windowResize);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Showing the window reports its size at least once, and the last report carries 1000 x
        // 800.
        QVERIFY(!spy.isEmpty());
        QCOMPARE(spy.last().at(0).toInt(), 1000);
        QCOMPARE(spy.last().at(1).toInt(), 800);
    }

    void clickQFrameEmitsOnReleaseOfThePressedFrame()
    {
        QWidget host;
        host.resize(300, 100);
        auto *frame = new ClickQFrame(&host);
        frame->setGeometry(0, 0, 100, 100);
        auto *other = new ClickQFrame(&host);
        other->setGeometry(200, 0, 100, 100);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QSignalSpy clicked(frame, &ClickQFrame::clicked);

        QTest::mouseClick(frame, Qt::LeftButton, {}, QPoint(50, 50));
        QCOMPARE(clicked.count(), 1);
        QTest::mouseClick(frame, Qt::RightButton, {}, QPoint(50, 50));
        // A right click counts as a click too.
        QCOMPARE(clicked.count(), 2);

        // Pressed inside, released outside: still a click.
        QTest::mousePress(frame, Qt::LeftButton, {}, QPoint(50, 50));
        // Released at x 250, outside the frame, yet still counted because the frame got the press.
        QTest::mouseRelease(frame, Qt::LeftButton, {}, QPoint(250, 50));
        QCOMPARE(clicked.count(), 3);

        // Pressed elsewhere, released over the frame: the release belongs to
        // the widget that got the press.
        QSignalSpy otherClicked(other, &ClickQFrame::clicked);
        QTest::mousePress(other, Qt::LeftButton, {}, QPoint(50, 50));
        // x -150 relative to the other frame lands over the first frame (200 - 150 = 50). Only the
        // other frame counts the click, since it got the press.
        QTest::mouseRelease(other, Qt::LeftButton, {}, QPoint(-150, 50));
        QCOMPARE(clicked.count(), 3);
        QCOMPARE(otherClicked.count(), 1);
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
