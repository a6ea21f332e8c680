#include "platform/windows/winvideo.h"

#include "platform/windows/comptr.h"
#include "platform/windows/kscontrol.h"
#include "platform/windows/ksrequests.h"

#include <functional>

namespace platform::windows
{

namespace
{

// A device path in the system's 8-bit code page, as the matching expects it:
// at most 255 bytes.
QByteArray ansiPath(const wchar_t *path)
{
    char buffer[256] = {};
    WideCharToMultiByte(CP_ACP, 0, path, -1, buffer, sizeof buffer - 1, nullptr, nullptr);
    buffer[sizeof buffer - 1] = 0;
    return QByteArray(buffer);
}

// Reads one string property of a moniker's property bag; empty when absent.
bool readString(IPropertyBag *bag, const wchar_t *name, QString *text, QByteArray *ansi = nullptr)
{
    VARIANT value;
    VariantInit(&value);
    const bool ok = SUCCEEDED(bag->Read(name, &value, nullptr)) && value.vt == VT_BSTR;
    if (ok) {
        if (text)
            *text = QString::fromWCharArray(value.bstrVal);
        if (ansi)
            *ansi = ansiPath(value.bstrVal);
    }
    VariantClear(&value); // frees the string
    return ok;
}

// Walks the video input monikers in system order. `visit` gets each moniker
// that has a device path and returns false to stop the walk.
int forEachVideoMoniker(ListStep *failedStep,
                        const std::function<bool(IMoniker *, const VideoInput &)> &visit)
{
    ComPtr<ICreateDevEnum> devEnum;
    HRESULT hr = CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_ICreateDevEnum, devEnum.putVoid());
    if (FAILED(hr)) {
        *failedStep = ListStep::CreateEnumerator;
        return hr;
    }
    ComPtr<IEnumMoniker> monikers;
    hr = devEnum->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, monikers.put(), 0);
    if (hr == S_FALSE) // an empty category
        return Ok;
    if (hr != S_OK) {
        *failedStep = ListStep::EnumerateClass;
        return hr;
    }
    monikers->Reset();
    for (;;) {
        ComPtr<IMoniker> moniker;
        if (monikers->Next(1, moniker.put(), nullptr) != S_OK)
            break;
        ComPtr<IPropertyBag> bag;
        if (FAILED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.putVoid())))
            continue;
        VideoInput input;
        if (!readString(bag.get(), L"DevicePath", nullptr, &input.devicePath))
            continue;
        readString(bag.get(), L"FriendlyName", &input.description);
        LPOLESTR displayName = nullptr;
        if (SUCCEEDED(moniker->GetDisplayName(nullptr, nullptr, &displayName)) && displayName) {
            // The toolkit's DirectShow camera names a device by this.
            input.cameraId = QString::fromWCharArray(displayName);
            CoTaskMemFree(displayName);
        }
        if (!visit(moniker.get(), input))
            break;
    }
    *failedStep = ListStep::None;
    return Ok;
}

class WinBoundDevice : public BoundDevice
{
public:
    explicit WinBoundDevice(ComPtr<IBaseFilter> filter) : m_filter(std::move(filter)) {}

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
        closeNode();
        if (!m_topology) {
            *failedStep = NodeStep::CreateInstance;
            return E_POINTER;
        }
        ComPtr<IUnknown> instance;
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
        return m_procAmp->Set(long(property), value, VideoProcAmp_Flags_Manual);
    }

    int openControl() override { return m_filter.queryInterface(iidKsControl, &m_filterControl); }
    int powerLineGet(int *value) override
    {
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
    ComPtr<IKsControl> m_nodeControl;
    ComPtr<IAMVideoProcAmp> m_procAmp;
    ComPtr<IKsControl> m_filterControl;
};

} // namespace

int WinVideo::listInputs(QVector<VideoInput> *inputs, ListStep *failedStep)
{
    inputs->clear();
    *failedStep = ListStep::None;
    return forEachVideoMoniker(failedStep, [inputs](IMoniker *, const VideoInput &input) {
        inputs->append(input);
        return true;
    });
}

int WinVideo::bind(const VideoInput &input, std::unique_ptr<BoundDevice> *device)
{
    // Monikers are not kept between calls: the device is looked up again.
    HRESULT result = ErrorGone;
    ListStep step = ListStep::None;
    const int listed = forEachVideoMoniker(&step, [&](IMoniker *moniker, const VideoInput &seen) {
        if (seen.devicePath != input.devicePath)
            return true;
        ComPtr<IBaseFilter> filter;
        result = moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter, filter.putVoid());
        if (SUCCEEDED(result))
            *device = std::make_unique<WinBoundDevice>(std::move(filter));
        return false;
    });
    return listed != Ok ? listed : result;
}

} // namespace platform::windows
