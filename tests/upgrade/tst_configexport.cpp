/*
 * Tests ConfigExport against a simulated camera: the export file name built from a serial number
 * and a time, the sanitising of serials that are not plain names, a repeated export that
 * overwrites, and the failure paths that return -1. A fresh SimDevice is made for each case. Every
 * exporter writes into a temporary download folder and reads a fixed clock, so file names are
 * predictable. The time scale divisor of 200 shortens the simulator's delays for the whole run.
 */
#include "upgrade/configexport.h"

#include "device/timescale.h"
#include "packagefixture.h"
#include "simdevice.h"

#include <QTemporaryDir>
#include <QtTest>

using platform::sim::SimCamera;

class TestConfigExport : public QObject
{
    Q_OBJECT

    QTemporaryDir m_downloads;
    // Held by pointer so init can destroy the previous simulation before building the next one.
    std::unique_ptr<SimDevice> m_sim;
    SimCamera *m_camera = nullptr;
    QObject m_host;
    // The fixed time every exporter reports; it yields the suffix 20240703213000 seen in the
    // expected names.
    const QDateTime m_when{QDate(2024, 7, 3), QTime(21, 30, 0)};

    std::unique_ptr<ConfigExport> makeExport()
    {
        auto exporter = std::make_unique<ConfigExport>(&m_sim->adapter, &m_host);
        exporter->setDownloadFolder(m_downloads.path());
        // Because the clock never moves, every export in one case gets the same timestamp, which
        // is what lets two exports collide on one name.
        exporter->setClock([this] { return m_when; });
        return exporter;
    }

private slots:
    void initTestCase() { timescale::divisor() = 200; }
    void init()
    {
        m_sim.reset(); // one simulated backend at a time
        m_sim = std::make_unique<SimDevice>();
        m_camera = &m_sim->camera();
        m_camera->delays.exportHoldMs = 60000; // the drive stays while the test looks
    }

    void fileName_data()
    {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QDateTime>("when");
        QTest::addColumn<QString>("name");
        // A longer serial keeps only its last eight characters (ABCDEFGHIJKL12345678 gives
        // 12345678), a five-character serial stays whole, and an empty one leaves just the
        // underscore and the time.
        QTest::newRow("20 characters")
            << "ABCDEFGHIJKL12345678" << QDateTime(QDate(2024, 7, 3), QTime(14, 5, 9))
            << "12345678_20240703140509.tar";
        QTest::newRow("5 characters") << "A1B2C" << QDateTime(QDate(2024, 12, 31), QTime(21, 30, 0))
                                      << "A1B2C_20241231213000.tar";
        QTest::newRow("empty") << "" << QDateTime(QDate(2025, 1, 2), QTime(0, 0, 1))
                               << "_20250102000001.tar";
    }
    void fileName()
    {
        QFETCH(QString, serial);
        QFETCH(QDateTime, when);
        QFETCH(QString, name);
        QCOMPARE(ConfigExport::exportFileName(serial, when), name);
    }

    // A serial number that is not a plain file name never names a place
    // outside the download folder.
    void unsafeSerialStaysInFolder_data()
    {
        QTest::addColumn<QString>("serial");
        QTest::newRow("parent folders") << "SN12../../..";
        QTest::newRow("backslashes") << "SN..\\..\\x";
        QTest::newRow("drive colon") << "SN12C:evil";
        QTest::newRow("control character") << QStringLiteral("SN1234\x01\n78");
    }
    void unsafeSerialStaysInFolder()
    {
        QFETCH(QString, serial);
        const QString name = ConfigExport::exportFileName(serial, m_when);
        QVERIFY(name.endsWith(".tar"));
        for (const QChar c : name)
            QVERIFY2(c.unicode() >= 0x20 && !QStringLiteral("/\\:*?\"<>|").contains(c),
                     qPrintable(name));
        // Called a second time to show the mapping is deterministic, so the same serial always
        // lands on the same file.
        QCOMPARE(ConfigExport::exportFileName(serial, m_when), name); // stable

        // End to end: a file where the unsanitised name would point stays untouched.
        const QString folder = m_downloads.filePath("a/b");
        // Unsanitised, the "parent folders" serial keeps its last eight characters "../../..", and
        // placed in a/b that name resolves to this file in the download root.
        const QString victim = m_downloads.filePath(".._20240703213000.tar");
        QVERIFY(writeFile(victim, "keep"));
        auto exporter = makeExport();
        // The folder a/b is never created by the test, yet the export is expected to succeed
        // inside it.
        exporter->setDownloadFolder(folder);
        QString path;
        QCOMPARE(exporter->exportConfiguration(serial, path), 0);
        QCOMPARE(QFileInfo(path).absolutePath(), folder);
        QCOMPARE(QFileInfo(path).fileName(), name);
        QCOMPARE(readFile(victim), QByteArray("keep"));
        QCOMPARE(readFile(path), readFile(m_camera->driveRoot() + "/config.tar"));
    }

    // Two exports in the same second: the second replaces the first.
    void exportCopiesArchiveAndReplaces()
    {
        // The expected file is filled with 4096 other bytes first, so even the first round must
        // replace an existing file.
        const QString expected = m_downloads.filePath("70A1B2C3_20240703213000.tar");
        QVERIFY(writeFile(expected, QByteArray(4096, 'o')));
        auto exporter = makeExport();
        for (int round = 0; round < 2; ++round) {
            // Each round first returns the camera to video mode, because an export leaves it as a
            // drive held for exportHoldMs.
            m_camera->returnToVideo();
            QTRY_COMPARE(m_camera->state(), SimCamera::State::Video);
            QString path;
            QCOMPARE(exporter->exportConfiguration(m_camera->serialNumber, path), 0);
            QCOMPARE(path, expected);
            QCOMPARE(readFile(path), readFile(m_camera->driveRoot() + "/config.tar"));
            QVERIFY(readFile(path).startsWith("config/device.ini"));
        }
        // The last frame written carries command 0x05 with 0x00 in the byte after it, the export
        // command's layout.
        QCOMPARE(int(m_camera->writtenFrames.last()[3]), 0x05);
        QCOMPARE(int(m_camera->writtenFrames.last()[4]), 0x00);
    }

    void failures_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        // An unplugged camera fails without a critical message, so this row's message is empty and
        // nothing is declared.
        QTest::newRow("camera gone") << "unplugged"
                                     << "";
        QTest::newRow("no drive") << "noDrive"
                                  << "export: drive not found";
        QTest::newRow("no config.tar") << "noArchive"
                                       << "export: copy fail";
        QTest::newRow("download folder not writable") << "badFolder"
                                                      << "export: copy fail";
    }
    void failures()
    {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        auto exporter = makeExport();
        if (fault == "unplugged")
            m_camera->unplug();
        m_camera->faults.noDrive = fault == "noDrive";
        if (fault == "noArchive")
            connect(m_camera, &SimCamera::stateChanged, exporter.get(),
                    [this] { QFile::remove(m_camera->driveRoot() + "/config.tar"); });
        if (fault == "badFolder") {
            const QString file = m_downloads.filePath("plainfile");
            QVERIFY(writeFile(file, "x"));
            // A plain file given as the download folder makes writing inside it fail.
            exporter->setDownloadFolder(file);
        }
        if (!message.isEmpty())
            QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^" + message));
        QString path;
        QCOMPARE(exporter->exportConfiguration(m_camera->serialNumber, path), -1);
    }
};

QTEST_GUILESS_MAIN(TestConfigExport)
#include "tst_configexport.moc"
