/*
 * Lets the Windows backend be tested without a camera. A test owns one Counts, builds a Filter
 * over it and hands the Filter to the code under test. Afterwards it reads the recorded requests,
 * the reference total and the last processing-amplifier setting from that Counts. Nodes made by
 * CreateNodeInstance write into the same Counts, so their requests and references land in the same
 * place. Setting reply or requestResult beforehand decides what every property request returns.
 */
#pragma once

// A capture filter made of plain objects: a topology of three nodes (the
// third device-specific), a processing amplifier, kernel-streaming controls
// on the filter and on the node. It counts its references and records every
// property request as the bytes it received.

#include "platform/platform.h"
#include "platform/windows/kscontrol.h"

#include <QByteArray>
#include <QVector>

namespace fake
{

struct Request {
    QByteArray property;
    QByteArray data; // as passed in
};

// Shared by the filter and its node, so one count covers both.
struct Counts {
    // This goes up on construction and on each AddRef, and down on each Release, across every
    // object sharing this Counts. It therefore gets back to its starting value only when every
    // reference taken has been released.
    long references = 0;
    QVector<Request> requests;
    // An empty reply leaves the caller's data untouched, and a longer one is cut to the caller's
    // buffer length.
    QByteArray reply; // what a get request writes into its data
    // Any failing value makes every KsProperty call return it, after the request has been
    // recorded.
    HRESULT requestResult = S_OK;
    long procAmpValue = 0;
    long procAmpFlags = 0;
};

class Node : public IKsControl
{
public:
    // The object starts with one reference of its own, and counting it here keeps the shared total
    // in step with m_refs from the start.
    explicit Node(Counts *counts) : m_counts(counts) { ++m_counts->references; }
    virtual ~Node() = default;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override
    {
        if (iid == IID_IUnknown || iid == platform::windows::iidKsControl) {
            AddRef();
            *out = static_cast<IKsControl *>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The comma expression raises the shared total and returns this object's own new count.
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_counts->references, ++m_refs; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        --m_counts->references;
        const ULONG left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE KsProperty(PKSPROPERTY property, ULONG propertyLength, void *data,
                                         ULONG dataLength, ULONG *returned) override
    {
        // Property and data are copied before any reply is written, so the record shows what the
        // caller sent.
        m_counts->requests.append(
            {QByteArray(reinterpret_cast<const char *>(property), int(propertyLength)),
             QByteArray(static_cast<const char *>(data), int(dataLength))});
        if (FAILED(m_counts->requestResult))
            return m_counts->requestResult;
        if ((property->Flags & KSPROPERTY_TYPE_GET) && !m_counts->reply.isEmpty())
            memcpy(data, m_counts->reply.constData(),
                   qMin<ULONG>(dataLength, m_counts->reply.size()));
        *returned = dataLength;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE KsMethod(PKSMETHOD, ULONG, void *, ULONG, ULONG *) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE KsEvent(PKSEVENT, ULONG, void *, ULONG, ULONG *) override
    {
        return E_NOTIMPL;
    }

protected:
    Counts *m_counts;
    ULONG m_refs = 1;
};

class Filter : public Node,
               public IBaseFilter,
               public platform::windows::IKsTopologyInfo,
               public IAMVideoProcAmp
{
public:
    using Node::Node;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override
    {
        // Each known interface gets its own base-class pointer. Anything else, IUnknown included,
        // falls back to Node, which answers with the IKsControl pointer.
        if (iid == IID_IBaseFilter)
            *out = static_cast<IBaseFilter *>(this);
        else if (iid == platform::windows::iidKsTopologyInfo)
            *out = static_cast<platform::windows::IKsTopologyInfo *>(this);
        else if (iid == IID_IAMVideoProcAmp)
            *out = static_cast<IAMVideoProcAmp *>(this);
        else
            return Node::QueryInterface(iid, out);
        AddRef();
        return S_OK;
    }
    // This one override serves the AddRef and Release declared by every base interface, so all of
    // them share a single count.
    ULONG STDMETHODCALLTYPE AddRef() override { return Node::AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return Node::Release(); }

    // IBaseFilter and what it derives from: not used by the backend.
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Stop() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Pause() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Run(REFERENCE_TIME) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetState(DWORD, FILTER_STATE *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetSyncSource(IReferenceClock *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetSyncSource(IReferenceClock **) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumPins(IEnumPins **) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE FindPin(LPCWSTR, IPin **) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryFilterInfo(FILTER_INFO *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE JoinFilterGraph(IFilterGraph *, LPCWSTR) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE QueryVendorInfo(LPWSTR *) override { return E_NOTIMPL; }

    // Topology: nodes 0 and 1 of other kinds, node 2 device-specific.
    HRESULT STDMETHODCALLTYPE get_NumCategories(DWORD *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Category(DWORD, GUID *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_NumConnections(DWORD *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_ConnectionInfo(DWORD, KSTOPOLOGY_CONNECTION *) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE get_NodeName(DWORD, WCHAR *, DWORD, DWORD *) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE get_NumNodes(DWORD *count) override
    {
        *count = 3;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_NodeType(DWORD node, GUID *type) override
    {
        if (node >= 3)
            return E_INVALIDARG;
        *type = node == 2 ? GUID(platform::devSpecificNodeType())
                          : GUID(QUuid("{DFF21BE9-F70F-11D0-B917-00A0C9223196}"));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE CreateNodeInstance(DWORD node, REFIID iid, void **out) override
    {
        if (node != 2) {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        // The new node starts with one reference. QueryInterface adds a second on success, and the
        // Release drops back to one, which the caller then owns. If the interface is refused, the
        // Release deletes the node, and *out has already been set to null.
        auto *instance = new Node(m_counts);
        const HRESULT hr = instance->QueryInterface(iid, out);
        instance->Release();
        return hr;
    }

    // Processing amplifier: every property ranges 0 to 100.
    HRESULT STDMETHODCALLTYPE GetRange(long, long *minimum, long *maximum, long *step,
                                       long *defaultValue, long *flags) override
    {
        *minimum = 0;
        *maximum = 100;
        *step = 1;
        *defaultValue = 50;
        *flags = VideoProcAmp_Flags_Manual;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Set(long, long value, long flags) override
    {
        // Values are kept in the shared Counts whatever the property. Get therefore returns the
        // last Set for any property, and 0 with flags 0 before any Set.
        m_counts->procAmpValue = value;
        m_counts->procAmpFlags = flags;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Get(long, long *value, long *flags) override
    {
        *value = m_counts->procAmpValue;
        *flags = m_counts->procAmpFlags;
        return S_OK;
    }
};

} // namespace fake
