/*
 * Tests the firmware package functions: reading boot and program versions from a zip's Version
 * entry, the lowercase hex MD5 of files of several sizes, PackageTransfer copying a package and
 * its checksum file onto a drive and removing them on each failure, its worker-based run with
 * progress and cancel, and the comparison with the installed version. Files are built in one
 * temporary folder owned by the test object, through the packagefixture helpers. Each expected log
 * message is declared with ignoreMessage before the call that produces it.
 */
#include "upgrade/firmwarepackage.h"
#include "upgrade/transfer.h"

#include "packagefixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/resource.h>
#endif

namespace
{

QByteArray randomBytes(int size)
{
    // Rounds up to whole 32-bit words, e.g. 4097 bytes need 1025 words, then keeps only the first
    // size bytes.
    QVector<quint32> words((size + 3) / 4);
    QRandomGenerator::global()->fillRange(words.data(), words.size());
    return QByteArray(reinterpret_cast<const char *>(words.constData()), size);
}

QByteArray md5Hex(const QByteArray &data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex();
}

} // namespace

class TestFirmwarePackage : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // All cases share this folder for the object's lifetime, so a name reused across rows
    // overwrites the earlier file.
    QString path(const QString &name) const { return m_dir.filePath(name); }

private slots:
    void versionEntry_data()
    {
        QTest::addColumn<QString>("entryName");
        QTest::addColumn<QByteArray>("content"); // empty: the archive has no such entry
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("boot");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("failure");

        // An empty failure string marks a row that succeeds and logs the versions at info level.
        const QString ok;
        const QString sys = QStringLiteral("load SystemVersion fail");
        const QString soft = QStringLiteral("load SoftwareVersion fail");
        QTest::newRow("plain") << "Version" << QByteArray("SystemVersion:A\nSoftwareVersion:B") << 0
                               << "A"
                               << "B" << ok;
        // Whitespace and CR around each line are trimmed before the key is matched.
        QTest::newRow("CR LF and spaces around the line")
            << "Version" << QByteArray("  SystemVersion:A \r\n\tSoftwareVersion:B  \r\n") << 0
            << "A"
            << "B" << ok;
        // The value ends at a second colon, so "A:extra" yields "A".
        QTest::newRow("value cut at a second colon")
            << "Version" << QByteArray("SystemVersion:A:extra\nSoftwareVersion:B:c") << 0 << "A"
            << "B" << ok;
        QTest::newRow("UTF-8 value")
            << "Version" << QByteArray("SystemVersion:v\xc3\xa9\nSoftwareVersion:") << 0
            << QString::fromUtf8("v\xc3\xa9") << "" << ok;
        // The entry name matches in any case, while the keys inside must match exactly (see the
        // next rows).
        QTest::newRow("entry name in lower case")
            << "version" << QByteArray("SystemVersion:A\nSoftwareVersion:B") << 0 << "A"
            << "B" << ok;
        QTest::newRow("spaces around the colon")
            << "Version" << QByteArray("SystemVersion : A\nSoftwareVersion:B") << -1 << ""
            << "" << sys;
        QTest::newRow("key in another case")
            << "Version" << QByteArray("systemversion:A\nSoftwareVersion:B") << -1 << ""
            << "" << sys;
        // Order matters: the first line must be the SystemVersion key.
        QTest::newRow("lines swapped")
            << "Version" << QByteArray("SoftwareVersion:B\nSystemVersion:A") << -1 << ""
            << "" << sys;
        QTest::newRow("first key without colon")
            << "Version" << QByteArray("SystemVersion\nSoftwareVersion:B") << -1 << ""
            << "" << sys;
        // The boot version is already stored when the second key fails, and it is not reset.
        QTest::newRow("second key without colon keeps the boot version")
            << "Version" << QByteArray("SystemVersion:A\nSoftwareVersion") << -1 << "A"
            << "" << soft;
        QTest::newRow("one line only") << "Version" << QByteArray("SystemVersion:A\n") << -1 << "A"
                                       << "" << soft;
        QTest::newRow("no Version entry") << "other" << QByteArray("SystemVersion:A") << -1 << ""
                                          << "" << sys;
    }
    void versionEntry()
    {
        QFETCH(QString, entryName);
        QFETCH(QByteArray, content);
        QFETCH(int, result);
        QFETCH(QString, boot);
        QFETCH(QString, program);
        QFETCH(QString, failure);

        const QString package = path(QStringLiteral("package.zip"));
        QVERIFY(makeZip(package, {{entryName, content}, {QStringLiteral("payload"), "x"}}));
        if (failure.isEmpty())
            QTest::ignoreMessage(QtInfoMsg, QStringLiteral("wan to upgrade boot_version: \"%1\" "
                                                           ",program_version: \"%2\"")
                                                .arg(boot, program)
                                                .toUtf8());
        else
            QTest::ignoreMessage(QtCriticalMsg, failure.toUtf8());
        QString gotBoot, gotProgram;
        QCOMPARE(firmwarepackage::loadBootAndProgramVersion(package, gotBoot, gotProgram), result);
        QCOMPARE(gotBoot, boot);
        QCOMPARE(gotProgram, program);
    }

    void unreadablePackages_data()
    {
        QTest::addColumn<QByteArray>("content"); // null: no file at all
        // QByteArray() is null and QByteArray("") is merely empty, so "missing file" writes
        // nothing while "empty file" writes a zero-byte file.
        QTest::newRow("missing file") << QByteArray();
        QTest::newRow("not a zip") << QByteArray("SystemVersion:A\nSoftwareVersion:B\n");
        QTest::newRow("empty file") << QByteArray("");
    }
    void unreadablePackages()
    {
        QFETCH(QByteArray, content);
        const QString package = path(QStringLiteral("broken.zip"));
        QFile::remove(package);
        if (!content.isNull())
            QVERIFY(writeFile(package, content));
        QTest::ignoreMessage(QtCriticalMsg, "load SystemVersion fail");
        QString boot = QStringLiteral("old"), program = QStringLiteral("old");
        QCOMPARE(firmwarepackage::loadBootAndProgramVersion(package, boot, program), -1);
        // On failure the outputs keep the values they had before the call.
        QCOMPARE(boot, QStringLiteral("old"));
    }

    void md5OfSizes_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("empty") << 0;
        QTest::newRow("one byte") << 1;
        // Sizes on and just past 4096 bytes exercise a read loop at a block edge and its last
        // partial block.
        QTest::newRow("one block") << 4096;
        QTest::newRow("one block and a byte") << 4097;
        QTest::newRow("many blocks") << 3 * 4096 + 17;
    }
    void md5OfSizes()
    {
        QFETCH(int, size);
        const QByteArray data = randomBytes(size);
        const QString file = path(QStringLiteral("data.bin"));
        QVERIFY(writeFile(file, data));
        const QByteArray digest = firmwarepackage::getFileMd5(file);
        QCOMPARE(digest, md5Hex(data));
        QCOMPARE(digest.size(), 32);
        QCOMPARE(digest, digest.toLower());
        // This constant is the MD5 of zero bytes.
        if (size == 0)
            QCOMPARE(digest, QByteArray("d41d8cd98f00b204e9800998ecf8427e"));
    }

    // A file larger than any read buffer, against the digest md5sum gives.
    void md5OfLargeFile()
    {
        const QString file = path(QStringLiteral("large.bin"));
        QByteArray data(24 * 1024 * 1024 + 123, Qt::Uninitialized);
        // 251 divides no power-of-two block size, so the byte pattern shifts from one block to the
        // next.
        for (int i = 0; i < data.size(); ++i)
            data[i] = char(i % 251);
        QVERIFY(writeFile(file, data));
        QCOMPARE(firmwarepackage::getFileMd5(file), QByteArray("836f35a1cdbea04afae569371600b51e"));
    }

    void md5OfMissingFile()
    {
        QTest::ignoreMessage(QtCriticalMsg, "file open error.");
        QVERIFY(firmwarepackage::getFileMd5(path(QStringLiteral("nothing.bin"))).isEmpty());
    }

    // The package and a 58-byte checksum file replace whatever was on the drive.
    void transferReplacesOldFiles()
    {
        QTemporaryDir drive;
        const QByteArray data = randomBytes(3 * 1024 * 1024 + 5);
        const QString package = path(QStringLiteral("pkg.zip"));
        QVERIFY(writeFile(package, data));
        // The old output.zip (5 MiB) is larger than the new package (3 MiB + 5), so a copy that
        // did not truncate would leave a tail.
        QVERIFY(writeFile(drive.filePath("output.zip"), randomBytes(5 * 1024 * 1024)));
        QVERIFY(writeFile(drive.filePath("MD5.txt"), QByteArray(200, 'z')));

        QCOMPARE(PackageTransfer::transferNow(package, drive.path()), PackageTransfer::Ok);
        QCOMPARE(readFile(drive.filePath("output.zip")), data);
        const QByteArray checksum = readFile(drive.filePath("MD5.txt"));
        // 58 bytes: 32 hex digits, two spaces, the 22 characters of "/tmp/update/output.zip" and
        // CR LF.
        QCOMPARE(checksum.size(), 58);
        QCOMPARE(checksum, md5Hex(data) + "  /tmp/update/output.zip\r\n");
    }

    void transferFailures()
    {
        const QString package = path(QStringLiteral("pkg.zip"));
        QVERIFY(writeFile(package, randomBytes(1000)));
        QTemporaryDir drive;

        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^copy package fail"));
        // A destination folder that does not exist fails as CopyFailed.
        QCOMPARE(PackageTransfer::transferNow(package, drive.filePath("gone")),
                 PackageTransfer::CopyFailed);

        // A missing package logs both the open error and the copy failure.
        QTest::ignoreMessage(QtCriticalMsg, "file open error.");
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^copy package fail"));
        QCOMPARE(PackageTransfer::transferNow(path(QStringLiteral("none.zip")), drive.path()),
                 PackageTransfer::CopyFailed);

        // A checksum file that cannot be written (here: a folder in its place).
        QVERIFY(QDir(drive.path()).mkdir(QStringLiteral("MD5.txt")));
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^write MD5.txt fail"));
        QCOMPARE(PackageTransfer::transferNow(package, drive.path()),
                 PackageTransfer::ChecksumFailed);
        // When the checksum cannot be written, the package copy already made is removed too.
        QVERIFY(!QFile::exists(drive.filePath("output.zip")));
    }

    // A drive that fills up, during the copy (a file size limit stands in for
    // the full drive) or while the digest is written (/dev/full): what was
    // written is removed before the failure is reported.
    void fullDriveLeavesNothingBehind()
    {
#ifndef Q_OS_LINUX
        QSKIP("needs a file size limit and /dev/full");
#else
        const QString package = path(QStringLiteral("full.zip"));
        QVERIFY(writeFile(package, randomBytes(2 * 1024 * 1024)));
        {
            QTemporaryDir drive;
            rlimit saved{};
            QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
            rlimit small = saved;
            // The process file size limit is lowered to 256 KiB, so writing the 2 MiB package
            // fails part-way.
            small.rlim_cur = 256 * 1024;
            // With SIGXFSZ ignored, exceeding the limit makes the write fail with an error instead
            // of ending the process.
            const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
            QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
            QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^copy package fail"));
            const PackageTransfer::Result result =
                PackageTransfer::transferNow(package, drive.path());
            // Limit and handler are restored before any check, so a failing comparison does not
            // leave them in place for later cases.
            setrlimit(RLIMIT_FSIZE, &saved);
            std::signal(SIGXFSZ, previousHandler);
            QCOMPARE(result, PackageTransfer::CopyFailed);
            QCOMPARE(QDir(drive.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                     QStringList());
        }
        {
            QTemporaryDir drive;
            // Writes through this link go to /dev/full, which reports the device as full.
            QVERIFY(QFile::link(QStringLiteral("/dev/full"), drive.filePath("MD5.txt")));
            QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^write MD5.txt fail"));
            QCOMPARE(PackageTransfer::transferNow(package, drive.path()),
                     PackageTransfer::ChecksumFailed);
            // QDir::System is included so that a link to a device file would still be listed if it
            // were left behind.
            QCOMPARE(QDir(drive.path())
                         .entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System),
                     QStringList());
        }
#endif
    }

    // A package that shrinks while it is copied fails rather than leaving a
    // short copy with a matching digest on the drive.
    void transferOfShrinkingPackage()
    {
        QTemporaryDir drive;
        const QString package = path(QStringLiteral("shrinking.zip"));
        QVERIFY(writeFile(package, randomBytes(4 * 1024 * 1024)));
        // The callback receives the progress percentage; at the first value strictly between 0 and
        // 100 the source is cut to 1024 bytes, so later reads come up short.
        auto shrink = [&](int percent) {
            if (percent > 0 && percent < 100)
                QFile::resize(package, 1024);
        };
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^copy package fail: read"));
        QCOMPARE(PackageTransfer::transferNow(package, drive.path(), shrink),
                 PackageTransfer::CopyFailed);
        QVERIFY(!QFile::exists(drive.filePath("MD5.txt")));
        QVERIFY(!QFile::exists(drive.filePath("output.zip")));
    }

    // run() works on a worker: the caller's event loop keeps turning and the
    // copy's progress arrives as signals, ending at 100.
    void runKeepsEventLoopTurning()
    {
        QTemporaryDir drive;
        // 48 MiB makes the copy last long enough for the event loop to turn and several progress
        // reports to arrive.
        const QByteArray data = randomBytes(48 * 1024 * 1024);
        const QString package = path(QStringLiteral("big.zip"));
        QVERIFY(writeFile(package, data));

        PackageTransfer transfer;
        QSignalSpy progress(&transfer, &PackageTransfer::progress);
        int ticks = 0;
        QTimer timer;
        connect(&timer, &QTimer::timeout, [&] { ++ticks; });
        // A zero-interval timer fires whenever the event loop is idle, so ticks above 0 show run()
        // kept processing events while it waited.
        timer.start(0);
        QCOMPARE(transfer.run(package, drive.path()), PackageTransfer::Ok);
        QVERIFY(ticks > 0);
        QVERIFY(progress.size() >= 2);
        QCOMPARE(progress.last().at(0).toInt(), 100);
        QCOMPARE(readFile(drive.filePath("MD5.txt")).left(32), md5Hex(data));
    }

    void runCancelled()
    {
        QTemporaryDir drive;
        const QString package = path(QStringLiteral("big.zip"));
        QVERIFY(writeFile(package, randomBytes(48 * 1024 * 1024)));
        PackageTransfer transfer;
        // Cancels at the first progress report; a cancelled run must leave neither file on the
        // drive.
        connect(&transfer, &PackageTransfer::progress, &transfer, &PackageTransfer::cancel);
        QCOMPARE(transfer.run(package, drive.path()), PackageTransfer::Cancelled);
        QVERIFY(!QFile::exists(drive.filePath("MD5.txt")));
        QVERIFY(!QFile::exists(drive.filePath("output.zip")));
    }

    void olderThanInstalled_data()
    {
        QTest::addColumn<QString>("package");
        QTest::addColumn<QString>("installed");
        QTest::addColumn<bool>("older");
        QTest::newRow("same release, build suffix") << "1.2.7.240611"
                                                    << "V1.2.7" << false;
        QTest::newRow("older patch") << "1.2.6.250101"
                                     << "V1.2.7" << true;
        QTest::newRow("newer minor") << "1.3.0.230101"
                                     << "V1.2.7" << false;
        QTest::newRow("missing parts count as zero") << "1.2"
                                                     << "V1.2.7" << true;
        QTest::newRow("shorter and older") << "1.1"
                                           << "V1.2.7" << true;
        QTest::newRow("numbers compared, not text") << "1.10.0"
                                                    << "1.9.0" << false;
        QTest::newRow("installed unknown") << "1.0.0"
                                           << "" << false;
        QTest::newRow("package without number") << "beta"
                                                << "V1.2.7" << false;
    }
    void olderThanInstalled()
    {
        QFETCH(QString, package);
        QFETCH(QString, installed);
        QFETCH(bool, older);
        QCOMPARE(firmwarepackage::isOlderThanInstalled(package, installed), older);
    }
};

QTEST_GUILESS_MAIN(TestFirmwarePackage)
#include "tst_firmwarepackage.moc"
