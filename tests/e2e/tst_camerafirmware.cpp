// The emulated camera's firmware contract, checked with the program's own
// frame code: what the end-to-end run relies on the gadget side to answer.

#include "camera/camerafirmware.h"
#include "device/uvcframe.h"
#include "tests/upgrade/packagefixture.h"
#include "upgrade/firmwarepackage.h"

#include <QTemporaryDir>
#include <QTest>

using Action = CameraFirmware::Action;

// Each test builds its own CameraFirmware, so no written setting or install carries over from one
// test to another.
class TestCameraFirmware : public QObject
{
    Q_OBJECT

    // Sends a query frame and returns the reply's copied bytes (payload and
    // check byte) the way the program's channel copies them.
    static QByteArray query(CameraFirmware &camera, unsigned char command)
    {
        // Any action other than None means the query frame itself was refused. The marker strings
        // returned in that case never equal an expected payload.
        if (camera.write(uvcframe::queryFrame(command)) != Action::None)
            return "rejected";
        const platform::Frame reply = camera.reply();
        if (uvcframe::checkReply(reply, command) != uvcframe::ReplyProblem::None)
            return "bad reply";
        // Skips the four header bytes and copies reply[2] bytes, which hold the payload and the
        // check byte.
        return QByteArray(reinterpret_cast<const char *>(reply.data()) + 4, reply[2]);
    }

private slots:
    void textQueriesEndWithZero_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("text");
        CameraFirmware c;
        QTest::newRow("serial") << 0x81 << c.serialNumber;
        QTest::newRow("external") << 0x82 << c.externalVersion;
        QTest::newRow("program") << 0x83 << c.programVersion;
        QTest::newRow("boot") << 0x84 << c.bootVersion;
        // Sixty characters is more than a reply holds, so this row expects the text cut to
        // MaxReplyLength - 2 characters, leaving room for the zero and the check byte.
        QTest::newRow("longest") << 0x81 << QString(60, QLatin1Char('s'));
    }
    void textQueriesEndWithZero()
    {
        QFETCH(int, command);
        QFETCH(QString, text);
        CameraFirmware camera;
        // Only serial rows replace the text. The other rows compare against the defaults that the
        // data function read from an identically built CameraFirmware.
        camera.serialNumber = command == 0x81 ? text : camera.serialNumber;
        const QByteArray copied = query(camera, static_cast<unsigned char>(command));
        QVERIFY2(copied.size() <= uvcframe::MaxReplyLength, copied.constData());
        // payload = text (at most 53 bytes), zero byte; then the check byte
        QCOMPARE(copied.at(copied.size() - 2), '\0');
        QCOMPARE(uvcframe::replyText(reinterpret_cast<const unsigned char *>(copied.constData()),
                                     copied.size()),
                 text.left(uvcframe::MaxReplyLength - 2));
    }

    void settingsWrittenAndRead()
    {
        CameraFirmware camera;
        // Each one-byte setting accepts 0 and 1 and reads them back. Writing 2 is rejected and
        // leaves the last accepted value, 1, in place.
        for (unsigned char command : {0x01, 0x02, 0x06, 0x07}) {
            for (unsigned char value : {0, 1}) {
                QCOMPARE(camera.write(uvcframe::writeFrame(command, &value, 1)), Action::None);
                const QByteArray copied = query(camera, command);
                QCOMPARE(copied.size(), 2); // the byte and the check byte
                QCOMPARE(copied.at(0), char(value));
            }
            const unsigned char two = 2;
            QCOMPARE(camera.write(uvcframe::writeFrame(command, &two, 1)), Action::Rejected);
            QCOMPARE(query(camera, command).left(1), QByteArray(1, char(1)));
        }
    }

    void modeCommandsAndMalformedFrames()
    {
        CameraFirmware camera;
        const unsigned char zero = 0;
        QCOMPARE(camera.write(uvcframe::writeFrame(0x03, &zero, 1)), Action::EnterUpgradeDrive);
        QCOMPARE(camera.write(uvcframe::writeFrame(0x05, &zero, 1)), Action::EnterExportDrive);

        // This query leaves the reply for 0x82 pending. The broken frame and the unknown command
        // that follow must not replace it, as the final comparison checks.
        QCOMPARE(query(camera, 0x82).left(6), QByteArray("V1.0.0"));
        platform::Frame broken = uvcframe::queryFrame(0x81);
        broken[5] ^= 1; // wrong check byte
        QCOMPARE(camera.write(broken), Action::Rejected);
        QCOMPARE(camera.write(uvcframe::queryFrame(0x42)), Action::Rejected);
        // the pending reply is still the one for 0x82
        QCOMPARE(camera.reply()[3], 0x82);
    }

    void installChecksDigestAndVersion()
    {
        QTemporaryDir dir;
        const QString good = dir.filePath("good.zip");
        const QString noVersion = dir.filePath("none.zip");
        QVERIFY(makePackage(good, "2.0.0", "2.0.0.000002"));
        QVERIFY(makeZip(noVersion, {{"update.img", QByteArray(1000, 'x')}}));
        const auto sumOf = [](const QString &path) {
            return firmwarepackage::checksumLine(firmwarepackage::getFileMd5(path));
        };

        CameraFirmware camera;
        QString why;
        // These are refused for three reasons: the other package's checksum, a package with no
        // Version entry, and an empty checksum line. The unchanged programVersion shows that none
        // of them installed anything.
        QVERIFY(!camera.install(good, sumOf(noVersion), &why));
        QVERIFY(!camera.install(noVersion, sumOf(noVersion), &why));
        QVERIFY(!camera.install(good, QByteArray(), &why));
        QCOMPARE(camera.programVersion, QStringLiteral("1.0.0.000001"));

        // With its own checksum the package installs. The boot version takes the package's system
        // version, and the program version takes its software version, which query 0x83 then
        // reports.
        QVERIFY2(camera.install(good, sumOf(good), &why), qPrintable(why));
        QCOMPARE(camera.bootVersion, QStringLiteral("2.0.0"));
        QCOMPARE(camera.programVersion, QStringLiteral("2.0.0.000002"));
        QCOMPARE(query(camera, 0x83).left(12), QByteArray("2.0.0.000002"));
    }
};

QTEST_GUILESS_MAIN(TestCameraFirmware)
#include "tst_camerafirmware.moc"
