/*
 * Tests the settings classes against a simulated camera. Each test creates a SimFixture first,
 * adjusts the simulated camera's settings or fault flags, then drives ImageControls, SpeakerVolume
 * or the vendor path matcher and checks the results and the logged lines. LogCapture instances
 * record only what is logged while they exist, so where they are created decides which calls'
 * messages a test checks. Vendor ID 2207 matches the vid_2207 in the simulated camera's paths.
 */
#include "settings/devicepath.h"
#include "settings/imagecontrols.h"
#include "settings/speakervolume.h"
#include "tests/support/logcapture.h"
#include "tests/support/simfixture.h"

#include <QtTest>

using platform::ProcAmp;
using platform::sim::SimCamera;

class TestSettingsLogic : public QObject
{
    Q_OBJECT

private slots:
    void pathMatch_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<int>("result");
        // Only a lower-case vid_ matching the number is accepted. The product is not compared, but
        // a pid_ field must be present.
        QTest::newRow("camera") << QByteArray("\\\\?\\usb#vid_2207&pid_0017&mi_00#7") << 0;
        QTest::newRow("other product") << QByteArray("usb#vid_2207&pid_0099#x") << 0;
        QTest::newRow("upper case") << QByteArray("usb#VID_2207&PID_0017#x") << -1;
        QTest::newRow("no pid_") << QByteArray("usb#vid_2207&mi_00") << -1;
        // vid_22070 fails because its digits run on past 2207, and an oversized number fails as
        // well.
        QTest::newRow("other vendor") << QByteArray("usb#vid_22070&pid_0017") << -1;
        QTest::newRow("huge number") << QByteArray("usb#vid_99999999999999999999&pid_1") << -1;
        // The path is cut to the 255 bytes the buffer holds.
        QTest::newRow("pid_ beyond the buffer")
            << QByteArray("usb#vid_2207&" + QByteArray(250, 'x') + "pid_0017") << -1;
    }
    void pathMatch()
    {
        QFETCH(QByteArray, path);
        QFETCH(int, result);
        const PathBuffer buffer(path.constData(), path.size());
        QCOMPARE(matchVendorPath(buffer.bytes, int(sizeof buffer.bytes), 2207), result);
    }

    void powerLineReadClampsToTheFourItems_data()
    {
        QTest::addColumn<int>("device");
        QTest::addColumn<int>("index");
        // The shown index is the device value minus one, clamped to 0..3: 0 and 1 give 0, 3 gives
        // 2, and 7 gives 3.
        QTest::newRow("0") << 0 << 0;
        QTest::newRow("1") << 1 << 0;
        QTest::newRow("3") << 3 << 2;
        QTest::newRow("4") << 4 << 3;
        QTest::newRow("7") << 7 << 3;
    }
    void powerLineReadClampsToTheFourItems()
    {
        QFETCH(int, device);
        QFETCH(int, index);
        SimFixture sim;
        sim.camera().settings.powerLine = device;
        ImageControls image;
        image.setVendorId(2207);
        QVERIFY(image.bind());
        LogCapture log;
        int shown = -1;
        QCOMPARE(image.readPowerLine(shown), ImageControls::PowerLineRead::Ok);
        QCOMPARE(shown, index);
        QCOMPARE(
            log.lines(),
            QStringList{QStringLiteral("info getPowerLineFrequency value: %1").arg(device - 1)});
    }

    void failuresAreLoggedWithSignedCodes()
    {
        SimFixture sim;
        ImageControls image;
        image.setVendorId(2207);
        int index = 0;
        {
            LogCapture log;
            QCOMPARE(image.readPowerLine(index), ImageControls::PowerLineRead::NotBound);
            QCOMPARE(image.writePowerLine(2), -1);
            QCOMPARE(image.write(ImageControls::Contrast, 10), -1);
            QVector<ImageControls::Reading> readings;
            QVERIFY(!image.readProperties(readings));
            // Four calls on an unbound object log only two critical lines between them.
            QCOMPARE(log.criticals(),
                     QStringList({"pIBaseFilter == NULL", "pIBaseFilter == NULL"}));
        }
        QVERIFY(image.bind());
        sim.camera().faults.powerLineFails = true;
        LogCapture log;
        QCOMPARE(image.writePowerLine(3), -1);
        QCOMPARE(image.readPowerLine(index), ImageControls::PowerLineRead::Failed);
        // The failure code is logged as signed hexadecimal, -7fffbffb. The class-enumerator case
        // below prints the same code in decimal, -2147467259.
        QCOMPARE(log.criticals(), QStringList({"GetLastError: 0", "devCtl.Value: 3",
                                               " _pProcAmp->KsProperty error -7fffbffb",
                                               " _pProcAmp->KsProperty error"}));
    }

    void bindFindsOnlyTheCamera()
    {
        SimFixture sim;
        // An input from another vendor is present and must be skipped, so exactly one device is
        // opened.
        sim.camera().otherInputs.append(
            {QByteArray("\\\\?\\usb#vid_046d&pid_0825#x"), QStringLiteral("Other"), QString()});
        ImageControls image;
        image.setVendorId(2207);
        QVERIFY(image.bind());
        QCOMPARE(sim.camera().openDevices, 1);
        image.release();
        QCOMPARE(sim.camera().openDevices, 0);

        image.setVendorId(1133); // no device of this vendor: false, nothing logged
        LogCapture none;
        QVERIFY(!image.bind());
        QVERIFY(none.lines().isEmpty());

        sim.camera().otherInputs.clear();
        // With no inputs at all, the enumerator's hr of 1 is logged as a critical line.
        sim.camera().unplug();
        LogCapture empty;
        QVERIFY(!image.bind());
        QCOMPARE(empty.criticals(), QStringList{"CreateClassEnumerator,hr: 1"});
    }

    void bindFailuresAreLogged_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("line");
        QTest::newRow("device enumerator") << 0 << "CoCreateInstance fail,hr: -7fffbffb";
        QTest::newRow("class enumerator") << 1 << "CreateClassEnumerator,hr: -2147467259";
        QTest::newRow("binding") << 2 << "BindToObject,hr: -7fffbffb";
    }
    void bindFailuresAreLogged()
    {
        QFETCH(int, fault);
        QFETCH(QString, line);
        SimFixture sim;
        SimCamera::Faults &faults = sim.camera().faults;
        // Fault 0 fails enumerator creation, 1 fails class enumeration and 2 fails binding. Each
        // must log exactly one line and leave the object unbound.
        faults.enumerationFails = fault < 2;
        faults.enumerationStep =
            fault == 0 ? platform::ListStep::CreateEnumerator : platform::ListStep::EnumerateClass;
        faults.bindFails = fault == 2;
        ImageControls image;
        image.setVendorId(2207);
        LogCapture log;
        QVERIFY(!image.bind());
        QVERIFY(!image.isBound());
        QCOMPARE(log.criticals(), QStringList{line});
    }

    void oneFailedRangeLeavesTheOthersAndItsDefault()
    {
        SimFixture sim;
        sim.camera().faults.procAmpRangeFails = {ProcAmp::Saturation};
        sim.camera().settings.procAmp[ProcAmp::Contrast] = 70;
        ImageControls image;
        image.setVendorId(2207);
        QVERIFY(image.bind());
        LogCapture log;
        QVector<ImageControls::Reading> readings;
        QVERIFY(image.readProperties(readings));
        QCOMPARE(log.criticals(), QStringList{"Get Saturation Parameter Error."});
        // Four readings come back in a fixed order even though one failed. The failed one is
        // marked not ok and has no default.
        QCOMPARE(readings.size(), 4);
        QCOMPARE(readings[0].property, ImageControls::Brightness);
        QCOMPARE(readings[1].property, ImageControls::Saturation);
        QVERIFY(!readings[1].ok);
        QCOMPARE(readings[2].property, ImageControls::Contrast);
        QVERIFY(readings[2].ok);
        QCOMPARE(readings[2].maximum, 100);
        QCOMPARE(readings[2].value, 70);
        int value = 0;
        QVERIFY(image.defaultValue(ImageControls::Contrast, value));
        QCOMPARE(value, 50);
        QVERIFY(!image.defaultValue(ImageControls::Saturation, value));

        // Without the processing amplifier nothing is read and nothing logged.
        sim.camera().faults.procAmpUnavailable = true;
        LogCapture quiet;
        // With the amplifier gone the call still returns true, but it empties a vector that held
        // four readings.
        QVERIFY(image.readProperties(readings));
        QVERIFY(readings.isEmpty());
        QVERIFY(quiet.lines().isEmpty());
    }

    void volumeWrites_data()
    {
        QTest::addColumn<int>("volume");
        QTest::addColumn<float>("level");
        QTest::addColumn<bool>("muted");
        // The volume is clamped to 0..100 and divided by 100. Values at or below 0 mute, and
        // anything above 0 unmutes.
        QTest::newRow("0 mutes") << 0 << 0.0f << true;
        QTest::newRow("1 unmutes") << 1 << 0.01f << false;
        QTest::newRow("150 clamps") << 150 << 1.0f << false;
        QTest::newRow("-5 clamps and mutes") << -5 << 0.0f << true;
    }
    void volumeWrites()
    {
        QFETCH(int, volume);
        QFETCH(float, level);
        QFETCH(bool, muted);
        SimFixture sim;
        // Starting from the opposite mute state shows that each write sets it.
        sim.camera().settings.speakerMuted = !muted;
        SpeakerVolume speaker;
        speaker.setVendorId(2207);
        QCOMPARE(speaker.init(), 0);
        QVERIFY(speaker.setVolume(volume));
        QCOMPARE(sim.camera().settings.speakerLevel, level);
        QCOMPARE(sim.camera().settings.speakerMuted, muted);
    }

    void volumeReads_data()
    {
        QTest::addColumn<float>("level");
        QTest::addColumn<int>("volume");
        // 0.335 gives 34 and 0.334 gives 33, so the level times 100 is rounded to the nearest
        // integer rather than truncated.
        QTest::newRow("0.335") << 0.335f << 34;
        QTest::newRow("0.334") << 0.334f << 33;
        QTest::newRow("1.0") << 1.0f << 100;
        QTest::newRow("0.0") << 0.0f << 0;
        QTest::newRow("0.07") << 0.07f << 7;
    }
    void volumeReads()
    {
        QFETCH(float, level);
        QFETCH(int, volume);
        SimFixture sim;
        sim.camera().settings.speakerLevel = level;
        SpeakerVolume speaker;
        speaker.setVendorId(2207);
        QCOMPARE(speaker.init(), 0);
        int read = -1;
        QVERIFY(speaker.volume(read));
        QCOMPARE(read, volume);
    }

    void speakerSearch()
    {
        SimFixture sim;
        SpeakerVolume speaker;
        // The system's first endpoint (another device) is passed over for the camera's.
        speaker.setVendorId(2207);
        QCOMPARE(speaker.init(), 0);
        QVERIFY(speaker.setVolume(20));
        // Volume 20 becomes level 0.2 on the camera's endpoint.
        QCOMPARE(sim.camera().settings.speakerLevel, 0.2f);
        QCOMPARE(sim.camera().openEndpointVolumes, 1);
        speaker.release();
        // A second release leaves the open count at 0.
        speaker.release();
        QCOMPARE(sim.camera().openEndpointVolumes, 0);

        sim.camera().faults.noSpeaker = true;
        LogCapture log;
        QCOMPARE(speaker.init(), -1);
        int volume = 42;
        QVERIFY(!speaker.volume(volume));
        QVERIFY(!speaker.setVolume(10));
        // Failed reads leave the output untouched, and the log holds exactly two "pVolume == NULL"
        // lines across the three calls.
        QCOMPARE(volume, 42);
        QCOMPARE(log.criticals(), QStringList({"pVolume == NULL", "pVolume == NULL"}));
    }
};

QTEST_GUILESS_MAIN(TestSettingsLogic)
#include "tst_settingslogic.moc"
