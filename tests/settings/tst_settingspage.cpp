/*
 * Drives the Settings page against a simulated camera from SimFixture and checks that the page's
 * controls and the camera stay in step in both directions. When settingsInit opens the page,
 * values read from the camera fill the sliders, combo boxes, check box and volume field. User
 * changes then become one-byte writes or setting changes on the SimCamera. Tests call open() to
 * start a visit and uvcDownProc() to end one, then check that the preview, the volume poll and the
 * camera's open device and speaker-volume counts follow those calls. writesOf() lists the bytes
 * sent for one command, and LogCapture counts the log lines that a failure or a visit produces.
 */
#include "app/webengineasroot.h"
#include "device/machinetable.h"
#include "platform/sim/simpreview.h"
#include "settings/settings.h"
#include "tests/support/logcapture.h"
#include "tests/support/simfixture.h"
#include "ui/widget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTranslator>
#include <QtTest>

using platform::ProcAmp;
using platform::sim::SimCamera;

namespace
{

// The one-byte writes the camera received for a command (queries excluded).
QVector<int> writesOf(const SimCamera &camera, int command)
{
    // Walks every recorded frame in order, so the result lists writes oldest first; byte 3 selects
    // the command and byte 4 is the value collected, while frames with byte 2 equal to 2 and byte
    // 4 equal to 0xFF are left out as queries.
    QVector<int> bytes;
    for (const platform::Frame &frame : camera.writtenFrames) {
        if (frame[3] == command && !(frame[2] == 2 && frame[4] == 0xFF))
            bytes << frame[4];
    }
    return bytes;
}

int meanLuma(const QImage &image)
{
    // Sums qGray of every pixel in a qint64 and divides by the pixel count with integer division;
    // a 2 by 1 image with grays 0 and 255 gives 255 / 2 = 127.
    qint64 sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            sum += qGray(image.pixel(x, y));
    return int(sum / (qint64(image.width()) * image.height()));
}

} // namespace

class TestSettingsPage : public QObject
{
    Q_OBJECT

    template <typename T> T *child(Settings &page, const char *name)
    {
        T *widget = page.findChild<T *>(QLatin1String(name));
        // A missing object name means the test and the form disagree, so qFatal stops the run here
        // instead of letting a later call dereference null.
        if (!widget)
            qFatal("no child %s", name);
        return widget;
    }
    // Every visit in these tests goes through this call except one; 2207 matches the vendor that
    // init() stores in currentVid, while failedReadsDisableOnlyForThatVisit passes 1234 to see the
    // other case.
    void open(Settings &page) { page.settingsInit(QCameraInfo(), 2207, 17); }

private slots:
    void initTestCase() { allowWebEngineAsRoot(); }
    // Set before every test function so each one starts with the same vendor in currentVid.
    void init() { currentVid = QStringLiteral("2207"); }

    void formLayout()
    {
        // No settingsInit call here, so these checks cover only what the page has from
        // construction, such as the fixed 810 by 350 size and a capability tooltip that stays
        // empty until the page is opened.
        Settings page;
        QCOMPARE(page.objectName(), QStringLiteral("Settings"));
        QCOMPARE(page.minimumSize(), QSize(810, 350));
        QCOMPARE(page.maximumSize(), QSize(810, 350));
        auto *video = page.findChild<QWidget *>(QStringLiteral("widgetCamera"));
        QVERIFY(video && video->inherits("QVideoWidget"));
        QCOMPARE(video->maximumSize(), QSize(462, 260));
        QCOMPARE(child<QSlider>(page, "Slider_volume")->maximum(), 100);
        QVERIFY(child<QLineEdit>(page, "lineEdit_volume")->isReadOnly());
        QCOMPARE(child<QComboBox>(page, "comboBox_powerLineFrequency")->itemText(3),
                 QStringLiteral("Pri anti-flicker 60Hz"));
        QVERIFY(child<QLabel>(page, "label_h264_capability")->toolTip().isEmpty());
    }

