/*
 * Qt Test cases for the Widget upgrade page: its translated texts in two locales, its start state
 * without a camera, how updateDeviceArea follows deviceMode, overlay placement on resize, device
 * picture scaling, page navigation, the result banner's text, place, contrast and timeout, and
 * clearing the upgrade history. Each case builds its own Widget. Cases that depend on a camera
 * create a SimFixture before the Widget. init and cleanup delete the history file around every
 * case, so no records pass from one case to another. The helpers in the anonymous namespace look
 * up named children and measure the banner's geometry and painted contrast.
 */
#include "app/translation.h"
#include "device/timescale.h"
#include "online/conlineupgradeform.h"
#include "tests/support/countingwidget.h"
#include "tests/support/simfixture.h"
#include "ui/widget.h"
#include "upgrade/upgradehistory.h"

#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMovie>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <cmath>

namespace
{

// findChild searches recursively, so the first match anywhere under page is returned, and a child
// of the same name in an embedded form can shadow the intended one (see textsInBothLanguages); on
// a miss it returns null after a warning that names the child.
template <typename T> T *child(QWidget *page, const char *name)
{
    T *found = page->findChild<T *>(QLatin1String(name));
    if (!found)
        qWarning() << "no child" << name;
    return found;
}

// 10 pixels from the top, 25 high, at least 120 wide, wide enough for its
// text, inside the page, and clear of the device name and version.
void checkBannerPlace(Widget &page)
{
    QLabel *banner = page.resultBanner();
    const QRect place = banner->geometry();
    QCOMPARE(place.top(), 10);
    QCOMPARE(place.height(), 25);
    QVERIFY(place.width() >= 120);
    // horizontalAdvance measures the current text in the banner's own font, so the width must hold
    // the whole verdict unclipped, whichever verdict is shown.
    QVERIFY(place.width() >= banner->fontMetrics().horizontalAdvance(banner->text()));
    QVERIFY(page.rect().contains(place));
    for (const char *name : {"label_dev_name", "label_version"}) {
        auto *label = child<QLabel>(&page, name);
        // geometry() of a label is relative to its own parent, which need not be the page, so its
        // top-left is mapped into page coordinates before the overlap test.
        const QRect shown(label->mapTo(&page, QPoint(0, 0)), label->size());
        QVERIFY2(!place.intersects(shown), name);
        // The reason is only checked while it is visible, because a success hides it and a hidden
        // label's old geometry says nothing about what is drawn.
        QLabel *reason = page.resultReason();
        if (reason->isVisible())
            QVERIFY2(!reason->geometry().intersects(shown), name);
    }
}

double luminance(QColor c)
{
    const auto channel = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// The contrast between the label's background (its most frequent colour) and
// its text (the drawn colour farthest from it), as the label is painted.
double paintedContrast(QLabel *label)
{
    // grab renders the label the way it is painted, style sheet included, so the check covers the
    // colours actually drawn rather than the ones configured.
    const QImage image = label->grab().toImage();
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    // The most frequent pixel is taken as the background; the search starts from 0, which
    // counts.value treats as zero occurrences unless black really occurs, and a tie keeps
    // whichever colour the hash yields first.
    QRgb background = 0;
    for (auto it = counts.begin(); it != counts.end(); ++it)
        if (it.value() > counts.value(background))
            background = it.key();
    const double lb = luminance(QColor(background));
    // A contrast ratio is never below 1, so 1 is the result when no inner pixel differs from the
    // background; black on white gives (1 + 0.05) / (0 + 0.05) = 21.
    double best = 1;
    // Only the text's area: the border has the accent colour, not the text's.
    for (int y = 3; y < image.height() - 3; ++y)
        for (int x = 3; x < image.width() - 3; ++x) {
            const double l = luminance(QColor(image.pixel(x, y)));
            best = qMax(best, (qMax(l, lb) + 0.05) / (qMin(l, lb) + 0.05));
        }
    return best;
}

} // namespace

class TestWidget : public QObject
{
    Q_OBJECT

private slots:
    // Deleting the history file before and after each case keeps records added by
    // clearButtonEmptiesHistory out of other cases and leaves nothing on disk.
    void init() { QFile::remove(UpgradeHistory::defaultPath()); }
    void cleanup() { QFile::remove(UpgradeHistory::defaultPath()); }

