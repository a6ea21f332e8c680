#include "platform/windows/winvideo.h"

#include "platform/windows/comptr.h"
#include "platform/windows/kscontrol.h"
#include "platform/windows/winbounddevice.h"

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
