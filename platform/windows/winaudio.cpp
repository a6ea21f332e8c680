/*
 * Lists the active playback endpoints and opens their volume controls through Core Audio. Each
 * call creates its own device enumerator, and every interface it obtains sits in a ComPtr, so each
 * return path releases them. listPlaybackEndpoints records each endpoint's identifier and the
 * identifier its first topology connector connects to. openVolume looks the endpoint up again by
 * that identifier and wraps its volume interface in WinEndpointVolume, which keeps that reference.
 * Failures come back as the HRESULT, carried in an int.
 */
#include "platform/windows/winaudio.h"

#include "platform/windows/comptr.h"

// clang-format off
#include <windows.h>
#include <mmdeviceapi.h>
#include <devicetopology.h>
#include <endpointvolume.h>
// clang-format on

#include <QUuid>

namespace platform::windows
{

namespace
{

// QUuid converts to the system GUID type on Windows, so these initialise the class and interface
// identifiers directly.
const CLSID clsidDeviceEnumerator = QUuid("{BCDE0395-E52F-467C-8E3D-C4579291692E}");
const IID iidDeviceEnumerator = QUuid("{A95664D2-9614-4F35-A746-DE8DB63617E6}");
const IID iidDeviceTopology = QUuid("{2A07407E-6497-4A18-9787-32F79BD0D98F}");
const IID iidEndpointVolume = QUuid("{5CDF2C82-841E-4546-9722-0CF74078229A}");

class WinEndpointVolume : public EndpointVolume
{
public:
    explicit WinEndpointVolume(ComPtr<IAudioEndpointVolume> volume) : m_volume(std::move(volume)) {}
    // Each method returns the HRESULT and writes its out-parameter only on success, leaving the
    // caller's value as it was otherwise.
    int channelCount(quint32 *count) override
    {
        UINT n = 0;
        const HRESULT hr = m_volume->GetChannelCount(&n);
        if (SUCCEEDED(hr))
            *count = n;
        return hr;
    }
    // The scalar level runs from 0.0 to 1.0.
    int masterLevel(float *level) override { return m_volume->GetMasterVolumeLevelScalar(level); }
    int setMasterLevel(float level) override
    {
        return m_volume->SetMasterVolumeLevelScalar(level, nullptr);
    }
    int mute(bool *muted) override
    {
        BOOL on = FALSE;
        const HRESULT hr = m_volume->GetMute(&on);
        if (SUCCEEDED(hr))
            *muted = on != FALSE;
        return hr;
    }
    int setMute(bool muted) override { return m_volume->SetMute(muted ? TRUE : FALSE, nullptr); }

private:
    ComPtr<IAudioEndpointVolume> m_volume;
};

// The identifier of the device connector 0 of the endpoint's topology is
// connected to, in the 8-bit code page (at most 255 bytes); empty when any
// step fails.
QByteArray connectedConnectorId(IMMDevice *device)
{
    ComPtr<IPropertyStore> store; // opened as the endpoint walk requires; not read
    if (FAILED(device->OpenPropertyStore(STGM_READ, store.put())))
        return {};
    ComPtr<IDeviceTopology> topology;
    if (FAILED(
            device->Activate(iidDeviceTopology, CLSCTX_INPROC_SERVER, nullptr, topology.putVoid())))
        return {};
    ComPtr<IConnector> connector;
    if (FAILED(topology->GetConnector(0, connector.put())))
        return {};
    LPWSTR id = nullptr;
    if (FAILED(connector->GetDeviceIdConnectedTo(&id)) || !id)
        return {};
    char buffer[256] = {};
    // At most 255 bytes are converted and the last byte is forced to zero, so QByteArray always
    // finds a terminator inside the buffer.
    WideCharToMultiByte(CP_ACP, 0, id, -1, buffer, sizeof buffer - 1, nullptr, nullptr);
    buffer[sizeof buffer - 1] = 0;
    // The identifier was allocated by the call and is freed once converted.
    CoTaskMemFree(id);
    return QByteArray(buffer);
}

HRESULT createEnumerator(ComPtr<IMMDeviceEnumerator> *enumerator)
{
    return CoCreateInstance(clsidDeviceEnumerator, nullptr, CLSCTX_ALL, iidDeviceEnumerator,
                            enumerator->putVoid());
}

} // namespace

int WinAudio::listPlaybackEndpoints(QVector<AudioEndpoint> *endpoints, AudioStep *failedStep)
{
    // Reset first, so a failure at any step leaves an empty list with failedStep naming that step.
    endpoints->clear();
    *failedStep = AudioStep::None;
    ComPtr<IMMDeviceEnumerator> enumerator;
    HRESULT hr = createEnumerator(&enumerator);
    if (FAILED(hr)) {
        *failedStep = AudioStep::CreateEnumerator;
        return hr;
    }
    ComPtr<IMMDeviceCollection> collection;
    hr = enumerator->EnumAudioEndpoints(eRender, DEVICE_STATE_ACTIVE, collection.put());
    if (FAILED(hr)) {
        *failedStep = AudioStep::EnumerateEndpoints;
        return hr;
    }
    UINT count = 0;
    hr = collection->GetCount(&count);
    if (FAILED(hr)) {
        *failedStep = AudioStep::Count;
        return hr;
    }
    for (UINT i = 0; i < count; ++i) {
        ComPtr<IMMDevice> device;
        // An endpoint that cannot be fetched is skipped, so the list may be shorter than count.
        // One whose identifier cannot be read is still listed, with an empty id.
        if (FAILED(collection->Item(i, device.put())))
            continue;
        AudioEndpoint endpoint;
        LPWSTR id = nullptr;
        if (SUCCEEDED(device->GetId(&id)) && id) {
            endpoint.id = QString::fromWCharArray(id);
            CoTaskMemFree(id);
        }
        endpoint.connectedConnectorId = connectedConnectorId(device.get());
        endpoints->append(endpoint);
    }
    // Success is reported even when endpoints were skipped.
    return S_OK;
}

int WinAudio::openVolume(const AudioEndpoint &endpoint, std::unique_ptr<EndpointVolume> *volume)
{
    ComPtr<IMMDeviceEnumerator> enumerator;
    HRESULT hr = createEnumerator(&enumerator);
    if (FAILED(hr))
        return hr;
    ComPtr<IMMDevice> device;
    // utf16() can serve as a wide string because wchar_t is 16 bits on Windows.
    hr = enumerator->GetDevice(reinterpret_cast<LPCWSTR>(endpoint.id.utf16()), device.put());
    if (FAILED(hr))
        return hr;
    ComPtr<IAudioEndpointVolume> endpointVolume;
    hr = device->Activate(iidEndpointVolume, CLSCTX_ALL, nullptr, endpointVolume.putVoid());
    if (FAILED(hr))
        return hr;
    *volume = std::make_unique<WinEndpointVolume>(std::move(endpointVolume));
    return S_OK;
}

} // namespace platform::windows
