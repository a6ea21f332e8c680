#pragma once

// Capture-stack declarations for the video side. MinGW has no vidcap.h: its
// topology interface is declared here from the documented IID and method
// order. Kept apart from the Core Audio headers, whose devicetopology.h
// declares an IKsControl of its own.

// clang-format off
#include <windows.h>
#include <dshow.h>
#include <ks.h>
#include <ksmedia.h>
#include <ksproxy.h>
// clang-format on

#include <QUuid>

namespace platform::windows
{

struct IKsTopologyInfo : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_NumCategories(DWORD *count) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Category(DWORD index, GUID *category) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_NumConnections(DWORD *count) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ConnectionInfo(DWORD index,
                                                         KSTOPOLOGY_CONNECTION *connection) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_NodeName(DWORD node, WCHAR *name, DWORD bufferSize,
                                                   DWORD *nameLength) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_NumNodes(DWORD *count) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_NodeType(DWORD node, GUID *type) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateNodeInstance(DWORD node, REFIID iid, void **object) = 0;
};

inline const GUID iidKsTopologyInfo = QUuid("{720D4AC0-7533-11D0-A5D6-28DB04C10000}");
inline const GUID iidKsControl = QUuid("{28F54685-06FD-11D2-B27A-00A0C9223196}");

static_assert(sizeof(KSP_NODE) == 32, "the extension-unit request is 32 bytes");
static_assert(sizeof(KSPROPERTY_VIDEOPROCAMP_S) == 40, "the power-line request is 40 bytes");

} // namespace platform::windows
