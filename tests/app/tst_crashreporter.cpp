/*
 * Runs the crash helper program named by CRASH_CHILD as a separate process and inspects the dump
 * it leaves behind. The checks cover the file's name, its time stamp, its text report, replacement
 * within the same second, the folder set after installation, and a time-zone change. Each test
 * gets its own temporary root with a "bin" working directory, so the default "../dmp" lands in
 * that root.
 */
#include <QDateTime>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

class TestCrashReporter : public QObject
{
    Q_OBJECT

private:
    // Returns the child's exit code only for a crash exit and -1 otherwise. This way a normal
    // exit, a failed start or a run still going after the 20-second wait never equals a signal
    // number.
    static int crash(const QString &workDir, const QString &mode,
                     const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment(),
                     const QString &dumpFolder = QString())
    {
        QProcess child;
        child.setProcessEnvironment(env);
        QStringList arguments{workDir, mode};
        if (!dumpFolder.isEmpty())
            arguments << dumpFolder;
        child.start(QStringLiteral(CRASH_CHILD), arguments);
        child.waitForFinished(20000);
        return child.exitStatus() == QProcess::CrashExit ? child.exitCode() : -1;
    }

private slots:
    void writesDumpAndEndsWithTheSignal_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("signal");
        QTest::addColumn<QString>("name");
        QTest::newRow("segv") << "segv" << int(SIGSEGV) << "SIGSEGV";
        QTest::newRow("abort") << "abort" << int(SIGABRT) << "SIGABRT";
        QTest::newRow("fpe") << "fpe" << int(SIGFPE) << "SIGFPE";
    }

    void writesDumpAndEndsWithTheSignal()
    {
        QFETCH(QString, mode);
        QFETCH(int, signal);
        QFETCH(QString, name);
        QTemporaryDir root;
        QVERIFY(QDir(root.path()).mkpath(QStringLiteral("bin")));

        const QDateTime before = QDateTime::currentDateTime();
        // The process still ends by the signal it got.
        QCOMPARE(crash(root.filePath(QStringLiteral("bin")), mode), signal);
        const QDateTime after = QDateTime::currentDateTime();

        // The folder is created one level above the working directory.
        const QDir dmp(root.filePath(QStringLiteral("dmp")));
        // Exactly one file must appear, so the reporter writes a single dump per crash.
        const QStringList dumps = dmp.entryList(QDir::Files);
        QCOMPARE(dumps.size(), 1);
        const QRegularExpression pattern(
            QStringLiteral("^\\d{4}_\\d{2}_\\d{2}_\\d{2}_\\d{2}_\\d{2}\\.dmp$"));
        QVERIFY2(pattern.match(dumps.first()).hasMatch(), qPrintable(dumps.first()));
        const QDateTime stamp =
            QDateTime::fromString(dumps.first().chopped(4), QStringLiteral("yyyy_MM_dd_hh_mm_ss"));
        QVERIFY(stamp.isValid());
        // Names carry whole seconds, so "before" is cut down to its second. Example: a start at
        // 10:00:00.700 becomes 10:00:00, and a dump named 10:00:00 still passes.
        QVERIFY(stamp >= before.addMSecs(-before.time().msec()) && stamp <= after);

        QFile file(dmp.filePath(dumps.first()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray report = file.readAll();
        // The report must name the signal by number and by name, for example "signal: 11
        // (SIGSEGV)" where SIGSEGV is 11.
        QVERIFY(report.contains("signal: " + QByteArray::number(signal) + " (" + name.toLatin1() +
                                ")"));
        QVERIFY(report.contains("fault address: 0x"));
        QVERIFY(report.contains("thread: "));
        QVERIFY(report.contains("backtrace:\n"));
        QVERIFY(report.contains("crash_child")); // a frame of the crashing program
        QVERIFY(report.contains("memory map:\n"));
        QVERIFY(report.contains("[stack]"));
    }

    // A time-zone change after installation is followed once the offset is
    // refreshed: the dump is named by the new local time.
    void refreshedZoneNamesTheDump()
    {
        QTemporaryDir root;
        QVERIFY(QDir(root.path()).mkpath(QStringLiteral("bin")));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The child starts in UTC and moves itself to UTC+5. The name can only show the new zone
        // if the reporter refreshed its stored offset.
        env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
        const QDateTime before = QDateTime::currentDateTimeUtc();
        QCOMPARE(crash(root.filePath(QStringLiteral("bin")), QStringLiteral("zone"), env),
                 int(SIGSEGV));
        const QDateTime after = QDateTime::currentDateTimeUtc();
        const QStringList dumps = QDir(root.filePath(QStringLiteral("dmp"))).entryList(QDir::Files);
        QCOMPARE(dumps.size(), 1);
        QDateTime stamp =
            QDateTime::fromString(dumps.first().chopped(4), QStringLiteral("yyyy_MM_dd_hh_mm_ss"));
        // The name carries the child's local time, so it is read as UTC here and compared against
        // the UTC clock shifted by five hours. The extra second below allows for the dropped
        // milliseconds.
        stamp.setTimeSpec(Qt::UTC);
        // UTC+5 in the child: five hours ahead of the UTC clock here.
        QVERIFY2(stamp >= before.addSecs(5 * 3600 - 1) && stamp <= after.addSecs(5 * 3600),
                 qPrintable(dumps.first()));
    }

    void sameSecondReplacesAndFolderIsReused()
    {
        QTemporaryDir root;
        QDir(root.path()).mkpath(QStringLiteral("bin"));
        const QDir dmp(root.filePath(QStringLiteral("dmp")));
        QVERIFY(QDir(root.path()).mkpath(QStringLiteral("dmp")));
        // Old dumps named for this second and the next: whichever the crash
        // falls into must be replaced, not appended to or renamed.
        const QDateTime now = QDateTime::currentDateTime();
        QStringList names;
        // Three names cover the current second and the two after it. This lets the crash be slow
        // by up to two seconds and still fall on a name that already exists.
        for (int i = 0; i < 3; ++i) {
            const QString name = now.addSecs(i).toString(QStringLiteral("yyyy_MM_dd_hh_mm_ss")) +
                                 QStringLiteral(".dmp");
            QFile old(dmp.filePath(name));
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write(QByteArray(100000, 'x'));
            names << name;
        }
        QCOMPARE(crash(root.filePath(QStringLiteral("bin")), QStringLiteral("segv")), int(SIGSEGV));

        // Still three files: the dump reused the existing folder and the existing name, and added
        // no new file.
        QCOMPARE(dmp.entryList(QDir::Files).size(), 3);
        int replaced = 0;
        for (const QString &name : names) {
            QFile file(dmp.filePath(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray content = file.readAll();
            if (content.startsWith("signal: ")) {
                // A replaced file must hold no trace of the 100000 'x' bytes, so the old content
                // was truncated, not written over in part.
                QVERIFY(!content.contains("xxxx"));
                ++replaced;
            }
        }
        QCOMPARE(replaced, 1);
    }

    // A folder set after installation (the per-user data folder's "dmp")
    // replaces "../dmp"; it is made when missing.
    void setFolderReceivesTheDump()
    {
        QTemporaryDir root;
        QVERIFY(QDir(root.path()).mkpath(QStringLiteral("bin")));
        // Only the parent "user data" exists, and its path contains a space. The dump folder
        // inside it must be created by the reporter.
        const QString folder = root.filePath(QStringLiteral("user data/dmp"));
        QVERIFY(QDir(root.path()).mkpath(QStringLiteral("user data")));
        QCOMPARE(crash(root.filePath(QStringLiteral("bin")), QStringLiteral("segv"),
                       QProcessEnvironment::systemEnvironment(), folder),
                 int(SIGSEGV));
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 1);
        // No "../dmp" may appear once another folder is set.
        QVERIFY(!QDir(root.filePath(QStringLiteral("dmp"))).exists());
    }
};

QTEST_GUILESS_MAIN(TestCrashReporter)
#include "tst_crashreporter.moc"
