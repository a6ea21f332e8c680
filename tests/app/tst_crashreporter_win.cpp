#include <QDateTime>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

// The Windows crash reporter: an access violation ends the child with the
// exception's code and leaves a minidump named by the local time in ../dmp.
class TestCrashReporter : public QObject
{
    Q_OBJECT

private:
    static qint64 crash(const QString &workDir)
    {
        QProcess child;
        child.start(QStringLiteral(CRASH_CHILD), {workDir, QStringLiteral("segv")});
        if (!child.waitForFinished(20000))
            return -1;
        return quint32(child.exitCode());
    }

private slots:
    void writesMiniDumpsIntoOneFolder()
    {
        QTemporaryDir root;
        QVERIFY(QDir(root.path()).mkpath(QStringLiteral("bin")));
        const QDir dmp(root.filePath(QStringLiteral("dmp")));

        const QDateTime before = QDateTime::currentDateTime();
        QCOMPARE(crash(root.filePath(QStringLiteral("bin"))), qint64(0xC0000005));
        QVERIFY(dmp.exists()); // made by the first crash
        QTest::qWait(1100);    // the next dump gets another name
        QCOMPARE(crash(root.filePath(QStringLiteral("bin"))), qint64(0xC0000005));
        const QDateTime after = QDateTime::currentDateTime();

        const QStringList dumps = dmp.entryList(QDir::Files, QDir::Name);
        QCOMPARE(dumps.size(), 2);
        const QRegularExpression pattern(
            QStringLiteral("^\\d{4}_\\d{2}_\\d{2}_\\d{2}_\\d{2}_\\d{2}\\.dmp$"));
        for (const QString &name : dumps) {
            QVERIFY2(pattern.match(name).hasMatch(), qPrintable(name));
            const QDateTime stamp =
                QDateTime::fromString(name.chopped(4), QStringLiteral("yyyy_MM_dd_hh_mm_ss"));
            QVERIFY(stamp >= before.addMSecs(-before.time().msec()) && stamp <= after);
            QFile file(dmp.filePath(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.read(4), QByteArray("MDMP")); // the minidump signature
            QVERIFY(file.size() > 1024);
        }
    }
};

QTEST_GUILESS_MAIN(TestCrashReporter)
#include "tst_crashreporter_win.moc"
