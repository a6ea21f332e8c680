// The host side of the end-to-end run: drives the program's own classes (the
// main window and its page, the camera commands, the upgrade sequence, the
// export, the settings logic, the speaker volume) against the emulated
// camera on a real kernel USB stack, through the platform backend the
// program chooses. Prints one line per check and "N passed, N failed".
//
// Environment: CAMKEEPER_E2E_CONTROL names the emulated camera's control FIFO
// (lines "unplug" and "plug").

#include "device/timescale.h"
#include "platform/sim/simbackend.h"
#include "settings/cameraswitches.h"
#include "settings/imagecontrols.h"
#include "settings/speakervolume.h"
#include "tests/upgrade/packagefixture.h"
#include "ui/qwindowbase.h"
#include "ui/widget.h"
#include "upgrade/upgradesequence.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstring>

namespace
{

int g_passed = 0;
int g_failed = 0;

void check(bool ok, const QString &name, const QString &detail = QString())
{
    (ok ? g_passed : g_failed)++;
    std::printf("%s: %s%s\n", ok ? "PASS" : "FAIL", qPrintable(name),
                detail.isEmpty() ? ""
                                 : qPrintable(QStringLiteral(" (") + detail + QLatin1Char(')')));
    std::fflush(stdout);
}

void tellCamera(const QByteArray &line)
{
    QFile fifo(qEnvironmentVariable("CAMKEEPER_E2E_CONTROL"));
    if (fifo.open(QIODevice::WriteOnly))
        fifo.write(line + '\n');
}

bool waitFor(const std::function<bool()> &condition, int ms)
{
    return QTest::qWaitFor(condition, ms);
}

// The playback volume as the camera's audio function holds it (the gadget
// side's own mixer control), or -1.
int cameraVolume()
{
    QProcess amixer;
    amixer.start(QStringLiteral("amixer"),
                 {QStringLiteral("-c"), QStringLiteral("UAC2Gadget"), QStringLiteral("cget"),
                  QStringLiteral("name=PCM Capture Volume")});
    amixer.waitForFinished();
    const QRegularExpression value(QStringLiteral(": values=(-?\\d+)"));
    const auto match = value.match(QString::fromLocal8Bit(amixer.readAllStandardOutput()));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// A package with incompressible content, so its size is what travels.
bool writePackage(const QString &path, const QByteArray &version, int imageBytes)
{
    QByteArray image(imageBytes, '\0');
    quint32 x = 2207;
    for (char &c : image) {
        x = x * 1664525u + 1013904223u;
        c = char(x >> 24);
    }
    QList<QPair<QString, QByteArray>> entries{{QStringLiteral("update.img"), image}};
    if (!version.isEmpty())
        entries.prepend({QStringLiteral("Version"), version});
    return makeZip(path, entries);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // The guest's kernel runs under software emulation, many times slower
    // than a real machine: the program's waits for the camera to change form
    // are stretched by this factor (the number of polls stays as it is).
    timescale::multiplier() = qEnvironmentVariableIntValue("CAMKEEPER_E2E_STRETCH");
    if (timescale::multiplier() < 1)
        timescale::multiplier() = 1;
    QTemporaryDir home;
    QDir(home.path()).mkpath(QStringLiteral("Downloads"));
    qputenv("HOME", home.path().toLocal8Bit());
    QDir::setCurrent(home.path());

    const bool native = !dynamic_cast<platform::sim::SimBackend *>(&platform::backend());
    check(native, QStringLiteral("native backend chosen by the program"));
    if (!native) {
        std::printf("%d passed, %d failed\n", g_passed, g_failed);
        return 1;
    }

    QWindowBase window;
    window.show();
    Widget &page = *window.contents();

    // Discovery at start-up.
    check(page.deviceMode == 1, QStringLiteral("camera discovered as a video device"),
          QStringLiteral("mode %1").arg(page.deviceMode));
    check(page.m_devName == QLatin1String("Emulated Conference Camera"), QStringLiteral("name"),
          page.m_devName);
    check(page.m_curVersion == QLatin1String("V1.0.0"), QStringLiteral("version"),
          page.m_curVersion);
    check(page.m_serialNumber == QLatin1String("EMU2207CAM00000042"),
          QStringLiteral("serial number"), page.m_serialNumber);

    // One-byte settings through the extension unit.
    for (int index : {0, 1}) {
        const int written = cameraswitches::writeIndex(cameraswitches::LightMode, index);
        const int read = cameraswitches::readIndex(cameraswitches::LightMode);
        check(written == 0 && read == index,
              QStringLiteral("light mode written and read back as %1").arg(index),
              QStringLiteral("write %1, read %2").arg(written).arg(read));
    }
    const int mirror = cameraswitches::writeIndex(cameraswitches::Mirror, 1);
    check(mirror == 0 && cameraswitches::readIndex(cameraswitches::Mirror) == 1,
          QStringLiteral("mirror written and read back"));

    // Image properties and power line.
    {
        ImageControls image;
        image.setVendorId(2207);
        const bool bound = image.bind();
        check(bound, QStringLiteral("image controls bound"));
        const int wrote = image.write(ImageControls::Brightness, 200);
        QVector<ImageControls::Reading> readings;
        image.readProperties(readings);
        int brightness = -1;
        for (const auto &r : readings)
            if (r.property == ImageControls::Brightness && r.ok)
                brightness = r.value;
        check(wrote == 0 && brightness == 200, QStringLiteral("brightness written and read back"),
              QStringLiteral("write %1, read %2").arg(wrote).arg(brightness));
        const int plWrote = image.writePowerLine(3);
        int index = -1;
        const auto plRead = image.readPowerLine(index);
        check(plWrote == 0 && plRead == ImageControls::PowerLineRead::Ok && index == 2,
              QStringLiteral("power line written and read back"),
              QStringLiteral("write %1, index %2").arg(plWrote).arg(index));
    }

    // Speaker volume, read back by the program and seen by the camera's
    // own audio function as a rising level.
    {
        SpeakerVolume speaker;
        speaker.setVendorId(2207);
        const int found = speaker.init();
        QVector<int> onCamera;
        for (int wanted : {40, 70}) {
            int volume = -1;
            const bool set = found == 0 && speaker.setVolume(wanted);
            const bool got = found == 0 && speaker.volume(volume);
            check(set && got && volume == wanted,
                  QStringLiteral("speaker volume %1 written and read back").arg(wanted),
                  QStringLiteral("init %1, read %2").arg(found).arg(volume));
            onCamera.append(cameraVolume());
        }
        check(onCamera[0] >= 0 && onCamera[1] > onCamera[0],
              QStringLiteral("speaker volume reached the camera"),
              QStringLiteral("camera levels %1, %2").arg(onCamera[0]).arg(onCamera[1]));
    }

    // A package without a Version entry is refused before the camera is touched.
    const QString bad = home.filePath(QStringLiteral("bad.zip"));
    const QString good = home.filePath(QStringLiteral("good.zip"));
    const QString large = home.filePath(QStringLiteral("large.zip"));
    writePackage(bad, QByteArray(), 4096);
    writePackage(good, "SystemVersion:2.0.0\nSoftwareVersion:2.0.0.000002\n", 512 * 1024);
    writePackage(large, "SystemVersion:3.0.0\nSoftwareVersion:3.0.0.000003\n", 16 * 1024 * 1024);
    page.startUpgrade(bad);
    check(!page.upgradeHistory().isEmpty() && page.upgradeHistory().first().nStatus == 1 &&
              page.deviceMode == 1,
          QStringLiteral("package without Version entry refused, camera untouched"));

    // Export: command 0x05, the drive, config.tar copied.
    {
        QString path;
        const int result = page.exportConfiguration(path);
        QFile tar(path);
        const QByteArray head = tar.open(QIODevice::ReadOnly) ? tar.read(512) : QByteArray();
        check(result == 0 && head.startsWith("settings.txt"),
              QStringLiteral("export copied config.tar"), path);
        // The camera leaves its export drive on its own and comes back; the
        // page learns both from hot-plug notifications, which can trail.
        const bool left = waitFor([&] { return page.deviceMode != 1; }, 60000);
        const bool back = left && waitFor([&] { return page.deviceMode == 1; }, 90000);
        check(back, QStringLiteral("camera back after export"),
              QStringLiteral("left %1, mode %2").arg(left).arg(page.deviceMode));
    }

    // A full local upgrade through the real drive.
    {
        QElapsedTimer t;
        t.start();
        const int before = page.upgradeHistory().size();
        page.startUpgrade(good);
        const bool verdict = page.upgradeHistory().size() == before + 1 &&
                             page.upgradeHistory().first().nStatus == 0;
        check(verdict, QStringLiteral("upgrade verdict success"),
              QStringLiteral("%1 s").arg(t.elapsed() / 1000));
        check(page.m_curVersion == QLatin1String("2.0.0.000002"),
              QStringLiteral("new version read back"), page.m_curVersion);
    }

    // Unplug and replug, seen by the page through hot-plug notifications.
    int notifications = 0;
    QObject::connect(&window, &QWindowBase::usbDeviceUpOrDown, [&] { ++notifications; });
    waitFor([&] { return page.deviceMode == 1; }, 30000);
    for (const char *step : {"unplug", "plug"}) {
        const bool plug = std::strcmp(step, "plug") == 0;
        notifications = 0;
        tellCamera(step);
        const bool seen = waitFor([&] { return page.deviceMode == (plug ? 1 : 0); }, 60000);
        check(seen && notifications > 0,
              plug ? QStringLiteral("page saw replug") : QStringLiteral("page saw unplug"),
              QStringLiteral("%1 notifications").arg(notifications));
    }

    // Unplug while the package is being copied: a failure verdict.
    {
        const QString copying = UpgradeSequence::stepText(UpgradeSequence::CopyingPackage);
        QTimer watch;
        bool pulled = false;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (!pulled && page.overlayStepLabel() &&
                page.overlayStepLabel()->text().contains(copying)) {
                pulled = true;
                tellCamera("unplug");
            }
        });
        watch.start(20);
        const int before = page.upgradeHistory().size();
        page.startUpgrade(large);
        watch.stop();
        check(pulled && page.upgradeHistory().size() == before + 1 &&
                  page.upgradeHistory().first().nStatus == 1,
              QStringLiteral("unplug during the copy ends in a failure verdict"),
              pulled ? QString() : QStringLiteral("copy step never seen"));
        tellCamera("plug");
    }

    std::printf("%d passed, %d failed\n", g_passed, g_failed);
    return g_failed == 0 ? 0 : 1;
}
