// The stored D3DCAPS9 record: field offsets, byte order, and a round trip
// through a file that must give back the same 304 bytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/d3d9/d3d9_caps.h"
#include "platform/d3d9/recording_config.h"
#include "tests/support/temp_path.h"

namespace d3d9 {
namespace {

// A record with a distinct value in every 32-bit word, so that a field
// written at a wrong offset or read into a wrong member shows.
D3DCAPS9 DistinctCaps() {
    // The preset supplies real values for the floats, which the loop below leaves as they are.
    D3DCAPS9 caps = MakePresetCaps(CapsPreset::Full, 0, D3DDEVTYPE_HAL);
    size_t count = 0;
    const CapsField* fields = Caps9Fields(&count);
    uint8_t bytes[kCaps9StoredSize];
    WriteCaps9(caps, bytes);
    for (size_t i = 0; i < count; ++i) {
        if (fields[i].kind == CapsFieldKind::Float) continue;  // keep the floats real numbers
        // A field can span several words, as the nested shader caps do, so every word gets its own
        // value. The value carries its offset: TextureCaps at 60 becomes 0xA500003C.
        for (uint32_t at = fields[i].offset; at < fields[i].offset + fields[i].size; at += 4) {
            uint32_t value = 0xA5000000u | at;
            std::memcpy(bytes + at, &value, 4);
        }
    }
    // The marked bytes become a structure through the reader itself, so a refusal here would spoil
    // every test that uses the record.
    EXPECT_TRUE(ReadCaps9(bytes, sizeof bytes, caps));
    return caps;
}

TEST(CapsRecord, FieldTableTilesTheStoredRecordInStructureOrder) {
    size_t count = 0;
    const CapsField* fields = Caps9Fields(&count);
    // The count fits the size: 67 fields of 4 bytes, plus 16 for VS20Caps and 20 for PS20Caps,
    // make 304.
    ASSERT_EQ(count, 69u);
    struct Expected {
        const char* name;
        uint32_t offset;
        CapsFieldKind kind;
    };
    const Expected expected[] = {
        {"DeviceType", 0, CapsFieldKind::DevType},        {"AdapterOrdinal", 4, CapsFieldKind::Uint},
        {"DevCaps", 28, CapsFieldKind::Dword},            {"TextureCaps", 60, CapsFieldKind::Dword},
        {"MaxVertexW", 112, CapsFieldKind::Float},        {"MaxTextureBlendStages", 148, CapsFieldKind::Dword},
        {"MaxPointSize", 176, CapsFieldKind::Float},      {"PixelShaderVersion", 204, CapsFieldKind::Dword},
        {"DevCaps2", 212, CapsFieldKind::Dword},          {"Reserved5", 220, CapsFieldKind::Dword},
        {"NumberOfAdaptersInGroup", 232, CapsFieldKind::Uint}, {"VS20Caps", 248, CapsFieldKind::VsCaps20},
        {"PS20Caps", 264, CapsFieldKind::PsCaps20},       {"MaxPixelShader30InstructionSlots", 300, CapsFieldKind::Dword},
    };
    for (const Expected& e : expected) {
        // Looked up by name, so that a wrong offset is reported for its own field and not as a
        // shifted index.
        const CapsField* found = nullptr;
        for (size_t i = 0; i < count; ++i) {
            if (std::strcmp(fields[i].name, e.name) == 0) found = &fields[i];
        }
        // Fatal, because the lines below read through the pointer.
        ASSERT_NE(found, nullptr) << e.name;
        EXPECT_EQ(found->offset, e.offset) << e.name;
        EXPECT_EQ(found->kind, e.kind) << e.name;
    }
    size_t vsCount = 0, psCount = 0;
    VsCaps20Fields(&vsCount);
    const CapsField* ps = PsCaps20Fields(&psCount);
    EXPECT_EQ(vsCount, 4u);
    ASSERT_EQ(psCount, 5u);
    EXPECT_STREQ(ps[4].name, "NumInstructionSlots");
    // Offsets in the nested tables count from the start of the nested structure. The fifth word of
    // PS20Caps lies at 16 there, and at 264 + 16 = 280 in the whole record.
    EXPECT_EQ(ps[4].offset, 16u);
}

TEST(CapsRecord, WritesLittleEndianFieldsAtTheirOffsets) {
    D3DCAPS9 caps{};
    caps.DeviceType = D3DDEVTYPE_REF;
    caps.DevCaps = 0x11223344;
    caps.MaxPointSize = 1.0f;
    // A signed member: -2 must be stored as 0xFFFFFFFE, with its sign bits kept.
    caps.PS20Caps.NumInstructionSlots = -2;
    caps.MaxPixelShader30InstructionSlots = 0xCAFEBABE;
    uint8_t bytes[kCaps9StoredSize];
    WriteCaps9(caps, bytes);
    const uint8_t devType[] = {2, 0, 0, 0};
    const uint8_t devCaps[] = {0x44, 0x33, 0x22, 0x11};
    // 1.0f is 0x3F800000 as an IEEE single, low byte first.
    const uint8_t pointSize[] = {0x00, 0x00, 0x80, 0x3F};
    const uint8_t slots[] = {0xFE, 0xFF, 0xFF, 0xFF};
    const uint8_t last[] = {0xBE, 0xBA, 0xFE, 0xCA};
    EXPECT_EQ(std::memcmp(bytes + 0, devType, 4), 0);
    EXPECT_EQ(std::memcmp(bytes + 28, devCaps, 4), 0);
    EXPECT_EQ(std::memcmp(bytes + 176, pointSize, 4), 0);
    EXPECT_EQ(std::memcmp(bytes + 280, slots, 4), 0);
    // The last word starts at 300 and ends at 304, the full stored size.
    EXPECT_EQ(std::memcmp(bytes + 300, last, 4), 0);
}

TEST(CapsRecord, RoundTripsThroughAFileByteForByte) {
    const D3DCAPS9 original = DistinctCaps();
    uint8_t written[kCaps9StoredSize];
    WriteCaps9(original, written);

    // The name is made for this process, so that test runs side by side do not write over each
    // other's file.
    std::string path = zq_test::ProcessTempPath("caps_record_round_trip.bin");
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fwrite(written, 1, sizeof written, file), sizeof written);
    std::fclose(file);

