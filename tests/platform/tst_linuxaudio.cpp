// The speaker on Linux: playback cards from /proc/asound, and the volume
// level against the mixer's raw range.
#include "platform/linux/alsaaudio.h"
#include "settings/volumescale.h"
#include "tests/platform/linuxfixture.h"

#include <QTest>

using namespace platform;
using namespace platform::linuxos;

class TstLinuxAudio : public QObject
{
    Q_OBJECT
private slots:
    void playbackCards()
    {
        FixtureTree tree;
        tree.folder("proc/asound/card0/pcm0p"); // on-board, not USB
        tree.folder("proc/asound/card1/pcm0c"); // a microphone only
        tree.file("proc/asound/card1/usbid", "0d8c:0014\n");
        tree.folder("proc/asound/card10/pcm0p"); // the camera, numbered past 2
        tree.file("proc/asound/card10/usbid", "2207:0017\n");
        tree.folder("proc/asound/card2/pcm3p");
        tree.file("proc/asound/card2/usbid", "0D8C:0012\n");
        tree.file("proc/asound/cards", "0 [PCH ]: HDA-Intel\n");
        tree.link("proc/asound/Camera", "proc/asound/card10"); // the id link the kernel adds

        const QVector<AudioEndpoint> cards = linuxos::playbackCards(tree.roots().proc);
        QStringList seen;
        for (const AudioEndpoint &e : cards)
            seen << e.id + QLatin1Char(' ') + QString::fromLatin1(e.connectedConnectorId);
        QCOMPARE(seen, QStringList({"hw:0 alsa#hw:0", "hw:2 usb#vid_0d8c&pid_0012#hw:2",
                                    "hw:10 usb#vid_2207&pid_0017#hw:10"}));
        AlsaAudio audio(tree.roots());
        QVector<AudioEndpoint> listed;
        AudioStep step = AudioStep::Count;
        QCOMPARE(audio.listPlaybackEndpoints(&listed, &step), int(Ok));
        QCOMPARE(step, AudioStep::None);
        QCOMPARE(listed.size(), 3);
    }

    void levels_data()
    {
        QTest::addColumn<float>("level");
        QTest::addColumn<long>("minimum");
        QTest::addColumn<long>("maximum");
        QTest::addColumn<long>("raw");
        QTest::addColumn<float>("back");
        QTest::newRow("bottom") << 0.0f << 0L << 100L << 0L << 0.0f;
        QTest::newRow("top") << 1.0f << 0L << 100L << 100L << 1.0f;
        QTest::newRow("negative range") << 0.5f << -12800L << 0L << -6400L << 0.5f;
        QTest::newRow("nearest step") << 0.4f << 0L << 31L << 12L << 12.0f / 31.0f;
        QTest::newRow("above one clamped") << 1.5f << 0L << 255L << 255L << 1.0f;
        QTest::newRow("below zero clamped") << -0.2f << 10L << 20L << 10L << 0.0f;
        QTest::newRow("one-step range") << 0.7f << 5L << 5L << 5L << 0.0f;
    }

    void levels()
    {
        QFETCH(float, level);
        QFETCH(long, minimum);
        QFETCH(long, maximum);
        QFETCH(long, raw);
        QFETCH(float, back);
        QCOMPARE(rawForLevel(level, minimum, maximum), raw);
        QCOMPARE(levelForRaw(raw, minimum, maximum), back);
    }

    // Every volume the page can set reads back as itself on a mixer with at
    // least as many steps as the page (the gadget speaker's range is 0..100,
    // many USB speakers count 1/256 dB steps).
    void pageVolumesSurviveTheMixer()
    {
        for (const auto &range : {std::pair<long, long>{0, 100}, {-10240, 0}, {0, 255}}) {
            for (int volume = 0; volume <= 100; ++volume) {
                const long raw =
                    rawForLevel(volumescale::levelForVolume(volume), range.first, range.second);
                QCOMPARE(volumescale::volumeForLevel(levelForRaw(raw, range.first, range.second)),
                         volume);
            }
        }
    }
};

QTEST_GUILESS_MAIN(TstLinuxAudio)
#include "tst_linuxaudio.moc"
