/*
 * Tests the frameless dialog: the static hit test that maps a point to a resize band, edge and
 * corner drags under minimum and fixed sizes, the title strip's children and geometry,
 * double-click maximise with close restoring, and title dragging. Mouse events are built from
 * global positions and sent straight to the widget, so no real pointer is needed. ShownDialog
 * gives most tests a shown 400 x 300 dialog at (100, 100).
 */
#include "ui/dialogex.h"
#include "ui/dialogtitle.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

namespace
{

void sendMouse(QWidget *widget, QEvent::Type type, QPoint global, Qt::MouseButton button,
               Qt::MouseButtons held)
{
    // The local position is derived from the global one when the event is sent, so both agree even
    // after the dialog has moved. sendEvent delivers at once, so geometry can be checked on the
    // next line.
    QMouseEvent event(type, widget->mapFromGlobal(global), global, button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Presses at `from`, moves to `to` with the left button held, releases.
void leftDrag(QWidget *widget, QPoint from, QPoint to)
{
    sendMouse(widget, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    // A real move reports no button changing but the left button still held.
    sendMouse(widget, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    sendMouse(widget, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

struct ShownDialog {
    DialogEx dialog;
    ShownDialog()
    {
        // The 200 px minimum width is what the left-edge drag in edgeResizing runs into.
        dialog.setMinimumSize(200, 150);
        dialog.setWindowTitle(QStringLiteral("Online upgrade"));
        dialog.setGeometry(100, 100, 400, 300);
        dialog.show();
    }
};

} // namespace

class TestDialogEx : public QObject
{
    Q_OBJECT

private slots:
    void regionAtBands_data()
    {
        // Dialog at (100, 100) size 400 x 300, border 1: lines L 101, T 101, R 498, B 398.
        QTest::addColumn<QPoint>("pos");
        QTest::addColumn<int>("region");
        // The band reaches 3 px either side of each border line. For example, (104, 104) is 3 px
        // inside the top-left lines at 101 and still counts, while (105, 105) at 4 px does not.
        QTest::newRow("3 px from the top-left lines") << QPoint(104, 104) << int(DialogEx::TopLeft);
        QTest::newRow("4 px from the top-left lines") << QPoint(105, 105) << int(DialogEx::None);
        QTest::newRow("outside by 3") << QPoint(98, 98) << int(DialogEx::TopLeft);
        // A point 3 px inside the right line (498) and 3 px below the bottom line (398) is still a
        // corner.
        QTest::newRow("bottom-right") << QPoint(495, 401) << int(DialogEx::BottomRight);
        QTest::newRow("bottom-left") << QPoint(101, 395) << int(DialogEx::BottomLeft);
        QTest::newRow("top-right") << QPoint(501, 101) << int(DialogEx::TopRight);
        QTest::newRow("left edge") << QPoint(103, 200) << int(DialogEx::Left);
        QTest::newRow("right edge") << QPoint(498, 200) << int(DialogEx::Right);
        QTest::newRow("top edge") << QPoint(300, 99) << int(DialogEx::Top);
        QTest::newRow("bottom edge") << QPoint(300, 398) << int(DialogEx::Bottom);
        QTest::newRow("inside") << QPoint(300, 200) << int(DialogEx::None);
    }

    void regionAtBands()
    {
        QFETCH(QPoint, pos);
        QFETCH(int, region);
        // regionAt is static and takes the rectangle and border width, so no window is needed.
        QCOMPARE(int(DialogEx::regionAt(pos, QRect(100, 100, 400, 300), 1)), region);
    }

    void edgeResizing()
    {
        ShownDialog shown;
        DialogEx &dialog = shown.dialog;
        // Window geometry and mapToGlobal only settle once the window is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QRect start = dialog.geometry();

        // Right edge outwards by 50.
        const QPoint rightEdge = dialog.mapToGlobal(QPoint(dialog.width() - 2, 150));
        leftDrag(&dialog, rightEdge, rightEdge + QPoint(50, 0));
        QCOMPARE(dialog.geometry(), QRect(start.topLeft(), start.size() + QSize(50, 0)));

        // Left edge past the minimum width: the left edge stays.
        const QRect before = dialog.geometry();
        const QPoint leftEdge = dialog.mapToGlobal(QPoint(1, 150));
        // The drag would leave a width of 450 - 300 = 150, below the 200 minimum. Because the left
        // edge stays put, the drag is refused outright rather than clamped.
        leftDrag(&dialog, leftEdge, leftEdge + QPoint(before.width() - 150, 0));
        QCOMPARE(dialog.geometry().left(), before.left());
        QVERIFY(dialog.width() >= dialog.minimumWidth());

        // Bottom-left corner inwards within the limits.
        const QRect now = dialog.geometry();
        const QPoint corner = dialog.mapToGlobal(QPoint(1, dialog.height() - 2));
        // Moving the left edge in by 20 and the bottom up by 30 leaves 430 x 270, which is above
        // the minimum.
        leftDrag(&dialog, corner, corner + QPoint(20, -30));
        QCOMPARE(dialog.geometry(), now.adjusted(20, 0, 0, -30));
    }

    void fixedSizeTurnsOffMaximiseAndResizing()
    {
        DialogEx dialog;
        dialog.setFixedSize(300, 200);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // A fixed size hides the maximise button.
        QVERIFY(!dialog.titleStrip()->findChild<QPushButton *>("TitleMaxRestore")->isVisible());
        const QRect start = dialog.geometry();
        const QPoint rightEdge = dialog.mapToGlobal(QPoint(dialog.width() - 2, 100));
        leftDrag(&dialog, rightEdge, rightEdge + QPoint(50, 0));
        QCOMPARE(dialog.geometry(), start);
        // Calling the slot directly still must not maximise a fixed-size dialog.
        dialog.OnMaxWindow();
        QVERIFY(!dialog.isMaximized());
    }

    void titleStripNamesAndText()
    {
        ShownDialog shown;
        QCOMPARE(shown.dialog.objectName(), QStringLiteral("DialogBK"));
        DialogTitle *title = shown.dialog.titleStrip();
        // Two frames share this name.
        QCOMPARE(title->findChildren<QFrame *>("FrameTitle").size(), 2);
        QCOMPARE(title->findChild<QLabel *>("FrameTitleLbl")->text(),
                 QStringLiteral("Online upgrade"));
        QVERIFY(title->findChild<QPushButton *>("TitleClose"));
        // The strip sits inside the 1 px border, so it is 400 - 2 = 398 wide and 30 high.
        QCOMPARE(title->geometry(), QRect(1, 1, 398, 30));
    }

    void doubleClickMaximisesAndCloseRestores()
    {
        ShownDialog shown;
        DialogEx &dialog = shown.dialog;
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // A hidden maximise button does not stop the double click.
        dialog.setMaxButtonVisible(false);
        const QRect normal = dialog.geometry();
        DialogTitle *title = dialog.titleStrip();
        auto *maxButton = title->findChild<QPushButton *>("TitleMaxRestore");

        // Over the buttons' 70 pixels nothing happens.
        QTest::mouseDClick(title, Qt::LeftButton, {}, QPoint(title->width() - 60, 10));
        QVERIFY(!title->isMaximized());

        QTest::mouseDClick(title, Qt::LeftButton, {}, QPoint(100, 10));
        QVERIFY(title->isMaximized());
        QVERIFY(maxButton->isChecked());
        // The window system applies maximising asynchronously, so the check is retried.
        QTRY_VERIFY(dialog.isMaximized());

        QSignalSpy closing(&dialog, &DialogEx::sigCloseGuideDialog);
        QSignalSpy rejected(&dialog, &QDialog::rejected);
        // Closing emits both signals once, and also unmaximises the strip, unchecks its button and
        // restores the normal geometry.
        dialog.OnCloseWindow();
        QCOMPARE(closing.count(), 1);
        QCOMPARE(rejected.count(), 1);
        QVERIFY(!title->isMaximized());
        QVERIFY(!maxButton->isChecked());
        QCOMPARE(dialog.geometry(), normal);
    }

    void titleDragMovesOutsideButtons()
    {
        ShownDialog shown;
        DialogEx &dialog = shown.dialog;
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        DialogTitle *title = dialog.titleStrip();
        const QPoint start = dialog.pos();

        // At width - 50 the press lands over the buttons, so the drag must not move the dialog.
        const QPoint overButtons = title->mapToGlobal(QPoint(title->width() - 50, 10));
        leftDrag(title, overButtons, overButtons + QPoint(40, 20));
        QCOMPARE(dialog.pos(), start);

        const QPoint onTitle = title->mapToGlobal(QPoint(100, 10));
        leftDrag(title, onTitle, onTitle + QPoint(40, 20));
        QCOMPARE(dialog.pos(), start + QPoint(40, 20));
        QCOMPARE(dialog.size(), QSize(400, 300)); // a drag, not a resize
    }
};

QTEST_MAIN(TestDialogEx)
#include "tst_dialogex.moc"
