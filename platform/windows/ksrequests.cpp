/*
 * Builds the byte images of two kernel-streaming property requests and reads a value back out of
 * one. Every multi-byte field is written least significant byte first by put32. The property-set
 * GUID always fills the first 16 bytes, in the layout guidBytes produces.
 */
#include "platform/windows/ksrequests.h"

#include <cstring>

namespace platform::windows
{

namespace
{

template <std::size_t N>
void put32(std::array<std::uint8_t, N> &buffer, std::size_t offset, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        buffer[offset + i] = std::uint8_t(value >> (8 * i));
}

template <std::size_t N> void putGuid(std::array<std::uint8_t, N> &buffer, const QUuid &id)
{
    const auto bytes = guidBytes(id);
    std::memcpy(buffer.data(), bytes.data(), bytes.size());
}

} // namespace

QUuid extensionPropertySet()
{
    return QUuid(0x41769EA2, 0x04DE, 0xE347, 0x8B, 0x2B, 0xF4, 0x34, 0x1A, 0xFF, 0x00, 0x3B);
}

QUuid videoProcAmpPropertySet()
{
    return QUuid(0xC6E13360, 0x30AC, 0x11D0, 0xA1, 0x8C, 0x00, 0xA0, 0xC9, 0x11, 0x89, 0x56);
}

std::array<std::uint8_t, 16> guidBytes(const QUuid &id)
{
    std::array<std::uint8_t, 16> bytes{};
    // Only the first three fields are laid out byte by byte; the last eight bytes are copied as
    // they are.
    put32(bytes, 0, id.data1);
    bytes[4] = std::uint8_t(id.data2);
    bytes[5] = std::uint8_t(id.data2 >> 8);
    bytes[6] = std::uint8_t(id.data3);
    bytes[7] = std::uint8_t(id.data3 >> 8);
    std::memcpy(bytes.data() + 8, id.data4, 8);
    return bytes;
}

NodeRequest extensionRequest(bool write, std::uint32_t nodeId)
{
    NodeRequest request{};
    putGuid(request, extensionPropertySet());
    put32(request, 16, ExtensionPropertyId);
    // A write sends the flags 0x10000002, a read sends 0x10000001.
    put32(request, 20, (write ? RequestSet : RequestGet) | RequestTopology);
    put32(request, 24, nodeId);
    put32(request, 28, 0);
    return request;
}

PowerLineRequest powerLineRequest(bool write, std::int32_t value)
{
    PowerLineRequest request{};
    putGuid(request, videoProcAmpPropertySet());
    put32(request, 16, PowerLinePropertyId);
    put32(request, 20, write ? RequestSet : RequestGet);
    put32(request, 24, std::uint32_t(write ? value : 3));
    put32(request, 28, ManualFlag);
    put32(request, 32, ManualFlag);
    put32(request, 36, 0);
    return request;
}

std::int32_t powerLineValue(const PowerLineRequest &request)
{
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | request[24 + i];
    return std::int32_t(value);
}

} // namespace platform::windows
