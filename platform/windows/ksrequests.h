#pragma once

// The kernel-streaming property requests the camera is driven with, built as
// the exact bytes the system receives (little-endian, as on every Windows
// machine). Plain code, so the layout can be checked on any system.

#include <QUuid>

#include <array>
#include <cstdint>

namespace platform::windows
{

// The extension unit's property set and control selector.
QUuid extensionPropertySet();
enum : std::uint32_t { ExtensionPropertyId = 4 };

// Request flags.
enum : std::uint32_t {
    RequestGet = 0x00000001,
    RequestSet = 0x00000002,
    RequestTopology = 0x10000000,
};

// KSP_NODE: property set, property id, flags, node id, a reserved word.
using NodeRequest = std::array<std::uint8_t, 32>;
NodeRequest extensionRequest(bool write, std::uint32_t nodeId);

// KSPROPERTY_VIDEOPROCAMP_S for the power-line frequency: the same buffer
// serves as property and as data. A read carries 3 as its value on the way in.
using PowerLineRequest = std::array<std::uint8_t, 40>;
QUuid videoProcAmpPropertySet();
enum : std::uint32_t { PowerLinePropertyId = 13, ManualFlag = 2 };
PowerLineRequest powerLineRequest(bool write, std::int32_t value);
std::int32_t powerLineValue(const PowerLineRequest &request);

// A GUID in the system's memory layout (three little-endian fields, then 8 bytes).
std::array<std::uint8_t, 16> guidBytes(const QUuid &id);

} // namespace platform::windows
