#pragma once

#include "device/uvcframe.h"

#include <QtGlobal>

// The camera's one-byte settings carried by the extension unit, and how each
// byte maps onto the page's controls. Mirror and light switch store 0 for
// "on", so their combo index runs opposite to the byte; light mode and the
// H.264/H.265 capability store the index (or checked state) as it is.
namespace cameraswitches
{

enum Command : unsigned char {
    Mirror = uvcframe::Mirror,
    LightSwitch = uvcframe::LightSwitch,
    LightMode = uvcframe::LightMode,
    H264Capability = uvcframe::CodecCapability,
};

inline bool inverted(Command command)
{
    return command == Mirror || command == LightSwitch;
}

// The control index (combo index, or 0 unchecked / 1 checked) for a byte read
// from the camera; -1 for a byte that has no meaning, which disables the control.
inline int indexForByte(Command command, quint8 byte)
{
    if (byte > 1)
        return -1;
    return inverted(command) ? 1 - byte : byte;
}

// The byte written for a control index. Any index other than 0 counts as the
// second item, which is also how a check box's Qt::Checked (2) arrives.
inline quint8 byteForIndex(Command command, int index)
{
    const quint8 second = index == 0 ? 0 : 1;
    return inverted(command) ? 1 - second : second;
}

// Reads the setting's byte from the camera and returns its control index;
// -1 when the read failed or the byte has no meaning.
int readIndex(Command command);

// Writes the byte for a control index; 0 on success, -1 when the camera did
// not take it.
int writeIndex(Command command, int index);

} // namespace cameraswitches
