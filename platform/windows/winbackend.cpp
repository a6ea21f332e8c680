#include "platform/windows/winbackend.h"

#include "platform/windows/winaudio.h"
#include "platform/windows/winnotifications.h"
#include "platform/windows/winstorage.h"
#include "platform/windows/winvideo.h"

#include <QDebug>

#include <objbase.h>

namespace platform::windows
{

WinBackend::WinBackend()
{
    // Single-threaded apartment, as the GUI thread's window and drag-and-drop
    // code needs too. A thread already initialised that way answers S_FALSE,
    // which also needs its matching uninitialise.
    const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    m_comInitialised = SUCCEEDED(hr);
    if (!m_comInitialised)
        qWarning() << "CoInitializeEx fail,hr:" << Qt::hex << hr;
    m_video = std::make_unique<WinVideo>();
    m_audio = std::make_unique<WinAudio>();
    m_storage = std::make_unique<WinStorage>();
    m_notifications = std::make_unique<WinNotifications>();
}

WinBackend::~WinBackend()
{
    m_notifications.reset();
    m_storage.reset();
    m_audio.reset();
    m_video.reset();
    if (m_comInitialised)
        CoUninitialize();
}

VideoSystem &WinBackend::video()
{
    return *m_video;
}

AudioSystem &WinBackend::audio()
{
    return *m_audio;
}

StorageSystem &WinBackend::storage()
{
    return *m_storage;
}

DeviceNotifications &WinBackend::notifications()
{
    return *m_notifications;
}

quint32 WinBackend::lastSystemError()
{
    return GetLastError();
}

} // namespace platform::windows
