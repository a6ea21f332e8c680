#include "app/webengineasroot.h"
#include "tests/support/countingwidget.h"

#include <QSignalSpy>
#include <QStackedWidget>
#include <QWebEngineView>
#include <QtTest>

// The help page really loads the help files beside the executable (the build
// copies res/ next to this test). Needs a real X server for the web engine.
// The web engine starts a browser; on a busy machine or in a sanitized build
// that takes long, so the loads wait on the view's own signals with a wide
// bound, and only one page per help file is loaded.
class TestHelpPage : public QObject
{
    Q_OBJECT

    // A bound for events that do come, not an expected duration.
    static constexpr int kLoadBoundMs = 120000;

private slots:
    void initTestCase()
    {
        allowWebEngineAsRoot();
        if (QGuiApplication::platformName() == QLatin1String("offscreen"))
            QSKIP("the web engine needs a real X server");
        // A virtual X server has no GPU; the browser's GPU process would only
        // add start-up time and a process that can stall.
        if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
            qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    }

    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void urlFollowsTheLocale_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("file");
        QTest::newRow("English") << "en_US"
                                 << "index.html";
        QTest::newRow("German") << "de_DE"
                                << "index.html";
        QTest::newRow("Chinese") << "zh_CN"
                                 << "index_Chs.html";
        QTest::newRow("Chinese, Taiwan") << "zh_TW"
                                         << "index_Chs.html";
    }

    void urlFollowsTheLocale()
    {
        QFETCH(QString, locale);
        QFETCH(QString, file);
        const QUrl expected = QUrl::fromLocalFile(QCoreApplication::applicationDirPath() +
                                                  QStringLiteral("/res/") + file);
        QCOMPARE(Widget::helpPageUrl(QLocale(locale)), expected);
    }

    void pageLoads_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("title");
        QTest::newRow("English") << "en_US"
                                 << "camkeeper help";
        QTest::newRow("Chinese") << "zh_CN" << QString::fromUtf8("camkeeper 帮助");
    }

    void pageLoads()
    {
        QFETCH(QString, locale);
        QFETCH(QString, title);
        QLocale::setDefault(QLocale(locale));

        CountingWidget page;
        page.resize(1000, 700);
        page.show();
        QVERIFY(page.findChildren<QWebEngineView *>().isEmpty()); // made on first use
        page.changeToHelp();
        const auto views = page.findChildren<QWebEngineView *>();
        QCOMPARE(views.size(), 1);
        QWebEngineView *view = views.first();
        QSignalSpy loaded(view, &QWebEngineView::loadFinished);
        QCOMPARE(view->parentWidget()->objectName(), QStringLiteral("page_3"));
        QCOMPARE(page.findChild<QStackedWidget *>("stackedWidget")->currentIndex(), 2);
        QCOMPARE(page.released, 1); // the help page releases the settings page's camera

        QVERIFY(loaded.wait(kLoadBoundMs));
        QCOMPARE(loaded.first().first().toBool(), true);
        QCOMPARE(view->url(), Widget::helpPageUrl(QLocale()));
        QTRY_COMPARE_WITH_TIMEOUT(view->title(), title, kLoadBoundMs);

        // Later visits reuse the view.
        page.changeToDevice();
        page.changeToHelp();
        QCOMPARE(page.findChildren<QWebEngineView *>().size(), 1);
    }
};

QTEST_MAIN(TestHelpPage)
#include "tst_helppage.moc"