    // Each row pairs a locale with eleven expected texts: the first ten in the order of names[] in
    // textsInBothLanguages, the last for the overlay text label.
    void textsInBothLanguages_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QStringList>("texts");
        // label_10, btnFindNewVer, btnCheckUpdate, label_13, pushButton_export, label_3,
        // btnUpgrade, label_4, label_5, btnClear, overlay text
        QTest::newRow("English") << "en_US"
                                 << QStringList{
                                        "Version",
                                        "Find a new version and upgrade it>",
                                        "Detect Updates",
                                        "Serial Number",
                                        "Export",
                                        "Export the configuration",
                                        "Local Upgrade",
                                        QString::fromUtf8("Version Upload："),
                                        "Upgrade History",
                                        "Clear",
                                        "The upgrade process may take 3-5 minutes,please wait..."};
        QTest::newRow("Chinese") << "zh_CN"
                                 << QStringList{
                                        QString::fromUtf8("版本"),
                                        QString::fromUtf8("发现新版本，去升级>"),
                                        QString::fromUtf8("检查更新"),
                                        QString::fromUtf8("序列号"),
                                        QString::fromUtf8("导出"),
                                        QString::fromUtf8("导出配置"),
                                        QString::fromUtf8("本地升级"),
                                        QString::fromUtf8("上传版本："),
                                        QString::fromUtf8("升级历史"),
                                        QString::fromUtf8("清空"),
                                        QString::fromUtf8("升级过程可能持续3-5分钟，请稍后...")};
    }

    void textsInBothLanguages()
    {
        QFETCH(QString, locale);
        QFETCH(QStringList, texts);
        QTranslator translator;
        // The translator is installed before the Widget is constructed, so texts the widget sets
        // while it is being built already go through it.
        QVERIFY(translator.load(translationFileFor(QLocale(locale))));
        QCoreApplication::installTranslator(&translator);

        Widget page;
        const char *names[] = {"label_10",          "btnFindNewVer", "btnCheckUpdate", "label_13",
                               "pushButton_export", "label_3",       "btnUpgrade",     "label_4",
                               "label_5",           "btnClear"};
        // The embedded settings page and the online dialog have labels of the
        // same names; look past them.
        const QWidget *settingsPage = page.findChild<QWidget *>(QStringLiteral("widget_4"));
        const QWidget *onlineForm = page.onlineForm();
        for (int i = 0; i < 10; ++i) {
            QObject *object = nullptr;
            // The last candidate outside both excluded subtrees wins; a null settingsPage excludes
            // nothing, while onlineForm is dereferenced without a check.
            for (QWidget *candidate : page.findChildren<QWidget *>(QLatin1String(names[i]))) {
                if ((!settingsPage || !settingsPage->isAncestorOf(candidate)) &&
                    !onlineForm->isAncestorOf(candidate))
                    object = candidate;
            }
            QVERIFY2(object, names[i]);
            // The text property exists on both QLabel and QPushButton, so one comparison covers
            // both kinds of child.
            QCOMPARE(object->property("text").toString(), texts.at(i));
        }
        QCOMPARE(page.overlayTextLabel()->text(), texts.at(10));
        QCoreApplication::removeTranslator(&translator);
    }