    void chineseTexts()
    {
        SimFixture sim;
        QTranslator chinese;
        QVERIFY(chinese.load(QStringLiteral(":/translator/lang_Chs.qm")));
        // The translator is installed only while the page is built and opened, and removed before
        // the checks, so the Chinese texts must have been set during that time.
        QCoreApplication::installTranslator(&chinese);
        Settings page;
        open(page);
        QCoreApplication::removeTranslator(&chinese);
        QCOMPARE(child<QLabel>(page, "label_9")->text(), QStringLiteral("灯光模式"));
        QCOMPARE(child<QComboBox>(page, "comboBox_powerLineFrequency")->itemText(2),
                 QStringLiteral("优先防闪烁50Hz"));
        // The capability tooltip must split into exactly three lines; the second and third are
        // checked separately.
        const QStringList tip = child<QLabel>(page, "label_h264_capability")->toolTip().split('\n');
        QCOMPARE(tip.size(), 3);
        QVERIFY(tip[1].contains(QStringLiteral("Lync")));
        QVERIFY(tip[2].endsWith(QStringLiteral("取决于软件设置。")));
    }

    void opensWithTheCameraValuesAndWritesNothing()
    {
        SimFixture sim;
        SimCamera &camera = sim.camera();
        camera.settings.procAmp[ProcAmp::Brightness] = 200;
        camera.settings.procAmp[ProcAmp::Sharpness] = 6;
        camera.settings.powerLine = 3;
        camera.settings.speakerLevel = 0.42f;
        camera.settings.bytes[0x01] = 0; // mirror on
        // Values are set before the page exists and the spy starts before open(), so any write
        // made while the widgets are filled would show up as a settingsChanged signal.
        QSignalSpy changes(&camera, &SimCamera::settingsChanged);

        Settings page;
        open(page);
        // Filling the controls from the camera must not echo back as writes.
        QCOMPARE(changes.count(), 0);

        auto *brightness = child<QSlider>(page, "Slider_brightness");
        QCOMPARE(brightness->maximum(), 255);
        QCOMPARE(brightness->value(), 200);
        QCOMPARE(child<QLineEdit>(page, "lineEdit_brightness")->text(), QStringLiteral("200"));
        QCOMPARE(child<QSlider>(page, "Slider_sharpness")->maximum(), 7);
        QCOMPARE(child<QSlider>(page, "Slider_sharpness")->value(), 6);
        // Power line value 3 is shown at combo index 2: index is the camera value minus one.
        QCOMPARE(child<QComboBox>(page, "comboBox_powerLineFrequency")->currentIndex(), 2);
        // Byte 0 for command 0x01 reads as mirror On.
        QCOMPARE(child<QComboBox>(page, "comboBox_mirror")->currentText(), QStringLiteral("On"));
        QCOMPARE(child<QComboBox>(page, "comboBox_light")->currentText(), QStringLiteral("Off"));
        QCOMPARE(child<QComboBox>(page, "comboBox_light_mode")->currentIndex(), 0);
        QVERIFY(child<QCheckBox>(page, "checkBox_h264_capability")->isChecked());
        // speakerLevel 0.42 is shown as 42 on the 0 to 100 volume slider and in its field.
        QCOMPARE(child<QSlider>(page, "Slider_volume")->value(), 42);
        QCOMPARE(child<QLineEdit>(page, "lineEdit_volume")->text(), QStringLiteral("42"));
        QVERIFY(child<QLabel>(page, "label_h264_capability")->toolTip().startsWith("When H.264"));
        // The preview and the volume poll both start as soon as the page is opened.
        QVERIFY(page.preview());
        QVERIFY(page.volumePoll().isActive());
    }

