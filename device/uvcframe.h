#pragma once

// The camera's extension-unit command frame: 60 bytes,
//   AA BB n cmd payload[n-1] check 00...
// where n counts the command byte and the payload, and the check byte is the
// complement of the exclusive-or of every byte before it.

#include "platform/platform.h"

#include <QByteArray>

namespace uvcframe
{

using platform::Frame;

enum : int {
    Size = 60,
    MaxWritePayload = 55, // a frame we write carries at most 55 payload bytes
    MaxReplyLength = 55,  // a reply is accepted with n <= 55
};

// Command codes of the camera's firmware.
enum Command : unsigned char {
    Mirror = 0x01,
    LightSwitch = 0x02,
    UpgradeMode = 0x03,
    ExportMode = 0x05,
    LightMode = 0x06,
    CodecCapability = 0x07,
    SerialNumber = 0x81,
    ExternalVersion = 0x82,
    ProgramVersion = 0x83,
    BootVersion = 0x84,
};

// Complement of the exclusive-or of the first `count` bytes.
unsigned char checkByte(const unsigned char *bytes, int count);

// A write frame for `command` with `length` payload bytes (length <= 55).
Frame writeFrame(unsigned char command, const unsigned char *payload, int length);

// A query frame: the single payload byte 0xFF.
Frame queryFrame(unsigned char command);

// What is wrong with a reply to `command`, if anything.
enum class ReplyProblem { None, Format, Check };
ReplyProblem checkReply(const Frame &reply, unsigned char command);

// The text of a query's reply as copied by a query (`count` bytes: payload
// and check byte): the payload up to its first zero byte, UTF-8. Only the
// reply's own payload is read, never the check byte or older buffer bytes.
QString replyText(const unsigned char *copied, int count);

} // namespace uvcframe