    void startState()
    {
        SimFixture sim;
        // The camera is unplugged before the page exists, so the page starts with no device.
        sim.camera().unplug();
        Widget page;
        page.show();
        // Children of a window that is not yet shown report isVisible false, so the visibility
        // checks below need the window exposed first.
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QCOMPARE(page.objectName(), QStringLiteral("contentWidget"));
        QVERIFY(page.windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(page.minimumSize(), QSize(1, 1));
        QCOMPARE(page.maximumSize(), QSize(4960, 2160));

        auto *stack = child<QStackedWidget>(&page, "stackedWidget");
        QCOMPARE(stack->count(), 3);
        QCOMPARE(stack->currentWidget()->objectName(), QStringLiteral("page"));
        QCOMPARE(stack->widget(1)->objectName(), QStringLiteral("page_2"));
        QCOMPARE(stack->widget(2)->objectName(), QStringLiteral("page_3"));
        QVERIFY(child<QWidget>(stack->widget(1), "widget_4"));

        // No camera: the information area is hidden, and so are the new-version marks.
        QVERIFY(!child<QWidget>(&page, "widget_dev_info")->isVisible());
        QVERIFY(!child<QPushButton>(&page, "btnUpgrade")->isEnabled());
        QVERIFY(child<QPushButton>(&page, "btnFindNewVer")->isHidden());
        QVERIFY(child<QLabel>(&page, "label_new_version")->isHidden());
        QVERIFY(!child<QPushButton>(&page, "btnCheckUpdate")->isHidden());
        QVERIFY(child<QLineEdit>(&page, "lineEditFilePath")->isReadOnly());

        auto *table = child<QTableView>(&page, "tableView");
        QVERIFY(table->model());
        QCOMPARE(table->model()->columnCount(), 5);
        QVERIFY(table->horizontalHeader()->stretchLastSection());

        QVERIFY(page.overlayLabel()->isHidden());
        QVERIFY(page.overlayTextLabel()->isHidden());
        QVERIFY(page.resultBanner()->isHidden());
        QVERIFY(page.overlayLabel()->movie());
        QCOMPARE(page.overlayLabel()->movie()->scaledSize(), QSize(50, 50));
        // The upgrade animation runs only while the overlay is shown.
        QCOMPARE(page.overlayLabel()->movie()->state(), QMovie::Paused);
        // Showing and hiding the overlay label by hand, with no upgrade running, is enough to
        // start and pause the movie.
        page.overlayLabel()->show();
        QCOMPARE(page.overlayLabel()->movie()->state(), QMovie::Running);
        page.overlayLabel()->hide();
        QCOMPARE(page.overlayLabel()->movie()->state(), QMovie::Paused);
        // A single-shot timer hides the banner once per showing rather than at every interval.
        QVERIFY(page.bannerTimer()->isSingleShot());
    }

    void deviceAreaByMode()
    {
        Widget page;
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        auto *info = child<QWidget>(&page, "widget_dev_info");
        auto *check = child<QPushButton>(&page, "btnCheckUpdate");
        auto *exportButton = child<QPushButton>(&page, "pushButton_export");

        // deviceMode and the m_ fields are set directly and updateDeviceArea is called by hand,
        // bypassing discovery, so each mode is checked against known values; mode 1 shows the
        // information and enables checking and export.
        page.deviceMode = 1;
        page.m_devName = QStringLiteral("Camera 1");
        page.m_curVersion = QStringLiteral("V1.0.2");
        page.m_serialNumber = QStringLiteral("SN0001");
        page.updateDeviceArea();
        QVERIFY(info->isVisible());
        QVERIFY(check->isEnabled() && exportButton->isEnabled());
        QCOMPARE(child<QLabel>(&page, "label_dev_name")->text(), QStringLiteral("Camera 1"));
        QCOMPARE(child<QLabel>(&page, "label_version")->text(), QStringLiteral("V1.0.2"));
        QCOMPARE(child<QLabel>(&page, "label_serial_number")->text(), QStringLiteral("SN0001"));

        // Drive only: information stays, the camera operations are off.
        page.deviceMode = 2;
        page.updateDeviceArea();
        QVERIFY(info->isVisible());
        QVERIFY(!check->isEnabled() && !exportButton->isEnabled());
        QVERIFY(child<QPushButton>(&page, "btnFindNewVer")->isHidden());
        // In mode 2 the picture path falls back to the no-device image.
        QCOMPARE(page.m_devPicPath, QStringLiteral(":/images/no_device.png"));

        // Nothing: the area hides, the last labels stay.
        page.deviceMode = 0;
        page.updateDeviceArea();
        QVERIFY(!info->isVisible());
        QCOMPARE(child<QLabel>(&page, "label_version")->text(), QStringLiteral("V1.0.2"));
    }

    void resizePlacesOverlay()
    {
        Widget page;
        QSignalSpy spy(&page, &Widget::windowResize);
        // Resized before show, so the first resize the page handles already carries 1000 x 700.
        page.resize(1000, 700);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // The 500-wide text overlay is centred horizontally: (1000 - 500) / 2 = 250.
        QCOMPARE(page.overlayTextLabel()->geometry(), QRect(250, 380, 500, 50));
        QCOMPARE(page.overlayLabel()->geometry(), QRect(0, 0, 1000, 700));
        QVERIFY(!spy.isEmpty());
        // windowResize carries the width first and the height second.
        QCOMPARE(spy.last().at(0).toInt(), 1000);
        QCOMPARE(spy.last().at(1).toInt(), 700);
    }

    void pictureScalingKeepsAspect()
    {
        Widget page;
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // 1282 x 1912 like the camera portrait: integer division of 1912 * w / 1282.
        QPixmap portrait(1282, 1912);
        portrait.fill(Qt::gray);
        QTemporaryDir dir; // a fixed name would be shared with other runs at the same time
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("portrait.png"));
        QVERIFY(portrait.save(path));
        page.deviceMode = 1;
        page.m_devPicPath = path;
        page.updateDeviceArea();
        auto *pic = child<QLabel>(&page, "device_pic");
        const int w = pic->width();
        QVERIFY(w > 0);
        const QSize shown = pic->pixmap(Qt::ReturnByValue).size();
        // Example with w = 300: 300 * 1912 / 1282 = 447 in integer division, and fitting 1282 x
        // 1912 into 300 x 447 gives a width of 447 * 1282 / 1912 = 299, so the result is 299 x
        // 447; this truncation is why the next check allows one pixel.
        QCOMPARE(shown, QSize(1282, 1912).scaled(w, w * 1912 / 1282, Qt::KeepAspectRatio));
        QVERIFY(qAbs(shown.width() - w) <= 1);
    }

