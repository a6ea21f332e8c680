// Extension-unit reply frames and the text replies read out of them: any 60
// bytes from the camera are checked without reading past the frame, an
// accepted reply really is well formed, and the text never takes bytes
// beyond the copied payload.
#include "device/uvcframe.h"
#include "tests/fuzz/fuzzcheck.h"

#include <algorithm>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    uvcframe::Frame reply{};
    std::memcpy(reply.data(), data, std::min(size, reply.size()));
    const unsigned char command = size > reply.size() ? data[reply.size()] : reply[3];

    if (uvcframe::checkReply(reply, command) == uvcframe::ReplyProblem::None) {
        const int n = reply[2];
        FUZZ_CHECK(reply[0] == 0xAA && reply[1] == 0xBB && reply[3] == command);
        FUZZ_CHECK(n <= uvcframe::MaxReplyLength);
        FUZZ_CHECK(uvcframe::checkByte(reply.data(), 3 + n) == reply[3 + n]);

        // Copied as a query copies it: n bytes from the payload on, into a
        // buffer of exactly that size, so a read past it is caught.
        const int count = std::min(n, int(uvcframe::Size));
        std::unique_ptr<unsigned char[]> copied(new unsigned char[size_t(std::max(count, 1))]);
        std::memcpy(copied.get(), reply.data() + 4, size_t(count));
        const QString text = uvcframe::replyText(copied.get(), count);
        FUZZ_CHECK(text.size() <= std::max(0, count - 1));
    }

    // A frame we write is one the reply check accepts, with the payload
    // intact and its text ending at the first zero byte.
    const int length = int(std::min<size_t>(size, uvcframe::MaxReplyLength - 1));
    const uvcframe::Frame written = uvcframe::writeFrame(command, data, length);
    FUZZ_CHECK(uvcframe::checkReply(written, command) == uvcframe::ReplyProblem::None);
    FUZZ_CHECK(std::memcmp(written.data() + 4, data, size_t(length)) == 0);
    FUZZ_CHECK(std::all_of(written.begin() + 5 + length, written.end(),
                           [](unsigned char b) { return b == 0; }));
    const auto *zero = static_cast<const uint8_t *>(std::memchr(data, 0, size_t(length)));
    const int textBytes = zero ? int(zero - data) : length;
    FUZZ_CHECK(uvcframe::replyText(written.data() + 4, written[2]) ==
               QString::fromUtf8(reinterpret_cast<const char *>(data), textBytes));
    return 0;
}
