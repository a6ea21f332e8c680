/*
 * Adapts one DirectShow capture filter to the BoundDevice interface. Three independent open calls
 * each query an interface from the filter. openTopology serves node counts, node types and
 * openNode, openProcAmp serves the processing-amplifier calls, and openControl serves the
 * power-line calls. Each dependent call returns E_POINTER until its open call has succeeded, and
 * openNode must succeed before the extension get and set. Results are HRESULTs carried in an int,
 * and out-parameters are written only on success.
 */
#pragma once

// A bound capture filter: its topology and extension-unit node control, its
// processing amplifier, and its own kernel-streaming control for the
// power-line frequency. Every interface it acquires is released with it.

#include "platform/platform.h"
#include "platform/windows/comptr.h"
#include "platform/windows/kscontrol.h"
#include "platform/windows/ksrequests.h"

namespace platform::windows
{

class WinBoundDevice : public BoundDevice
{
public:
    explicit WinBoundDevice(ComPtr<IBaseFilter> filter) : m_filter(std::move(filter)) {}

    // A repeated call releases the previous topology before querying again, because queryInterface
    // writes through put(); with no filter it returns E_POINTER.
    int openTopology() override { return m_filter.queryInterface(iidKsTopologyInfo, &m_topology); }
    int nodeCount(quint32 *count) override
    {
        if (!m_topology)
            return E_POINTER;
        DWORD n = 0;
        const HRESULT hr = m_topology->get_NumNodes(&n);
        if (SUCCEEDED(hr))
            *count = n;
        return hr;
    }
    int nodeType(quint32 node, QUuid *type) override
    {
        if (!m_topology)
            return E_POINTER;
        GUID id{};
        const HRESULT hr = m_topology->get_NodeType(node, &id);
        if (SUCCEEDED(hr))
            *type = QUuid(id);
        return hr;
    }
    int openNode(quint32 node, NodeStep *failedStep) override
    {
        // The previous node control is dropped first, so a failed open leaves none rather than the
        // old one.
        closeNode();
        if (!m_topology) {
            *failedStep = NodeStep::CreateInstance;
            return E_POINTER;
        }
        ComPtr<IUnknown> instance;
        // The node is created as a plain IUnknown and only then asked for its control, so each
        // failure is reported as its own step.
        HRESULT hr = m_topology->CreateNodeInstance(node, IID_IUnknown, instance.putVoid());
        if (FAILED(hr)) {
            *failedStep = NodeStep::CreateInstance;
            return hr;
        }
        hr = instance.queryInterface(iidKsControl, &m_nodeControl);
        if (FAILED(hr)) {
            *failedStep = NodeStep::QueryControl;
            return hr;
        }
        return S_OK;
    }
    void closeNode() override { m_nodeControl.reset(); }

    int extensionSet(quint32 nodeId, const Frame &frame) override
    {
        // The copy leaves the caller's const frame untouched.
        Frame data = frame; // the call takes a writable buffer
        return extensionRequestOn(true, nodeId, data);
    }
    int extensionGet(quint32 nodeId, Frame &frame) override
    {
        return extensionRequestOn(false, nodeId, frame);
    }

    int openProcAmp() override { return m_filter.queryInterface(IID_IAMVideoProcAmp, &m_procAmp); }
    int procAmpRange(ProcAmp property, PropertyRange *range) override
    {
        if (!m_procAmp)
            return E_POINTER;
        long minimum = 0, maximum = 0, step = 0, defaultValue = 0, flags = 0;
        const HRESULT hr =
            m_procAmp->GetRange(long(property), &minimum, &maximum, &step, &defaultValue, &flags);
        if (SUCCEEDED(hr))
            *range = {int(minimum), int(maximum), int(step), int(defaultValue), int(flags)};
        return hr;
    }
    int procAmpGet(ProcAmp property, int *value) override
    {
        if (!m_procAmp)
            return E_POINTER;
        long v = 0, flags = 0;
        const HRESULT hr = m_procAmp->Get(long(property), &v, &flags);
        if (SUCCEEDED(hr))
            *value = int(v);
        return hr;
    }
    int procAmpSet(ProcAmp property, int value) override
    {
        if (!m_procAmp)
            return E_POINTER;
        // Every set is made in manual mode.
        return m_procAmp->Set(long(property), value, VideoProcAmp_Flags_Manual);
    }

    int openControl() override { return m_filter.queryInterface(iidKsControl, &m_filterControl); }
    int powerLineGet(int *value) override
    {
        // The value argument is ignored for a read; the device's answer lands in the value field
        // of the same buffer, where powerLineValue finds it.
        PowerLineRequest request = powerLineRequest(false, 0);
        const HRESULT hr = powerLineRequestOn(request);
        if (SUCCEEDED(hr))
            *value = powerLineValue(request);
        return hr;
    }
    int powerLineSet(int value) override
    {
        PowerLineRequest request = powerLineRequest(true, value);
        return powerLineRequestOn(request);
    }

private:
    int extensionRequestOn(bool write, quint32 nodeId, Frame &frame)
    {
        if (!m_nodeControl)
            return E_POINTER;
        // KsProperty reads the buffer as a KSPROPERTY, whose union includes a 64-bit member;
        // alignas(8) gives the byte array that alignment, which an array of bytes lacks on its
        // own.
        alignas(8) NodeRequest request = extensionRequest(write, nodeId);
        ULONG returned = 0;
        return m_nodeControl->KsProperty(reinterpret_cast<PKSPROPERTY>(request.data()),
                                         ULONG(request.size()), frame.data(), ULONG(frame.size()),
                                         &returned);
    }
    int powerLineRequestOn(PowerLineRequest &request)
    {
        if (!m_filterControl)
            return E_POINTER;
        // The same 40-byte buffer is the property and the data.
        alignas(8) PowerLineRequest buffer = request;
        ULONG returned = 0;
        const HRESULT hr = m_filterControl->KsProperty(reinterpret_cast<PKSPROPERTY>(buffer.data()),
                                                       ULONG(buffer.size()), buffer.data(),
                                                       ULONG(buffer.size()), &returned);
        request = buffer;
        return hr;
    }

    // Released in reverse order of acquisition: controls, topology, filter.
    ComPtr<IBaseFilter> m_filter;
    ComPtr<IKsTopologyInfo> m_topology;
    // Replaced by each openNode and cleared by closeNode; used only for the extension requests.
    ComPtr<IKsControl> m_nodeControl;
    ComPtr<IAMVideoProcAmp> m_procAmp;
    // The filter's own control, separate from any node's, used only for the power-line frequency.
    ComPtr<IKsControl> m_filterControl;
};

} // namespace platform::windows
