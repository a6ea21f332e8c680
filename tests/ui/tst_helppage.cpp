#include "app/webengineasroot.h"
#include "tests/support/countingwidget.h"
#include "ui/helpview.h"

#include <QStackedWidget>
#include <QtTest>

// The help page really loads the help files beside the executable (the build
// copies res/ next to this test). The web engine needs a real X server.
// Its browser starts slowly on a busy machine or in a sanitized build, so the
// loads wait on the page's title with a wide bound.
class TestHelpPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        allowWebEngineAsRoot();
#ifdef CAMKEEPER_HELP_WEBENGINE
        if (QGuiApplication::platformName() == QLatin1String("offscreen"))
            QSKIP("the web engine needs a real X server");
        // A virtual X server has no GPU; the browser's GPU process would only
        // add start-up time and a process that can stall.
        if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
            qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
#endif
    }

    void cleanup()
    {
        QLocale::setDefault(QLocale::c());
    }

    void urlFollowsTheLocale_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("title");
        QTest::newRow("English") << "en_US"
                                 << "index.html"
                                 << "camkeeper help";
        QTest::newRow("German") << "de_DE"
                                << "index.html"
                                << "camkeeper help";
        QTest::newRow("Chinese") << "zh_CN"
                                 << "index_Chs.html" << QString::fromUtf8("camkeeper 帮助");
        QTest::newRow("Chinese, Taiwan") << "zh_TW"
                                         << "index_Chs.html" << QString::fromUtf8("camkeeper 帮助");
    }

    void urlFollowsTheLocale()
    {
        QFETCH(QString, locale);
        QFETCH(QString, file);
        QFETCH(QString, title);
        QLocale::setDefault(QLocale(locale));
        const QUrl expected = QUrl::fromLocalFile(QCoreApplication::applicationDirPath() +
                                                  QStringLiteral("/res/") + file);
        QCOMPARE(Widget::helpPageUrl(QLocale()), expected);

        CountingWidget page;
        page.resize(1000, 700);
        page.show();
        QVERIFY(page.findChildren<HelpView *>().isEmpty()); // made on first use
        page.changeToHelp();
        const auto views = page.findChildren<HelpView *>();
        QCOMPARE(views.size(), 1);
        HelpView *view = views.first();
        QCOMPARE(view->parentWidget()->objectName(), QStringLiteral("page_3"));
        QCOMPARE(page.findChild<QStackedWidget *>("stackedWidget")->currentIndex(), 2);
        QCOMPARE(page.released, 1); // the help page releases the settings page's camera
        QTRY_COMPARE_WITH_TIMEOUT(view->title(), title, 120000);
        QCOMPARE(view->url(), expected);

        // Later visits reuse the view.
        page.changeToDevice();
        page.changeToHelp();
        QCOMPARE(page.findChildren<HelpView *>().size(), 1);
    }
};

QTEST_MAIN(TestHelpPage)
#include "tst_helppage.moc"