    // Sixteen bytes more than a record, so a file that came out too long shows in the count read;
    // a buffer of the exact size would hide it.
    std::vector<uint8_t> read(kCaps9StoredSize + 16);
    file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    size_t got = std::fread(read.data(), 1, read.size(), file);
    std::fclose(file);
    // Removed before the size is checked, since a fatal failure there would return and leave the
    // file behind.
    std::remove(path.c_str());
    ASSERT_EQ(got, kCaps9StoredSize);

    D3DCAPS9 loaded{};
    ASSERT_TRUE(ReadCaps9(read.data(), got, loaded));
    uint8_t rewritten[kCaps9StoredSize];
    WriteCaps9(loaded, rewritten);
    // Writing the loaded record again must give the same bytes, which shows that no word was lost
    // or changed on the way through the structure.
    EXPECT_EQ(std::memcmp(written, rewritten, kCaps9StoredSize), 0);
    // The members are compared as well: a plain one, one from each nested structure and a float.
    EXPECT_EQ(loaded.MaxTextureBlendStages, original.MaxTextureBlendStages);
    EXPECT_EQ(loaded.VS20Caps.NumTemps, original.VS20Caps.NumTemps);
    EXPECT_EQ(loaded.PS20Caps.NumInstructionSlots, original.PS20Caps.NumInstructionSlots);
    EXPECT_EQ(loaded.MaxVertexW, original.MaxVertexW);
}

TEST(CapsRecord, ShortInputIsRefusedAndLeavesTheRecordAlone) {
    uint8_t bytes[kCaps9StoredSize] = {};
    D3DCAPS9 caps{};
    // A marker: the input is all zeros, so a reader that copied anything before refusing would
    // turn the 7 into 0.
    caps.MaxStreams = 7;
    // One byte short, 303 of 304, is already too little. The next call gives the full size with no
    // data behind it.
    EXPECT_FALSE(ReadCaps9(bytes, kCaps9StoredSize - 1, caps));
    EXPECT_FALSE(ReadCaps9(nullptr, kCaps9StoredSize, caps));
    EXPECT_EQ(caps.MaxStreams, 7u);
}

}  // namespace
}  // namespace d3d9
