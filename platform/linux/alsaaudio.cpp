/*
 * Lists ALSA playback cards from the proc tree and opens a card's volume through alsa-lib's simple
 * mixer. playbackCards() turns each numbered card that has a playback stream into an endpoint
 * whose connector carries its USB ids. openVolume() opens a mixer on that card, picks the speaker
 * element and hands both to an AlsaVolume, which owns the mixer from then on. rawForLevel() and
 * levelForRaw() convert between the 0..1 level and the element's raw range.
 */
#include "platform/linux/alsaaudio.h"

#include "platform/linux/sysfs.h"

#include <QDebug>
#include <QDir>
#include <QRegularExpression>

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cmath>

namespace platform::linuxos
{

namespace
{

// Elements a speaker's volume is usually called by, tried before any other
// element with a playback volume.
const char *const kPreferredElements[] = {"PCM", "Speaker", "Master", "Headphone"};

class AlsaVolume : public EndpointVolume
{
public:
    // The element's range is read once here, and every later conversion uses m_min and m_max.
    AlsaVolume(snd_mixer_t *mixer, snd_mixer_elem_t *element) : m_mixer(mixer), m_element(element)
    {
        snd_mixer_selem_get_playback_volume_range(m_element, &m_min, &m_max);
    }
    // The mixer is owned here; m_element belongs to it and is not used after this.
    ~AlsaVolume() override { snd_mixer_close(m_mixer); }

    int channelCount(quint32 *count) override
    {
        if (!count)
            return ErrorPointer;
        *count = 0;
        // Counts each playback channel the element has, from 0 up to SND_MIXER_SCHN_LAST.
        for (int c = 0; c <= SND_MIXER_SCHN_LAST; ++c)
            if (snd_mixer_selem_has_playback_channel(m_element, snd_mixer_selem_channel_id_t(c)))
                ++*count;
        return Ok;
    }

    int masterLevel(float *level) override
    {
        if (!level)
            return ErrorPointer;
        // Handles pending mixer events first, so a change made elsewhere is seen.
        refresh();
        long raw = 0;
        // The first playback channel stands for the whole level; the other channels' values are
        // not read.
        const int rc = snd_mixer_selem_get_playback_volume(m_element, firstChannel(), &raw);
        if (rc < 0)
            return failed("reading the volume", rc);
        *level = levelForRaw(raw, m_min, m_max);
        return Ok;
    }

    int setMasterLevel(float level) override
    {
        // Each channel gets the same raw value.
        const int rc =
            snd_mixer_selem_set_playback_volume_all(m_element, rawForLevel(level, m_min, m_max));
        return rc < 0 ? failed("setting the volume", rc) : Ok;
    }

    int mute(bool *muted) override
    {
        if (!muted)
            return ErrorPointer;
        *muted = false;
        // An element without a playback switch cannot be muted: it reads as unmuted and setMute()
        // does nothing, and both report Ok.
        if (!snd_mixer_selem_has_playback_switch(m_element))
            return Ok;
        refresh();
        int on = 1;
        const int rc = snd_mixer_selem_get_playback_switch(m_element, firstChannel(), &on);
        if (rc < 0)
            return failed("reading the playback switch", rc);
        *muted = !on;
        return Ok;
    }

    int setMute(bool muted) override
    {
        if (!snd_mixer_selem_has_playback_switch(m_element))
            return Ok;
        const int rc = snd_mixer_selem_set_playback_switch_all(m_element, muted ? 0 : 1);
        return rc < 0 ? failed("setting the playback switch", rc) : Ok;
    }

private:
    // Takes in changes others made (another mixer, the card itself).
    void refresh() { snd_mixer_handle_events(m_mixer); }

    snd_mixer_selem_channel_id_t firstChannel() const
    {
        for (int c = 0; c <= SND_MIXER_SCHN_LAST; ++c)
            if (snd_mixer_selem_has_playback_channel(m_element, snd_mixer_selem_channel_id_t(c)))
                return snd_mixer_selem_channel_id_t(c);
        // Fallback for an element that reports no playback channel.
        return SND_MIXER_SCHN_MONO;
    }

    // Logs the step and returns alsa-lib's negative error code unchanged.
    static int failed(const char *what, int rc)
    {
        qWarning().noquote() << what << "failed:" << snd_strerror(rc);
        return rc;
    }

