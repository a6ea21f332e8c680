/*
 * Tests the top title bar: its names, height and tab sizes, captions and tooltips in English and
 * Chinese, and the selected or unselected object names with the colours the style sheet gives
 * them. It also covers the tab icons, the static formula for where a restored window's left edge
 * lands, dragging the window with the left button only, and double-click maximising. Host puts the
 * bar in a real top-level window so that drags and maximising act on it.
 */
#include "app/translation.h"
#include "ui/clickqframe.h"
#include "ui/titlebar.h"

#include <QLabel>
#include <QPushButton>
#include <QTranslator>
#include <QVBoxLayout>
#include <QtTest>

namespace
{

// A top-level window holding only a title bar, as the main window does.
struct Host {
    QWidget window;
    TitleBar *bar;
    // The window member is declared first, so it exists before the bar is given it as parent. The
    // window then owns and deletes the bar.
    Host() : bar(new TitleBar(&window))
    {
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(bar);
        layout->addStretch();
        window.resize(1000, 300);
        window.move(100, 100);
    }
};

QLabel *caption(ClickQFrame *tab)
{
    // Assumes the icon label is found first and the caption second among the tab's labels.
    return tab->findChildren<QLabel *>().at(1);
}

QLabel *icon(ClickQFrame *tab)
{
    return tab->findChildren<QLabel *>().at(0);
}

QImage picture(const QString &path)
{
    // The comparison holds only if the bar scales tab pictures to 24 x 24 in this same smooth way.
    return QPixmap(path).scaled(24, 24, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).toImage();
}

// A move with a button held, at a global position, as the window system
// delivers it while the window itself moves under the cursor.
void moveTo(QWidget *widget, QPoint global, Qt::MouseButtons held)
{
    // The local point is computed at send time, so after the window moves the same global point
    // maps to a different local one, as under a real cursor.
    QMouseEvent move(QEvent::MouseMove, widget->mapFromGlobal(global), global, Qt::NoButton, held,
                     Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

} // namespace

class TestTitleBar : public QObject
{
    Q_OBJECT

private slots:
    void startsOnDeviceTab()
    {
        TitleBar bar;
        QCOMPARE(bar.objectName(), QStringLiteral("titleBar"));
        QCOMPARE(bar.height(), 60);
        QVERIFY(bar.property("titleBar").toBool());
        QCOMPARE(bar.deviceTab()->objectName(), QStringLiteral("selected"));
        QCOMPARE(bar.updateTab()->objectName(), QStringLiteral("unselected"));
        QCOMPARE(bar.helpTab()->objectName(), QStringLiteral("unselected"));
        QCOMPARE(bar.deviceTab()->size(), QSize(80, 58));
        QCOMPARE(caption(bar.deviceTab())->text(), QStringLiteral("Device"));
        QCOMPARE(caption(bar.updateTab())->text(), QStringLiteral("Allocation"));
        QCOMPARE(caption(bar.helpTab())->text(), QStringLiteral("Help"));
        // Each pair gives a button's object name and its expected tooltip.
        const QString buttons[][2] = {
            {"minimizeButton", "min"}, {"maximizeButton", "max"}, {"closeButton", "close"}};
        for (const auto &button : buttons) {
            auto *found = bar.findChild<QPushButton *>(button[0]);
            QVERIFY2(found, qPrintable(button[0]));
            QCOMPARE(found->toolTip(), button[1]);
        }
    }

    void chineseTextsKeepTheVersion()
    {
        QTranslator translator;
        QVERIFY(translator.load(translationFileFor(QLocale(QLocale::Chinese))));
        QCoreApplication::installTranslator(&translator);
        // The bar is built while the translator is installed and keeps its texts after the
        // translator is removed, which shows the texts are set at construction.
        TitleBar bar;
        QCoreApplication::removeTranslator(&translator);
        QCOMPARE(caption(bar.deviceTab())->text(), QString::fromUtf8("设备"));
        QCOMPARE(caption(bar.updateTab())->text(), QString::fromUtf8("配置"));
        QCOMPARE(caption(bar.helpTab())->text(), QString::fromUtf8("帮助"));
        QCOMPARE(bar.findChild<QPushButton *>("closeButton")->toolTip(), QString::fromUtf8("关闭"));
        QVERIFY(bar.findChild<QLabel *>(QString(), Qt::FindChildrenRecursively));
        bool versionFound = false;
        for (QLabel *label : bar.findChildren<QLabel *>())
            versionFound |= label->text() == QStringLiteral("version:1.3.0  ");
        QVERIFY(versionFound);
    }

    void clickHighlightsTab()
    {
        Host host;
        host.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host.window));
        TitleBar *bar = host.bar;
        // The highlight colour the style sheet is expected to use.
        const QColor blue(74, 143, 247);
        QTest::mouseClick(bar->helpTab(), Qt::LeftButton);
        QCOMPARE(bar->helpTab()->objectName(), QStringLiteral("selected"));
        QCOMPARE(bar->deviceTab()->objectName(), QStringLiteral("unselected"));
        QCOMPARE(caption(bar->helpTab())->objectName(), QStringLiteral("text_selected"));
        QCOMPARE(caption(bar->deviceTab())->objectName(), QStringLiteral("text_unselected"));
        // The style sheet follows the new names once re-polished.
        QCOMPARE(bar->helpTab()->grab().toImage().pixelColor(2, 2), QColor(Qt::white));
        QCOMPARE(bar->deviceTab()->grab().toImage().pixelColor(2, 2), blue);
        QCOMPARE(caption(bar->helpTab())->palette().color(QPalette::WindowText), blue);
        QCOMPARE(caption(bar->deviceTab())->palette().color(QPalette::WindowText),
                 QColor(Qt::white));

        // The current tab again changes nothing.
        QTest::mouseClick(bar->helpTab(), Qt::LeftButton);
        QCOMPARE(bar->helpTab()->objectName(), QStringLiteral("selected"));
        QCOMPARE(bar->updateTab()->objectName(), QStringLiteral("unselected"));
    }