    void changesReachTheCamera()
    {
        SimFixture sim;
        SimCamera &camera = sim.camera();
        camera.settings.bytes[0x02] = 0; // light on
        Settings page;
        open(page);

        // Each combo is moved away and back, so each gives two writes in that order; mirror writes
        // 0 then 1 and light writes 1 then 0, so for both combos the byte written is 1 minus the
        // new index.
        auto *mirror = child<QComboBox>(page, "comboBox_mirror"); // shows "Off"
        mirror->setCurrentIndex(1);
        mirror->setCurrentIndex(0);
        auto *light = child<QComboBox>(page, "comboBox_light"); // shows "On"
        light->setCurrentIndex(0);
        light->setCurrentIndex(1);
        child<QComboBox>(page, "comboBox_light_mode")->setCurrentIndex(1);
        child<QCheckBox>(page, "checkBox_h264_capability")->setChecked(false);
        QCOMPARE(writesOf(camera, 0x01), QVector<int>({0, 1}));
        QCOMPARE(writesOf(camera, 0x02), QVector<int>({1, 0}));
        QCOMPARE(writesOf(camera, 0x06), QVector<int>({1}));
        QCOMPARE(writesOf(camera, 0x07), QVector<int>({0}));

        // Index 2 stores 3, the same offset of one as when reading.
        child<QComboBox>(page, "comboBox_powerLineFrequency")->setCurrentIndex(2);
        QCOMPARE(camera.settings.powerLine, 3);
        // The contrast value reaches the camera at once and is echoed in the field beside the
        // slider.
        child<QSlider>(page, "Slider_contrast")->setValue(77);
        QCOMPARE(camera.settings.procAmp[ProcAmp::Contrast], 77);
        QCOMPARE(child<QLineEdit>(page, "lineEdit_contrast")->text(), QStringLiteral("77"));
        // Volume 0 sets the level to 0.0 and also mutes the speaker.
        child<QSlider>(page, "Slider_volume")->setValue(0);
        QCOMPARE(camera.settings.speakerLevel, 0.0f);
        QVERIFY(camera.settings.speakerMuted);
        QCOMPARE(child<QLineEdit>(page, "lineEdit_volume")->text(), QStringLiteral("0"));

        // A write the camera refuses: the field still shows the choice, the failure is logged.
        camera.unplug();
        LogCapture log;
        child<QSlider>(page, "Slider_contrast")->setValue(12);
        mirror->setCurrentIndex(1);
        QCOMPARE(child<QLineEdit>(page, "lineEdit_contrast")->text(), QStringLiteral("12"));
        // Each refused write logs exactly one line, and the mirror combo is not put back to its
        // old index.
        QCOMPARE(log.count(QStringLiteral("critical pIBaseFilter->QueryInterface fail")), 1);
        QCOMPARE(log.count(QStringLiteral("critical set mirror error")), 1);
        QCOMPARE(mirror->currentIndex(), 1);
    }

    void restoreDefaultsWritesOnlyWhatChanges()
    {
        SimFixture sim;
        SimCamera &camera = sim.camera();
        camera.settings.procAmp[ProcAmp::Saturation] = 100;
        camera.settings.procAmp[ProcAmp::Brightness] = 10;
        camera.settings.powerLine = 4;
        camera.settings.bytes = {{0x01, 1}, {0x02, 1}, {0x06, 0}, {0x07, 1}};
        Settings page;
        // A first visit reads every range, so the saturation default is known;
        // on the second its range cannot be read.
        open(page);
        // Ending the first visit makes the second open() a fresh visit; the saturation range fault
        // is set between the two.
        page.uvcDownProc();
        camera.faults.procAmpRangeFails = {ProcAmp::Saturation};
        LogCapture log;
        open(page);

        // Only the saturation slider and its field are disabled, with one log line.
        QCOMPARE(log.count(QStringLiteral("critical Get Saturation Parameter Error.")), 1);
        auto *saturation = child<QSlider>(page, "Slider_saturation");
        QVERIFY(!saturation->isEnabled());
        QVERIFY(!child<QLineEdit>(page, "lineEdit_saturation")->isEnabled());
        for (const char *name : {"Slider_brightness", "Slider_contrast", "Slider_sharpness"})
            QVERIFY2(child<QSlider>(page, name)->isEnabled(), name);
        // Kept so the restore can be shown to leave the unreadable saturation slider as it was.
        const int saturationShown = saturation->value();

        // Clearing the frames and starting the spy here limits the checks below to what the
        // restore button sends.
        camera.writtenFrames.clear();
        QSignalSpy changes(&camera, &SimCamera::settingsChanged);
        child<QPushButton>(page, "pushButton_restore_default_para")->click();

        QCOMPARE(camera.settings.procAmp[ProcAmp::Brightness], 128);
        // Saturation stays at 100 on the camera and on screen, since its range could not be read
        // on this visit.
        QCOMPARE(camera.settings.procAmp[ProcAmp::Saturation], 100);
        QCOMPARE(saturation->value(), saturationShown);
        QCOMPARE(camera.settings.powerLine, 1);
        QCOMPARE(writesOf(camera, 0x01), QVector<int>());    // mirror already "Off"
        QCOMPARE(writesOf(camera, 0x02), QVector<int>({0})); // light "Off" -> "On"
        QCOMPARE(writesOf(camera, 0x06), QVector<int>());
        // The camera held 1 for command 0x07; the restore writes 0.
        QCOMPARE(writesOf(camera, 0x07), QVector<int>({0}));
        // brightness, power line, light, capability; contrast and sharpness were at default
        QCOMPARE(changes.count(), 4);
    }