    void navigation()
    {
        // opened and released are the counters checked here: a second changeToUpdate while already
        // on page 1 leaves opened at 1, and going back to the device page counts one release.
        CountingWidget page;
        auto *stack = child<QStackedWidget>(&page, "stackedWidget");
        page.changeToUpdate();
        QCOMPARE(stack->currentIndex(), 1);
        page.changeToUpdate();
        QCOMPARE(page.opened, 1);
        page.changeToDevice();
        QCOMPARE(stack->currentIndex(), 0);
        QCOMPARE(page.released, 1);
        page.changeToUpdate();
        QCOMPARE(page.opened, 2);
    }

    void bannerShowsVerdictAndHides()
    {
        SimFixture sim; // a camera, so the name and version are on the page
        Widget page;
        page.resize(1000, 700);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // With the simulated camera present the page reaches mode 1 on its own, so the device name
        // and version labels are shown.
        QCOMPARE(page.deviceMode, 1);
        QLabel *banner = page.resultBanner();
        QLabel *reason = page.resultReason();
        const QString why =
            QStringLiteral("The camera did not come back. Reconnect it and try again.");
        page.showResultBanner(false, why);
        QVERIFY(banner->isVisible());
        QCOMPARE(banner->text(), QStringLiteral("Device upgrade failed"));
        QVERIFY(banner->styleSheet().contains(QStringLiteral("rgb(254,236,236)")));
        QVERIFY(reason->isVisible());
        QCOMPARE(reason->text(), why);
        // The reason sits right under the verdict, all of its lines inside.
        QCOMPARE(reason->geometry().top(), banner->geometry().bottom() + 1);
        // heightForWidth gives the height the wrapped text needs at the current width, so a
        // shorter label would clip its last lines.
        QVERIFY(reason->height() >= reason->heightForWidth(reason->width()));
        checkBannerPlace(page);
        // Readable: at least 4.5:1 as painted, for the verdict and the reason.
        QVERIFY2(paintedContrast(banner) >= 4.5,
                 qPrintable(QString::number(paintedContrast(banner))));
        QVERIFY2(paintedContrast(reason) >= 4.5,
                 qPrintable(QString::number(paintedContrast(reason))));

        page.showResultBanner(true);
        QCOMPARE(banner->text(), QStringLiteral("Device upgrade succeeded"));
        QVERIFY(banner->styleSheet().contains(QStringLiteral("rgb(242, 254, 235)")));
        QVERIFY(!reason->isVisible()); // a success has no reason
        checkBannerPlace(page);
        QVERIFY2(paintedContrast(banner) >= 4.5,
                 qPrintable(QString::number(paintedContrast(banner))));
        // The banner hides itself after 10000 ms unless the time scale is changed.
        QCOMPARE(page.bannerTimer()->interval(), 10000);
        QVERIFY(page.bannerTimer()->isActive());

        // A narrow window keeps it on the page and off the name.
        page.resize(640, 480);
        page.showResultBanner(false, why);
        checkBannerPlace(page);

        // With the divisor at 1000 the 10 s timer becomes about 10 ms; the divisor is set back
        // right after showResultBanner, so the test relies on it taking effect when the timer
        // starts, and QTRY_VERIFY then waits up to its default timeout.
        timescale::divisor() = 1000;
        page.showResultBanner(false, why);
        timescale::divisor() = 1;
        QTRY_VERIFY(banner->isHidden());
        QVERIFY(reason->isHidden());
    }

    void clearButtonEmptiesHistory()
    {
        Widget page;
        CDeviceUpgradeBean record;
        record.strDevName = QStringLiteral("Camera 1");
        // The same record added twice gives two rows, so duplicates are not merged.
        page.addUpgradeRecord(record);
        page.addUpgradeRecord(record);
        auto *table = child<QTableView>(&page, "tableView");
        QCOMPARE(table->model()->rowCount(), 2);
        QTest::mouseClick(child<QPushButton>(&page, "btnClear"), Qt::LeftButton);
        QCOMPARE(table->model()->rowCount(), 0);
        // QFileInfo reports 0 both for an emptied file and for a missing one, so this holds
        // whether Clear truncates or deletes the history file.
        QCOMPARE(QFileInfo(UpgradeHistory::defaultPath()).size(), 0);
    }
};

// QTEST_MAIN creates the application object the widgets need and runs every private slot of
// TestWidget.
QTEST_MAIN(TestWidget)
#include "tst_widget.moc"
