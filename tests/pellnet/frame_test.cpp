// The lobby wire frame codec: what a writer produces reads back, partial
// input waits for more, and hostile headers fail before any length is used.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "pellnet/frame.h"

namespace {

// Checks PellFrameEncode and PellFrameParse against each other and against bytes laid out by hand.
// Header builds the fixed part itself, so the parser can be shown input that the encoder refuses
// to write. A parse result is the size of the whole frame, 0 for "wait for more", or an error
// constant, and the tests tell these three apart. The writer is then held to the same limits as
// the reader.
std::vector<uint8_t> Header(const char* command, uint32_t ident, uint32_t code, uint32_t size) {
    std::vector<uint8_t> bytes(PELLFRAME_HEADER_SIZE);
    memcpy(bytes.data(), command, 4);
    for (int i = 0; i < 4; ++i) {
        // The highest byte goes first: ident 0x01020304 is shifted by 24, 16, 8 and 0 and gives 01
        // 02 03 04.
        bytes[4 + i] = uint8_t(ident >> (24 - 8 * i));
        bytes[8 + i] = uint8_t(code >> (24 - 8 * i));
        bytes[12 + i] = uint8_t(size >> (24 - 8 * i));
    }
    return bytes;
}

TEST(PellFrame, EncodesBigEndianFieldsAndReadsThemBack) {
    uint8_t buffer[64];
    // A length of -1 makes the encoder measure the text itself, here 6 characters.
    const int32_t size = PellFrameEncode(buffer, sizeof(buffer), PELL_FOURCC('a', 'u', 't', 'h'), 0x01020304,
                                         PELL_FOURCC('p', 'a', 's', 's'), "NAME=x", -1);
    ASSERT_EQ(size, PELLFRAME_HEADER_SIZE + 6);
    // Compared by size, because the zero bytes in the length field would end a string comparison
    // early.
    EXPECT_EQ(0, memcmp(buffer, "auth\x01\x02\x03\x04pass\0\0\0\x06NAME=x", size_t(size)));

    PellFrameT frame{};
    EXPECT_EQ(PellFrameParse(buffer, size, &frame), size);
    EXPECT_EQ(frame.uCommand, PELL_FOURCC('a', 'u', 't', 'h'));
    EXPECT_EQ(frame.uIdent, 0x01020304u);
    EXPECT_EQ(frame.uCode, PELL_FOURCC('p', 'a', 's', 's'));
    EXPECT_EQ(std::string(frame.pBody, size_t(frame.iBodySize)), "NAME=x");
    // Every shorter prefix asks for more bytes.
    for (int32_t n = 0; n < size; ++n) EXPECT_EQ(PellFrameParse(buffer, n, &frame), 0) << n;
}

TEST(PellFrame, RefusesHostileHeaders) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int32_t result;
    };
    std::vector<uint8_t> withZero = Header("chat", 0, 0, 3);
    withZero.insert(withZero.end(), {'a', 0, 'b'});
    // The lone 0x80 and the header without its body are both incomplete input, so a parser that
    // waited first would answer 0. 0xFFFFFFFF is -1 as a signed number and must still count as too
    // large.
    const Case cases[] = {
        {"control byte in the command", Header("ch\x01t", 1, 0, 0), PELLFRAME_ERR_COMMAND},
        {"blank first character", Header(" abc", 1, 0, 0), PELLFRAME_ERR_COMMAND},
        {"high byte, seen before the header is complete", {0x80}, PELLFRAME_ERR_COMMAND},
        {"oversized body, refused from the header alone", Header("ping", 1, 0, PELLFRAME_MAX_BODY + 1),
         PELLFRAME_ERR_SIZE},
        {"length near 4 GiB", Header("ping", 1, 0, 0xFFFFFFFFu), PELLFRAME_ERR_SIZE},
        {"zero byte in the body", withZero, PELLFRAME_ERR_BODY},
    };
    for (const Case& c : cases) {
        PellFrameT frame{};
        EXPECT_EQ(PellFrameParse(c.bytes.data(), int32_t(c.bytes.size()), &frame), c.result) << c.what;
    }
}

TEST(PellFrame, WritersRefuseWhatReadersWouldRefuse) {
    // Room for one byte more than the limit, so the oversized body fails for its size and not for
    // lack of space.
    std::vector<uint8_t> buffer(PELLFRAME_HEADER_SIZE + PELLFRAME_MAX_BODY + 1);
    const std::string big(PELLFRAME_MAX_BODY + 1, 'x');
    const int32_t size = int32_t(buffer.size());
    EXPECT_EQ(PellFrameEncode(buffer.data(), size, PELL_FOURCC('p', 'i', 'n', 'g'), 1, 0, big.c_str(), -1),
              PELLFRAME_ERR_SIZE);
    EXPECT_EQ(PellFrameEncode(buffer.data(), size, 0x01020304, 1, 0, "", 0), PELLFRAME_ERR_COMMAND);
    // The explicit length 3 carries the text past its zero byte; with -1 it would end after "a".
    EXPECT_EQ(PellFrameEncode(buffer.data(), size, PELL_FOURCC('p', 'i', 'n', 'g'), 1, 0, "a\0b", 3),
              PELLFRAME_ERR_BODY);
    // The header takes 16 bytes and "hello" 5, so 21 are needed and 20 are one short.
    EXPECT_EQ(PellFrameEncode(buffer.data(), 20, PELL_FOURCC('p', 'i', 'n', 'g'), 1, 0, "hello", -1),
              PELLFRAME_ERR_NOSPACE);
    // The largest body goes through whole.
    const std::string largest(PELLFRAME_MAX_BODY, 'y');
    const int32_t written =
        PellFrameEncode(buffer.data(), size, PELL_FOURCC('p', 'i', 'n', 'g'), 1, 0, largest.c_str(), -1);
    PellFrameT frame{};
    EXPECT_EQ(PellFrameParse(buffer.data(), written, &frame), PELLFRAME_HEADER_SIZE + PELLFRAME_MAX_BODY);
}

}  // namespace
