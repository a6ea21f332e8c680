/*
 * Binds the first capture device whose path carries the configured vendor number, then reads or
 * writes its processing-amplifier properties and power-line frequency through the platform
 * backend. The other calls do nothing until bind succeeds. bind releases first, so a failed bind
 * leaves nothing bound. Defaults are cached per property as ranges are read and survive release,
 * so Restore Defaults can still use them.
 */
#include "settings/imagecontrols.h"

#include "platform/platform.h"
#include "settings/devicepath.h"

#include <QDebug>

#include <algorithm>

namespace
{

// The property identifier doubles as the array index. Identifiers run 0..4, so the five-slot
// arrays hold them, with slot 2 unused.
int slot(ImageControls::Property property)
{
    return int(property);
}

// The log line of a property whose range or value could not be read.
const char *readErrorText(ImageControls::Property property)
{
    switch (property) {
    case ImageControls::Brightness:
        return "Get Brightness Parameter Error.";
    case ImageControls::Saturation:
        return "Get Saturation Parameter Error.";
    case ImageControls::Contrast:
        return "Get Contrast Parameter Error.";
    case ImageControls::Sharpness:
        return "Get Sharpness Parameter Error.";
    }
    return "";
}

} // namespace

const ImageControls::Property ImageControls::kReadOrder[4] = {Brightness, Saturation, Contrast,
                                                              Sharpness};

ImageControls::ImageControls() = default;
ImageControls::~ImageControls() = default;

int ImageControls::matchMachinePath(const char *path, int size) const
{
    return matchVendorPath(path, size, m_vid);
}

bool ImageControls::bind()
{
    release();
    platform::VideoSystem &video = platform::backend().video();
    QVector<platform::VideoInput> inputs;
    platform::ListStep failedStep = platform::ListStep::None;
    const int hr = video.listInputs(&inputs, &failedStep);
    // Only a failure to create the enumerator gets its own log text. Any other failure, and an
    // empty list, falls through to the next branch.
    if (hr != platform::Ok && failedStep == platform::ListStep::CreateEnumerator) {
        qCritical() << "CoCreateInstance fail,hr:" << Qt::hex << hr;
        return false;
    }
    if (hr != platform::Ok || inputs.isEmpty()) {
        // An empty category is reported like a failure, with the system's "no items" result.
        qCritical() << "CreateClassEnumerator,hr:" << (hr != platform::Ok ? hr : 1);
        return false;
    }
    for (const platform::VideoInput &input : qAsConst(inputs)) {
        // Only the first matching input is bound. If binding it fails, the search ends instead of
        // trying a later match.
        if (matchMachinePath(input.devicePath.constData(), input.devicePath.size()) != 0)
            continue;
        const int bound = video.bind(input, &m_device);
        if (bound != platform::Ok || !m_device) {
            m_device.reset();
            qCritical() << "BindToObject,hr:" << Qt::hex << bound;
            return false;
        }
        return true;
    }
    // No listed input carried the vendor number.
    return false;
}

void ImageControls::release()
{
    m_device.reset();
}

bool ImageControls::readProperties(QVector<Reading> &readings)
{
    readings.clear();
    if (!m_device) {
        qCritical() << "pIBaseFilter == NULL";
        return false;
    }
    // Returning true here rather than false lets callers tell a device with no image properties
    // from one that is not bound.
    if (m_device->openProcAmp() != platform::Ok)
        return true;
    for (Property property : kReadOrder) {
        const auto id = static_cast<platform::ProcAmp>(property);
        Reading reading;
        reading.property = property;
        platform::PropertyRange range;
        // The default is cached as soon as the range is read, even if reading the current value
        // then fails. A property whose range fails keeps ok false and a zero range.
        if (m_device->procAmpRange(id, &range) == platform::Ok) {
            m_defaults[slot(property)] = range.defaultValue;
            m_haveDefault[slot(property)] = true;
            reading.ok = m_device->procAmpGet(id, &reading.value) == platform::Ok;
            reading.minimum = range.minimum;
            reading.maximum = range.maximum;
            reading.step = range.step;
        }
        if (!reading.ok)
            qCritical() << readErrorText(property);
        readings.append(reading);
    }
    return true;
}

int ImageControls::write(Property property, int value)
{
    if (!m_device)
        return -1;
    if (m_device->openProcAmp() != platform::Ok) {
        qCritical() << "pIBaseFilter->QueryInterface fail";
        return -1;
    }
    if (m_device->procAmpSet(static_cast<platform::ProcAmp>(property), value) != platform::Ok) {
        qCritical() << "_pProcAmp->Set fail";
        return -1;
    }
    return 0;
}

bool ImageControls::defaultValue(Property property, int &value) const
{
    if (!m_haveDefault[slot(property)])
        return false;
    value = m_defaults[slot(property)];
    return true;
}

ImageControls::PowerLineRead ImageControls::readPowerLine(int &index)
{
    if (!m_device) {
        qCritical() << "pIBaseFilter == NULL";
        return PowerLineRead::NotBound;
    }
    if (m_device->openControl() != platform::Ok)
        return PowerLineRead::Failed;
    int value = 3;
    if (m_device->powerLineGet(&value) != platform::Ok) {
        qCritical() << " _pProcAmp->KsProperty error";
        return PowerLineRead::Failed;
    }
    qInfo() << "getPowerLineFrequency value:" << value - 1;
    // Device values 1..4 map to indices 0..3; a reading of 0 gives index 0, and 7 gives 3. The
    // logged number is value - 1 before clamping.
    index = std::clamp(value, 1, 4) - 1;
    return PowerLineRead::Ok;
}

// This takes the device value directly, so the page adds 1 to the combo index before calling it.
int ImageControls::writePowerLine(int value)
{
    if (!m_device || m_device->openControl() != platform::Ok)
        return -1;
    const int hr = m_device->powerLineSet(value);
    if (hr != platform::Ok) {
        qCritical() << "GetLastError:" << platform::backend().lastSystemError();
        qCritical() << "devCtl.Value:" << value;
        qCritical() << " _pProcAmp->KsProperty error" << Qt::hex << hr;
        return -1;
    }
    return 0;
}
