/*
 * Drives logfile's message handler directly and through Qt's installed handler, and checks log.txt
 * byte by byte. The checks cover line format, rotation into log_old.txt, stderr fallback, the line
 * cap, concurrent writers, and a path blocked by a folder. Each test runs with the temporary
 * directory as the current one, because the handler writes the two files by relative name. init
 * removes both files before every test.
 */
#include "app/logfile.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <cstdio>
#include <unistd.h>

namespace
{

QByteArray readAll(const QString &name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Builds a context with the given file and line and calls messageHandler without going through
// qDebug and friends.
void log(QtMsgType type, const char *file, int line, const QString &text)
{
    const QMessageLogContext context(file, line, "function", "default");
    logfile::messageHandler(type, context, text);
}

// Length of everything in a line but the message: stamp, tag, origin, CR LF.
int fixedLength(const char *file, int line)
{
    return 21 + 3 + QStringLiteral("[%1-%2]").arg(QLatin1String(file)).arg(line).size() + 2;
}

void makeFile(const QString &name, qint64 size)
{
    QFile file(name);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Resizing an empty file gives one of exactly that size, so rotation can be reached without
    // writing real lines.
    QVERIFY(file.resize(size));
}

} // namespace

class TestLogFile : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_previous;

private slots:
    void init()
    {
        m_previous = QDir::currentPath();
        // Every log file is addressed relative to this folder, so changing it here isolates the
        // tests from one another. cleanup restores it.
        QVERIFY(QDir::setCurrent(m_dir.path()));
        QFile::remove(QStringLiteral("log.txt"));
        QFile::remove(QStringLiteral("log_old.txt"));
    }
    void cleanup() { QDir::setCurrent(m_previous); }

