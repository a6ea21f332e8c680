/*
 * Checks where AppPaths::choose puts the data and dump folders for three kinds of executable
 * folder.
 */
#include "app/apppaths.h"

#include <QTemporaryDir>
#include <QtTest>

class TestAppPaths : public QObject
{
    Q_OBJECT
private slots:
    void choice_data()
    {
        QTest::addColumn<QString>("executableFolder");
        QTest::addColumn<bool>("beside");
        // An empty folder stands for a folder the test creates itself inside the temporary
        // directory, so it exists and can be written. That is the only row expected to keep data
        // beside the executable.
        QTest::newRow("writable folder") << QString() << true;
        QTest::newRow("installed under /usr") << "/usr/lib/camkeeper" << false;
        QTest::newRow("missing folder") << "/nonexistent/camkeeper" << false;
    }
    void choice()
    {
        QFETCH(QString, executableFolder);
        QFETCH(bool, beside);
        QTemporaryDir dir;
        const QString exe = executableFolder.isEmpty() ? dir.filePath("bin") : executableFolder;
        if (executableFolder.isEmpty())
            QVERIFY(QDir().mkpath(exe));
        const QString perUser = dir.filePath("user/camkeeper");
        const AppPaths::Layout layout = AppPaths::choose(exe, perUser);
        QCOMPARE(layout.besideExecutable, beside);
        if (beside) {
            QCOMPARE(layout.dataFolder, exe);
            // Beside the executable, the dumps go to a "dmp" that sits next to the "bin" folder,
            // not inside it. Otherwise they go inside the per-user folder.
            QCOMPARE(layout.dumpFolder, dir.filePath("dmp"));
        } else {
            QCOMPARE(layout.dataFolder, perUser);
            QCOMPARE(layout.dumpFolder, perUser + "/dmp");
        }
    }
};

QTEST_GUILESS_MAIN(TestAppPaths)
#include "tst_apppaths.moc"