    // Each visit starts fresh: a control disabled by a failed read comes back
    // when a later visit reads it, and goes again when a read fails again.
    void failedReadsDisableOnlyForThatVisit()
    {
        SimFixture sim;
        SimCamera &camera = sim.camera();
        const char *const imageControls[] = {
            "Slider_brightness",   "lineEdit_brightness", "Slider_saturation",
            "lineEdit_saturation", "Slider_contrast",     "lineEdit_contrast",
            "Slider_sharpness",    "lineEdit_sharpness",  "comboBox_powerLineFrequency"};
        const char *const allControls[] = {
            "Slider_brightness",        "lineEdit_brightness", "Slider_saturation",
            "lineEdit_saturation",      "Slider_contrast",     "lineEdit_contrast",
            "Slider_sharpness",         "lineEdit_sharpness",  "comboBox_powerLineFrequency",
            "comboBox_mirror",          "comboBox_light",      "comboBox_light_mode",
            "checkBox_h264_capability", "Slider_volume",       "lineEdit_volume"};
        Settings page;

        // Opened before the camera is there: every control is disabled.
        camera.unplug();
        {
            LogCapture log;
            open(page);
            QCOMPARE(log.count(QStringLiteral("critical getMirrorStatus fail")), 1);
        }
        for (const char *name : allControls)
            QVERIFY2(!child<QWidget>(page, name)->isEnabled(), name);

        // The camera is back: the next visit reads and offers every control.
        page.uvcDownProc();
        camera.plug();
        QTRY_COMPARE(camera.state(), SimCamera::State::Video);
        camera.settings.bytes[0x06] = 1;
        open(page);
        for (const char *name : allControls)
            QVERIFY2(child<QWidget>(page, name)->isEnabled(), name);
        // Light mode byte 1 is shown at combo index 1.
        QCOMPARE(child<QComboBox>(page, "comboBox_light_mode")->currentIndex(), 1);

        // Opened for another vendor (not bound) with an unknown light mode:
        // those controls go, the others stay.
        page.uvcDownProc();
        // Value 5 is not a light mode the combo offers, so getLightMode fails once; only that
        // combo and the image controls are disabled and mirror stays enabled.
        camera.settings.bytes[0x06] = 5;
        {
            LogCapture log;
            page.settingsInit(QCameraInfo(), 1234, 17);
            QCOMPARE(log.count(QStringLiteral("critical getLightMode fail")), 1);
        }
        for (const char *name : imageControls)
            QVERIFY2(!child<QWidget>(page, name)->isEnabled(), name);
        QVERIFY(!child<QComboBox>(page, "comboBox_light_mode")->isEnabled());
        QVERIFY(child<QComboBox>(page, "comboBox_mirror")->isEnabled());
    }

    void leavingReleasesAndComingBackReadsAgain()
    {
        SimFixture sim;
        SimCamera &camera = sim.camera();
        Settings page;
        open(page);
        // One device and one speaker volume are open per visit.
        QCOMPARE(camera.openDevices, 1);
        QCOMPARE(camera.openEndpointVolumes, 1);

        page.uvcDownProc();
        // A second release on an already released page must leave both counts at 0.
        page.uvcDownProc();
        QVERIFY(!page.preview());
        QVERIFY(!page.volumePoll().isActive());
        QCOMPARE(camera.openDevices, 0);
        QCOMPARE(camera.openEndpointVolumes, 0);

        // Values changed while away must show on the next visit: contrast 90, mirror byte 0 at
        // index 1, level 0.1 as 10.
        camera.settings.procAmp[ProcAmp::Contrast] = 90;
        camera.settings.bytes[0x01] = 0;
        camera.settings.speakerLevel = 0.1f;
        open(page);
        QCOMPARE(child<QSlider>(page, "Slider_contrast")->value(), 90);
        QCOMPARE(child<QComboBox>(page, "comboBox_mirror")->currentIndex(), 1);
        QCOMPARE(child<QSlider>(page, "Slider_volume")->value(), 10);
        QVERIFY(page.preview());
        QVERIFY(page.volumePoll().isActive());
    }

