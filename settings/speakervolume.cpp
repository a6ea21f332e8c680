/*
 * Finds the camera's speaker among the playback endpoints and keeps its volume control open
 * between calls. Until init succeeds, volume and setVolume only log and return false. init drops
 * any control it already holds before searching again. Both directions convert through
 * volumescale.
 */
#include "settings/speakervolume.h"

#include "platform/platform.h"
#include "settings/devicepath.h"
#include "settings/volumescale.h"

#include <QDebug>

SpeakerVolume::SpeakerVolume() = default;
SpeakerVolume::~SpeakerVolume() = default;

int SpeakerVolume::init()
{
    release();
    platform::AudioSystem &audio = platform::backend().audio();
    QVector<platform::AudioEndpoint> endpoints;
    platform::AudioStep failedStep = platform::AudioStep::None;
    // failedStep tells which stage stopped the listing, and each stage logs its own text. Any
    // other step, None included, logs the enumeration text.
    if (audio.listPlaybackEndpoints(&endpoints, &failedStep) != platform::Ok) {
        switch (failedStep) {
        case platform::AudioStep::CreateEnumerator:
            qCritical() << "CoCreateInstance Failed!";
            break;
        case platform::AudioStep::Count:
            qCritical() << "GetCount Failed!";
            break;
        default:
            qCritical() << "EnumAudioEndpoints Failed!";
            break;
        }
        return -1;
    }
    for (const platform::AudioEndpoint &endpoint : qAsConst(endpoints)) {
        // A non-zero result from matchVendorPath skips the endpoint. Only the first endpoint that
        // gives 0 is opened.
        if (matchVendorPath(endpoint.connectedConnectorId.constData(),
                            endpoint.connectedConnectorId.size(), m_vid) != 0)
            continue;
        const int hr = audio.openVolume(endpoint, &m_volume);
        // A success code with no control also counts as failure, so the pointer is cleared and
        // later calls see no speaker.
        if (hr != platform::Ok || !m_volume) {
            m_volume.reset();
            qCritical() << "pDevice->Activate fail,hr:" << Qt::hex << hr;
            return -1;
        }
        return 0;
    }
    // Reached when no endpoint matched, the empty list included.
    return -1;
}

void SpeakerVolume::release()
{
    m_volume.reset();
}

bool SpeakerVolume::volume(int &volume)
{
    if (!m_volume) {
        qCritical() << "pVolume == NULL";
        return false;
    }
    quint32 channels = 0;
    m_volume->channelCount(&channels);
    // Each pass reads the master level again, so the last successful read wins. If every read
    // fails, or there are no channels, the caller's value is left as it was. Example: level 0.25
    // gives 25.0 + 0.5, stored as 25.
    for (quint32 i = 0; i < channels; ++i) {
        float level = 0.0f;
        if (m_volume->masterLevel(&level) == platform::Ok)
            volume = volumescale::volumeForLevel(level);
    }
    return true;
}

bool SpeakerVolume::setVolume(int volume)
{
    if (!m_volume) {
        qCritical() << "pVolume == NULL";
        return false;
    }
    quint32 channels = 0;
    m_volume->channelCount(&channels);
    // Out-of-range input is clamped first: 150 becomes level 1.0 and -5 becomes 0.0. Level 0.0
    // also turns mute on, and any other level turns it off.
    const float level = volumescale::levelForVolume(volume);
    for (quint32 i = 0; i < channels; ++i) {
        m_volume->setMasterLevel(level);
        m_volume->setMute(level == 0.0f);
    }
    return true;
}