    void lineFormat_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("line");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("debug") << int(QtDebugMsg) << QByteArray(".\\widget.cpp") << 7
                               << QByteArray("[D][.\\widget.cpp-7]hello");
        QTest::newRow("info") << int(QtInfoMsg) << QByteArray("a.cpp") << 1
                              << QByteArray("[I][a.cpp-1]hello");
        QTest::newRow("warning") << int(QtWarningMsg) << QByteArray("a.cpp") << 22
                                 << QByteArray("[W][a.cpp-22]hello");
        QTest::newRow("critical") << int(QtCriticalMsg) << QByteArray(".\\settings.cpp") << 912
                                  << QByteArray("[C][.\\settings.cpp-912]hello");
        QTest::newRow("fatal") << int(QtFatalMsg) << QByteArray("a.cpp") << 3
                               << QByteArray("[F][a.cpp-3]hello");
        QTest::newRow("unknown type")
            << 77 << QByteArray("a.cpp") << 3 << QByteArray("[D][a.cpp-3]hello");
        QTest::newRow("no context")
            << int(QtCriticalMsg) << QByteArray() << 0 << QByteArray("[C][-0]hello");
    }

    void lineFormat()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, file);
        QFETCH(int, line);
        QFETCH(QByteArray, expected);
        const QMessageLogContext context(file.isEmpty() ? nullptr : file.constData(), line, nullptr,
                                         nullptr);
        logfile::messageHandler(QtMsgType(type), context, QStringLiteral("hello"));

        const QByteArray written = readAll(QStringLiteral("log.txt"));
        const QRegularExpression stamp(
            QStringLiteral("^\\d\\d-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}"));
        QVERIFY2(stamp.match(QString::fromLatin1(written)).hasMatch(), written.constData());
        // The first 21 bytes are the stamp and everything after them must match exactly.
        QCOMPARE(written.mid(21), expected + "\r\n");
    }

    void messagesAppendOneLineEach()
    {
        log(QtInfoMsg, "a.cpp", 1, QStringLiteral("one"));
        // Taken one line before the qCritical call, so it holds that call's line number.
        const int line = __LINE__ + 1;
        qCritical() << "two" << QStringLiteral("three") << 4; // through the installed handler
        log(QtWarningMsg, "a.cpp", 3, QStringLiteral("four"));
        const QList<QByteArray> lines = readAll(QStringLiteral("log.txt")).split('\n');
        // The split on LF leaves a trailing CR on each line, which the endsWith checks below
        // include.
        QCOMPARE(lines.size(), 4); // three lines and the empty rest after the last line end
        QVERIFY(lines[0].endsWith("]one\r"));
        // The origin names this file relative to the source tree, not the build machine's path.
        QCOMPARE(lines[1].mid(21, 3), QByteArray("[C]"));
        QVERIFY2(lines[1].mid(24).startsWith("[tests/app/tst_logfile.cpp-" +
                                             QByteArray::number(line) + "]"),
                 lines[1].constData());
        // QDebug separates the items with spaces and quotes the QString.
        QVERIFY(lines[1].endsWith("two \"three\" 4\r"));
        QVERIFY(lines[2].endsWith("]four\r"));
        QVERIFY(lines[3].isEmpty());
    }

    void rotationBoundary_data()
    {
        QTest::addColumn<int>("lineLength");
        QTest::addColumn<bool>("rotates");
        QTest::newRow("+100 rotates") << 100 << true;
        QTest::newRow("+81 rotates") << 81 << true;
        QTest::newRow("+80 exactly at the limit stays") << 80 << false;
    }

    void rotationBoundary()
    {
        QFETCH(int, lineLength);
        QFETCH(bool, rotates);
        // The file starts 80 bytes short of kRotateBytes. A line of exactly 80 fills it to the
        // limit and stays, while 81 or more rotates first. The message length takes away the fixed
        // part so the whole line is lineLength. Example: a line of 100 needs a message of 100 − 35
        // = 65 characters.
        const qint64 start = logfile::kRotateBytes - 80;
        makeFile(QStringLiteral("log.txt"), start);
        makeFile(QStringLiteral("log_old.txt"), 5); // an older generation is replaced
        const QString message(lineLength - fixedLength("r.cpp", 5), QLatin1Char('m'));
        log(QtInfoMsg, "r.cpp", 5, message);

        if (rotates) {
            // After rotation the old content moves whole into log_old.txt, and log.txt holds only
            // the line that caused it.
            QCOMPARE(QFileInfo(QStringLiteral("log_old.txt")).size(), start);
            QCOMPARE(QFileInfo(QStringLiteral("log.txt")).size(), qint64(lineLength));
            log(QtInfoMsg, "r.cpp", 5, QStringLiteral("next"));
            // The next short line does not rotate again, so log_old.txt keeps its size.
            QCOMPARE(QFileInfo(QStringLiteral("log_old.txt")).size(), start);
            QVERIFY(readAll(QStringLiteral("log.txt")).endsWith("]next\r\n"));
        } else {
            QCOMPARE(QFileInfo(QStringLiteral("log_old.txt")).size(), qint64(5));
            QCOMPARE(QFileInfo(QStringLiteral("log.txt")).size(), start + lineLength);
        }
    }

    // log_old.txt cannot be replaced (a folder stands in its way): the full
    // log.txt stays at its size and the line goes to standard error instead.
    void failedRotationStopsFileGrowth()
    {
        const qint64 start = logfile::kRotateBytes - 10;
        makeFile(QStringLiteral("log.txt"), start);
        QVERIFY(QDir().mkpath(QStringLiteral("log_old.txt/keep")));

        QTemporaryFile captured;
        QVERIFY(captured.open());
        std::fflush(stderr);
        // Standard error is pointed at a temporary file at descriptor level and restored
        // afterwards. It is flushed on both sides so no buffered text lands in the wrong place.
        const int saved = ::dup(STDERR_FILENO);
        ::dup2(captured.handle(), STDERR_FILENO);
        log(QtWarningMsg, "r.cpp", 9, QStringLiteral("rotation blocked"));
        log(QtWarningMsg, "r.cpp", 10, QStringLiteral("still blocked"));
        std::fflush(stderr);
        ::dup2(saved, STDERR_FILENO);
        ::close(saved);

        QCOMPARE(QFileInfo(QStringLiteral("log.txt")).size(), start);
        QVERIFY(QFileInfo(QStringLiteral("log_old.txt")).isDir());
        const QByteArray err = readAll(captured.fileName());
        // The fallback lines keep the tag and origin but end with a bare LF, not CR LF.
        QVERIFY2(err.contains("[W][r.cpp-9]rotation blocked\n"), err.constData());
        QVERIFY(err.contains("[W][r.cpp-10]still blocked\n"));

        // Once the obstacle is gone, rotation works again.
        QVERIFY(QDir(QStringLiteral("log_old.txt")).removeRecursively());
        log(QtWarningMsg, "r.cpp", 11, QStringLiteral("rotated"));
        QCOMPARE(QFileInfo(QStringLiteral("log_old.txt")).size(), start);
        QVERIFY(readAll(QStringLiteral("log.txt")).endsWith("]rotated\r\n"));
    }

    void longMessageIsCutToTheLineCap()
    {
        const QString message(int(logfile::kMaxLineChars) + 1000, QLatin1Char('x'));
        log(QtDebugMsg, "big.cpp", 10, message);
        const QByteArray written = readAll(QStringLiteral("log.txt"));
        // The whole line, CR LF included, is cut to kMaxLineChars bytes and still ends with the
        // line end.
        QCOMPARE(qint64(written.size()), logfile::kMaxLineChars);
        QVERIFY(written.endsWith("xx\r\n"));
        QCOMPARE(written.count('\n'), 1);
    }

    void threadsNeverTearOrLoseLines()
    {
        constexpr int kThreads = 4;
        constexpr int kPerThread = 300;
        QList<QThread *> threads;
        for (int t = 0; t < kThreads; ++t) {
            // Each thread passes its number as the line, so a line whose origin and text disagree
            // shows writes from two threads mixed together.
            threads << QThread::create([t] {
                for (int i = 0; i < kPerThread; ++i)
                    log(QtInfoMsg, "t.cpp", t,
                        QStringLiteral("thread %1 message %2 ").arg(t).arg(i) +
                            QString(200, QLatin1Char('z')));
            });
            threads.last()->start();
        }
        for (QThread *thread : threads) {
            QVERIFY(thread->wait(60000));
            delete thread;
        }
        const QList<QByteArray> lines = readAll(QStringLiteral("log.txt")).split('\n');
        // 1200 lines plus the empty rest after the last line end.
        QCOMPARE(lines.size(), kThreads * kPerThread + 1);
        const QRegularExpression whole(QStringLiteral(
            "^\\d\\d-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}\\[I\\]\\[t\\.cpp-(\\d)\\]thread "
            "(\\d) message (\\d+) z{200}\r$"));
        QSet<QString> seen;
        for (int i = 0; i < lines.size() - 1; ++i) {
            const auto match = whole.match(QString::fromLatin1(lines[i]));
            QVERIFY2(match.hasMatch(), lines[i].left(80).constData());
            QCOMPARE(match.captured(1), match.captured(2));
            seen.insert(match.captured(2) + QLatin1Char('/') + match.captured(3));
        }
        // Distinct thread/message pairs prove no line was lost or written twice.
        QCOMPARE(seen.size(), kThreads * kPerThread);
    }

    void unopenableFileLosesOnlyTheLine()
    {
        QVERIFY(QDir().mkdir(QStringLiteral("log.txt"))); // a folder where the file should be
        log(QtCriticalMsg, "a.cpp", 1, QStringLiteral("lost"));
        QVERIFY(QFileInfo(QStringLiteral("log.txt")).isDir());
        // rmdir only succeeds on an empty folder, so nothing was written inside it and the handler
        // left it as it was.
        QVERIFY(QDir().rmdir(QStringLiteral("log.txt")));
    }

    // messagesAppendOneLineEach needs this handler in place so that qCritical reaches log.txt.
    void initTestCase() { logfile::install(); }
    void cleanupTestCase() { qInstallMessageHandler(nullptr); }
};

QTEST_GUILESS_MAIN(TestLogFile)
#include "tst_logfile.moc"
