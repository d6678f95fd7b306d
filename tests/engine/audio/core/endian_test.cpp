// Byte-order conversions.
#include <gtest/gtest.h>

#include "engine/audio/core/endian.h"

namespace {

using namespace qv::audio::core;

// ReadNative32 yields 0x44332211 because byte 0 holds 0x11 and a little-endian host takes that as
// the lowest byte, so the expectation holds on little-endian targets only.
TEST(Endian, BigEndianFormsReverseAndNativeFormsCopy) {
    uint8_t bytes[8];
    WriteBigEndian32(bytes, 0x11223344u);
    EXPECT_EQ(bytes[0], 0x11);
    EXPECT_EQ(ReadBigEndian32(bytes), 0x11223344u);
    EXPECT_EQ(ReadNative32(bytes), 0x44332211u);
    WriteBigEndian64(bytes, 0x0102030405060708ull);
    EXPECT_EQ(ReadBigEndian64(bytes), 0x0102030405060708ull);
    WriteBigEndian16(bytes, 0xABCD);
    EXPECT_EQ(ReadBigEndian16(bytes), 0xABCD);
    uint16_t words[2] = {0x1234, 0xABCD};
    SwapBytes16(words, 2);
    EXPECT_EQ(words[0], 0x3412);
    EXPECT_EQ(words[1], 0xCDAB);
}

// The low two bytes of 0x11223344 give 0x3344, and the swap flag turns that into 0x4433.
TEST(Endian, ConvertTakesLowBytesAndRefusesWidening) {
    const uint32_t source = 0x11223344u;
    uint16_t low = 0;
    ConvertBytes(&low, 2, &source, 4, false);
    EXPECT_EQ(low, 0x3344);
    ConvertBytes(&low, 2, &source, 4, true);
    EXPECT_EQ(low, 0x4433);
    // Preset to 7 so that a refused conversion, which must leave the destination untouched, can be
    // told from one that wrote zeros.
    uint64_t wide = 7;
    ConvertBytes(&wide, 8, &source, 4, false);
    EXPECT_EQ(wide, 7u) << "a larger destination is refused";
}

}  // namespace
