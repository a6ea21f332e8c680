/*
 * Moves one setting byte between the camera's extension unit and a control index, using the
 * header's conversions.
 */
#include "settings/cameraswitches.h"

#include "device/uvcextension.h"

namespace cameraswitches
{

int readIndex(Command command)
{
    unsigned char byte = 0xFF;
    if (UvcExtension::getUvcExtendData(command, &byte, 1) < 1)
        return -1;
    return indexForByte(command, byte);
}

int writeIndex(Command command, int index)
{
    const unsigned char byte = byteForIndex(command, index);
    // Any nonzero result from the setter is reported as -1.
    return UvcExtension::setUvcExtendData(command, &byte, 1) == 0 ? 0 : -1;
}

} // namespace cameraswitches