    // The main page opens the settings page once per visit and releases it on leaving.
    void mainPageOpensAndReleases()
    {
        SimFixture sim;
        // Set before the main Widget is built, alongside the vendor that init() set.
        currentPid = QStringLiteral("0017");
        Widget main;
        auto *page = main.findChild<Settings *>(QStringLiteral("widget_4"));
        QVERIFY(page);
        const QString opened = QStringLiteral("info getPowerLineFrequency value: 0");
        // Help needs the web engine, which needs a real X server.
        const bool viaHelp = QGuiApplication::platformName() != QLatin1String("offscreen");
        // Offscreen runs make one visit that leaves through the device page; otherwise a second
        // visit leaves through help.
        for (int visit = 0; visit < (viaHelp ? 2 : 1); ++visit) {
            LogCapture log;
            main.changeToUpdate();
            main.changeToUpdate();
            // Two switches to the update page must open the settings page once, counted by the
            // power line info line logged on opening.
            QCOMPARE(log.count(opened), 1);
            QVERIFY(page->preview());
            QVERIFY(page->volumePoll().isActive());
            QCOMPARE(sim.camera().openDevices, 1);

            if (visit == 0)
                main.changeToDevice();
            else
                main.changeToHelp();
            QVERIFY(!page->preview());
            QVERIFY(!page->volumePoll().isActive());
            QCOMPARE(sim.camera().openDevices, 0);
            QCOMPARE(sim.camera().openEndpointVolumes, 0);

            // Brightness 30 on the first pass and 31 on the second shows the value is read again
            // on return rather than kept from an earlier visit.
            sim.camera().settings.procAmp[ProcAmp::Brightness] = 30 + visit;
            main.changeToUpdate();
            QCOMPARE(child<QSlider>(*page, "Slider_brightness")->value(), 30 + visit);
            // Leave again so the next pass starts from the device page.
            main.changeToDevice();
        }
    }

    void volumeChangedElsewhereShowsWithoutWriteBack()
    {
        SimFixture sim;
        SimCamera &camera = sim.camera();
        Settings page;
        open(page);
        QSignalSpy changes(&camera, &SimCamera::settingsChanged);
        QCOMPARE(page.volumePoll().interval(), 100);
        // The level is changed on the camera behind the page's back; the 100 ms poll must show 77
        // within QTRY's timeout, and no settingsChanged means showing it wrote nothing back.
        camera.settings.speakerLevel = 0.77f;
        QTRY_COMPARE(child<QSlider>(page, "Slider_volume")->value(), 77);
        QCOMPARE(child<QLineEdit>(page, "lineEdit_volume")->text(), QStringLiteral("77"));
        QCOMPARE(changes.count(), 0);
        QCOMPARE(camera.settings.speakerLevel, 0.77f);
    }

    void noSpeakerDisablesTheVolume()
    {
        SimFixture sim;
        sim.camera().faults.noSpeaker = true;
        Settings page;
        open(page);
        // Without a speaker the volume controls are disabled and the poll is never started.
        QVERIFY(!child<QSlider>(page, "Slider_volume")->isEnabled());
        QVERIFY(!child<QLineEdit>(page, "lineEdit_volume")->isEnabled());
        QVERIFY(!page.volumePoll().isActive());
    }

    void previewFollowsTheCamera()
    {
        SimFixture sim;
        Settings page;
        page.show();
        // The page is shown and exposed before opening so grab() returns rendered frames.
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        open(page);
        auto *video = page.findChild<QWidget *>(QStringLiteral("widgetCamera"));
        auto *brightness = child<QSlider>(page, "Slider_brightness");
        auto *preview = video->findChild<SimPreview *>();
        QVERIFY(preview);
        brightness->setValue(brightness->minimum());
        // The next frame is drawn with the new setting.
        const int frame = preview->frame();
        // Waits for a frame drawn after the minimum brightness took effect before measuring.
        QTRY_VERIFY(preview->frame() > frame);
        const int dark = meanLuma(video->grab().toImage());
        brightness->setValue(brightness->maximum());
        // At maximum brightness the mean luma must rise by more than 50 over the dark measurement.
        QTRY_VERIFY(meanLuma(video->grab().toImage()) > dark + 50);
    }
};

QTEST_MAIN(TestSettingsPage)
#include "tst_settingspage.moc"
