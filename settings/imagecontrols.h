#pragma once

#include <QVector>

#include <memory>

namespace platform
{
class BoundDevice;
}

// The camera's image properties (brightness, contrast, saturation, sharpness)
// and its power-line frequency, through the bound capture device. Owns no
// widgets: the page shows what it reads and hands it what the user chose.
class ImageControls
{
public:
    // The capture stack's processing-amplifier property identifiers.
    enum Property { Brightness = 0, Contrast = 1, Saturation = 3, Sharpness = 4 };
    // The order in which the properties are read and restored.
    static const Property kReadOrder[4];

    struct Reading {
        Property property = Brightness;
        bool ok = false;
        int minimum = 0;
        int maximum = 0;
        int step = 0;
        int value = 0;
    };

    enum class PowerLineRead {
        Ok,       // index holds the combo index
        NotBound, // no device bound; nothing read
        Failed,   // the device did not answer; the control should be disabled
    };

    ImageControls();
    ~ImageControls();

    void setVendorId(int vid) { m_vid = vid; }

    // 0 when the 8-bit device path (within a buffer of size bytes) carries the
    // camera's vendor number after "vid_" and also holds "pid_"; -1 otherwise.
    int matchMachinePath(const char *path, int size) const;

    // Binds the first capture device whose path matches; false when none does.
    bool bind();
    bool isBound() const { return m_device != nullptr; }
    void release();

    // Reads range, default and current value of each property in the order
    // brightness, saturation, contrast, sharpness; a failed one is logged.
    // False when no device is bound. Readings stay empty when the device has
    // no image properties at all.
    bool readProperties(QVector<Reading> &readings);
    int write(Property property, int value);

    // The device default of a property, known once its range was read.
    bool defaultValue(Property property, int &value) const;

    // Reads the power-line value (device range 1..4, clamped) as combo index.
    PowerLineRead readPowerLine(int &index);
    int writePowerLine(int value);

private:
    int m_vid = 0;
    std::unique_ptr<platform::BoundDevice> m_device;
    int m_defaults[5] = {};
    bool m_haveDefault[5] = {};
};
