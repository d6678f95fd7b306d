// FNV-1 hashes against known values; buffer and string forms agree.
#include "engine/core/memory/fnv_hash.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/dispatch_capture.h"
#include "tests/support/needs_assertions.h"

namespace {

// The string and the 3 byte buffer agree, so the terminating zero is not part of the hash. An
// empty string mixes in nothing and returns the start value.
TEST(FnvHash, KnownValues32) {
    EXPECT_EQ(qv::QvHash32String("abc", qv::kFnv32OffsetBasis), 0x439C2F4Bu);
    EXPECT_EQ(qv::QvHash32String("a", qv::kFnv32OffsetBasis), 0x050C5D7Eu);
    EXPECT_EQ(qv::QvHash32String("", qv::kFnv32OffsetBasis), qv::kFnv32OffsetBasis);
    EXPECT_EQ(qv::QvHash32UInt32(1, qv::kFnv32OffsetBasis), 0x0CAF41CAu);
    EXPECT_EQ(qv::QvHash32Buffer("abc", 3, qv::kFnv32OffsetBasis), 0x439C2F4Bu);
}

TEST(FnvHash, KnownValues64) {
    EXPECT_EQ(qv::QvHash64String("a", qv::kFnv64OffsetBasis), 0xAF63BD4C8601B7BEull);
    EXPECT_EQ(qv::QvHash64String("abc", qv::kFnv64OffsetBasis), 0xD8DCCA186BAFADCBull);
    EXPECT_EQ(qv::QvHash64Buffer("abc", 3, qv::kFnv64OffsetBasis), 0xD8DCCA186BAFADCBull);
}

// The byte 0xE9 is negative where char is signed, and widening it with its sign would change the
// hash.
TEST(FnvHash, BytesAreUnsignedAndChainable) {
    const char high[] = "\xE9t\xE9";
    EXPECT_EQ(qv::QvHash32String(high, qv::kFnv32OffsetBasis), qv::QvHash32Buffer(high, 3, qv::kFnv32OffsetBasis));
    // Passing one result as the next start value continues the hash, so "ab" then "c" equals
    // "abc".
    const uint32_t chained = qv::QvHash32String("c", qv::QvHash32String("ab", qv::kFnv32OffsetBasis));
    EXPECT_EQ(chained, 0x439C2F4Bu);
    // In memory the bytes are D4 C3 B2 A1 on a little-endian machine, the order in which the
    // integer form takes them.
    const uint32_t value = 0xA1B2C3D4;
    EXPECT_EQ(qv::QvHash32UInt32(value, 5), qv::QvHash32Buffer(&value, 4, 5)) << "least significant byte first";
}

// A null pointer returns the incoming hash, here 42, even with a length of 4, so a chain of hashes
// goes on.
TEST(FnvHash, NullInputIsReportedAndKeepsTheHash) {
    ZQ_NEEDS_ASSERTIONS();
    zqtest::DispatchCapture capture;
    EXPECT_EQ(qv::QvHash32String(nullptr, 42), 42u);
    EXPECT_EQ(qv::QvHash64Buffer(nullptr, 4, 42), 42u);
    EXPECT_TRUE(capture.Reported("str != NULL"));
    EXPECT_TRUE(capture.Reported("buffer != NULL"));
}

}  // namespace