    snd_mixer_t *m_mixer;
    snd_mixer_elem_t *m_element;
    long m_min = 0;
    long m_max = 0;
};

// The first active element with a playback volume whose name is in kPreferredElements wins, in
// mixer order rather than list order; failing that, the first such element of any name.
snd_mixer_elem_t *speakerElement(snd_mixer_t *mixer)
{
    snd_mixer_elem_t *first = nullptr;
    for (snd_mixer_elem_t *e = snd_mixer_first_elem(mixer); e; e = snd_mixer_elem_next(e)) {
        if (!snd_mixer_selem_is_active(e) || !snd_mixer_selem_has_playback_volume(e))
            continue;
        const char *name = snd_mixer_selem_get_name(e);
        for (const char *preferred : kPreferredElements)
            if (qstrcmp(name, preferred) == 0)
                return e;
        if (!first)
            first = e;
    }
    return first;
}

} // namespace

QVector<AudioEndpoint> playbackCards(const QString &procRoot)
{
    QVector<AudioEndpoint> endpoints;
    const QDir asound(procRoot + QStringLiteral("/asound"));
    static const QRegularExpression cardName(QStringLiteral("^card([0-9]+)$"));
    // Entries whose names are not cardN are dropped.
    QStringList cards = asound.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    cards.erase(std::remove_if(cards.begin(), cards.end(),
                               [](const QString &n) { return !cardName.match(n).hasMatch(); }),
                cards.end());
    // Sorts numerically, so card10 comes after card2 instead of between card1 and card2.
    std::sort(cards.begin(), cards.end(), [](const QString &a, const QString &b) {
        return a.mid(4).toInt() < b.mid(4).toInt();
    });
    for (const QString &card : qAsConst(cards)) {
        const QDir dir(asound.filePath(card));
        // A card without a pcm…p directory has no playback stream and is skipped.
        if (dir.entryList({QStringLiteral("pcm*p")}, QDir::Dirs).isEmpty())
            continue;
        const QString id = QStringLiteral("hw:") + card.mid(4);
        // The usbid value is split on ':'; anything other than exactly two parts, such as an empty
        // value, gives the alsa# form.
        const QStringList usb =
            readAttribute(dir.path(), QStringLiteral("usbid")).split(QLatin1Char(':'));
        const QString connector =
            usb.size() == 2
                ? QStringLiteral("usb#vid_%1&pid_%2#%3").arg(usb[0].toLower(), usb[1].toLower(), id)
                : QStringLiteral("alsa#") + id;
        endpoints.append({id, connector.toLatin1()});
    }
    return endpoints;
}

long rawForLevel(float level, long minimum, long maximum)
{
    // An empty or inverted range has no steps to spread the level over.
    if (maximum <= minimum)
        return minimum;
    const double clamped = std::clamp(double(level), 0.0, 1.0);
    // For a range of 0..255, level 0.5 gives 127.5, which rounds to 128; levelForRaw(128, 0, 255)
    // gives about 0.502.
    return minimum + std::lround(clamped * double(maximum - minimum));
}

float levelForRaw(long raw, long minimum, long maximum)
{
    if (maximum <= minimum)
        return 0.0f;
    const long clamped = std::clamp(raw, minimum, maximum);
    return float(double(clamped - minimum) / double(maximum - minimum));
}

AlsaAudio::AlsaAudio(const SystemRoots &roots) : m_roots(roots) {}

int AlsaAudio::listPlaybackEndpoints(QVector<AudioEndpoint> *endpoints, AudioStep *failedStep)
{
    // Set before the pointer check, so a non-null failedStep gets None even when endpoints is
    // null.
    if (failedStep)
        *failedStep = AudioStep::None;
    if (!endpoints)
        return ErrorPointer;
    *endpoints = playbackCards(m_roots.proc);
    return Ok;
}

int AlsaAudio::openVolume(const AudioEndpoint &endpoint, std::unique_ptr<EndpointVolume> *volume)
{
    if (!volume)
        return ErrorPointer;
    // Cleared first, so any failure below leaves the caller holding no volume.
    volume->reset();
    snd_mixer_t *mixer = nullptr;
    int rc = snd_mixer_open(&mixer, 0);
    const QByteArray card = endpoint.id.toLatin1();
    // Each step runs only if the one before it succeeded, so rc ends up holding the first failure
    // or the load result.
    if (rc >= 0 && (rc = snd_mixer_attach(mixer, card.constData())) >= 0 &&
        (rc = snd_mixer_selem_register(mixer, nullptr, nullptr)) >= 0)
        rc = snd_mixer_load(mixer);
    if (rc < 0) {
        qWarning().noquote() << "cannot open the mixer of" << endpoint.id << ":"
                             << snd_strerror(rc);
        // snd_mixer_open may have failed before creating a mixer, leaving it null.
        if (mixer)
            snd_mixer_close(mixer);
        return rc;
    }
    snd_mixer_elem_t *element = speakerElement(mixer);
    if (!element) {
        qWarning().noquote() << "the mixer of" << endpoint.id << "has no playback volume";
        snd_mixer_close(mixer);
        return ErrorNotFound;
    }
    qInfo().noquote() << "speaker volume:" << endpoint.id << snd_mixer_selem_get_name(element);
    *volume = std::make_unique<AlsaVolume>(mixer, element);
    return Ok;
}

} // namespace platform::linuxos