    void tabIconsFollowTheSelection()
    {
        // The comparison needs the pictures compiled into the resources; without them the test is
        // skipped.
        if (QPixmap(QStringLiteral(":/images/帮助2.png")).isNull())
            QSKIP("tab pictures are not built in");
        TitleBar bar;
        bar.selectHelpTab();
        QCOMPARE(icon(bar.helpTab())->pixmap(Qt::ReturnByValue).toImage(),
                 picture(QStringLiteral(":/images/帮助2.png")));
        QCOMPARE(icon(bar.deviceTab())->pixmap(Qt::ReturnByValue).toImage(),
                 picture(QStringLiteral(":/images/设备1.png")));
        QCOMPARE(icon(bar.updateTab())->pixmap(Qt::ReturnByValue).toImage(),
                 picture(QStringLiteral(":/images/更新1.png")));
    }

    void restoreUnderCursor_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("maxWidth");
        QTest::addColumn<int>("normalWidth");
        QTest::addColumn<int>("left");
        // The first three rows fit left = x - truncated(x * normalWidth / maxWidth). For example,
        // 500 - 400 = 100, and for 333 the product 266.4 truncates to 266, leaving 67.
        QTest::newRow("narrower") << 500 << 1000 << 800 << 100;
        QTest::newRow("same width") << 500 << 1000 << 1000 << 0;
        QTest::newRow("truncates") << 333 << 1000 << 800 << 67; // 333 - 266
        QTest::newRow("left screen") << -200 << 1000 << 800 << -840;
    }

    void restoreUnderCursor()
    {
        QFETCH(int, x);
        QFETCH(int, maxWidth);
        QFETCH(int, normalWidth);
        QFETCH(int, left);
        // restoredLeft is static, so no window is involved.
        QCOMPARE(TitleBar::restoredLeft(x, maxWidth, normalWidth), left);
    }

    void dragMovesWindowWithLeftButtonOnly()
    {
        Host host;
        host.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host.window));
        const QPoint start = host.window.pos();

        // Kept as a global point so that later moves stay relative to the screen while the window
        // shifts.
        const QPoint press = host.bar->mapToGlobal(QPoint(400, 20));

        QTest::mousePress(host.bar, Qt::RightButton, {}, QPoint(400, 20));
        moveTo(host.bar, press + QPoint(50, 20), Qt::RightButton);
        QTest::mouseRelease(host.bar, Qt::RightButton, {}, QPoint(450, 40));
        // A right-button drag leaves the window where it was.
        QCOMPARE(host.window.pos(), start);

        QTest::mousePress(host.bar, Qt::LeftButton, {}, QPoint(400, 20));
        moveTo(host.bar, press + QPoint(30, 15), Qt::LeftButton);
        // After a left press, the window moves by exactly the cursor's travel.
        QCOMPARE(host.window.pos(), start + QPoint(30, 15));
        // The origin follows the cursor: the next step moves by its own travel.
        moveTo(host.bar, press + QPoint(40, 15), Qt::LeftButton);
        // The second step adds only 10 px more, so the total is 40, not 30 + 40.
        QCOMPARE(host.window.pos(), start + QPoint(40, 15));
        QTest::mouseRelease(host.bar, Qt::LeftButton, {}, host.bar->mapFromGlobal(press));
        moveTo(host.bar, press + QPoint(90, 15), Qt::NoButton);
        // After release, a move with no button held changes nothing.
        QCOMPARE(host.window.pos(), start + QPoint(40, 15));

        // A left click on a tab ends over the tab; a right-button drag after it
        // does not move the window.
        const QPoint moved = host.window.pos();
        // The click's press and release go to the tab. A right press on the bar afterwards must
        // not start a drag left over from that click.
        QTest::mouseClick(host.bar->updateTab(), Qt::LeftButton);
        QTest::mousePress(host.bar, Qt::RightButton, {}, QPoint(400, 20));
        moveTo(host.bar, host.bar->mapToGlobal(QPoint(480, 50)), Qt::RightButton);
        QCOMPARE(host.window.pos(), moved);
    }

    void doubleClickTogglesMaximised()
    {
        Host host;
        host.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host.window));
        auto *maximize = host.bar->findChild<QPushButton *>("maximizeButton");
        QTest::mouseDClick(host.bar, Qt::LeftButton, {}, QPoint(500, 30));
        QTRY_VERIFY(host.window.isMaximized());
        // While the window is maximised, the button's tooltip reads "restore", and it goes back to
        // "max" after the second double click.
        QCOMPARE(maximize->toolTip(), QStringLiteral("restore"));
        QTest::mouseDClick(host.bar, Qt::LeftButton, {}, QPoint(500, 30));
        QTRY_VERIFY(!host.window.isMaximized());
        QCOMPARE(maximize->toolTip(), QStringLiteral("max"));
    }
};

QTEST_MAIN(TestTitleBar)
#include "tst_titlebar.moc"
