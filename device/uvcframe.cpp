/*
 * Builds and checks extension-unit frames. writeFrame lays out the header, payload and check byte,
 * and queryFrame is a write of one 0xFF byte. checkReply validates a reply against the command
 * sent, and replyText reads a copied reply as text.
 */
#include "device/uvcframe.h"

#include <QString>

#include <algorithm>
#include <cstring>

namespace uvcframe
{

unsigned char checkByte(const unsigned char *bytes, int count)
{
    unsigned char x = 0;
    for (int i = 0; i < count; ++i)
        x ^= bytes[i];
    return static_cast<unsigned char>(~x);
}

Frame writeFrame(unsigned char command, const unsigned char *payload, int length)
{
    Frame frame{};
    // Lengths are clamped to 0..55, so n = length + 1 stays at most 56 and the check byte lands at
    // index 59 or lower.
    length = std::clamp(length, 0, int(MaxWritePayload));
    frame[0] = 0xAA;
    frame[1] = 0xBB;
    frame[2] = static_cast<unsigned char>(length + 1);
    frame[3] = command;
    if (length > 0)
        std::memcpy(frame.data() + 4, payload, size_t(length));
    frame[4 + length] = checkByte(frame.data(), 4 + length);
    return frame;
}

Frame queryFrame(unsigned char command)
{
    const unsigned char query = 0xFF;
    return writeFrame(command, &query, 1);
}

ReplyProblem checkReply(const Frame &reply, unsigned char command)
{
    const int n = reply[2];
    if (reply[0] != 0xAA || reply[1] != 0xBB || n > MaxReplyLength || reply[3] != command)
        return ReplyProblem::Format;
    // The check covers the 3 + n bytes before it. With n = 2 (command plus one payload byte) that
    // is bytes 0 to 4, compared with byte 5.
    if (checkByte(reply.data(), 3 + n) != reply[3 + n])
        return ReplyProblem::Check;
    return ReplyProblem::None;
}

QString replyText(const unsigned char *copied, int count)
{
    // The last copied byte is the check byte, unless the copy was cut short
    // by a small buffer; either way only payload bytes are read.
    const int payload = std::max(0, count - 1);
    // The search stays inside the payload, so a reply without a zero byte becomes text of its full
    // payload length.
    const auto *end = static_cast<const unsigned char *>(std::memchr(copied, 0, size_t(payload)));
    const int length = end ? int(end - copied) : payload;
    return QString::fromUtf8(reinterpret_cast<const char *>(copied), length);
}

} // namespace uvcframe
