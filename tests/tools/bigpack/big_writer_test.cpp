// Archives of every layout written by the packer and read back through the
// reader, with stored and Qpak entries.
#include "tools/bigpack/big_writer.h"

#include <gtest/gtest.h>

#include "engine/bigfile/big.h"
#include "engine/codec/qpak_buffer.h"
#include "tools/bigpack/sample_corpus.h"

namespace {

using Bytes = std::vector<uint8_t>;
using qv::core::Big;
using tools::BigLayout;

// The expected packing in EveryLayoutReadsBack goes by these names: the records and the text
// shrink under Qpak, while the noise, the empty entry and the two-byte one do not. A compressible
// entry added here must be named there too.
std::vector<tools::BigEntrySource> Sources() {
    return {
        {"ui/main.swf", tools::MakeSampleRecords(20000)},
        {"loc/English.txt", tools::MakeSampleText(30000)},
        {"noise.bin", tools::MakeSampleNoise(3000)},
        {"empty", {}},
        {"tiny", {'h', 'i'}},
    };
}

// The entry's content, unpacked when stored as Qpak.
Bytes ReadBack(const Big& big, const std::string& name, bool* packed) {
    uint32_t stored = 0, size = 0;
    const uint8_t* data = nullptr;
    // The hashed table gives both sizes of an entry. The other layouts record just the stored
    // size, so the unpacked one is taken from the data's own Qpak header, where 0 means the data
    // is not Qpak.
    if (big.GetType() == qv::core::BFTYPE_HASH16) {
        int index = 0;
        if (!big.FindFileByName(name.c_str(), nullptr, &size, &stored, &index)) return {};
        data = big.GetEntryData(index, &stored);
    } else {
        data = big.GetEntryDataByName(name.c_str(), &stored);
        size = qv::core::codec::QpakBuffer().GetDecompressedSize(data, stored);
        if (size == 0) size = stored;
    }
    // This return leaves *packed as it was, so callers set it to false beforehand.
    if (data == nullptr) return {};
    *packed = size != stored || qv::core::codec::QpakBuffer().GetDecompressedSize(data, stored) != 0;
    if (!*packed) return Bytes(data, data + stored);
    Bytes out;
    EXPECT_TRUE(tools::QpakUnpack(data, stored, &out));
    return out;
}

TEST(BigWriter, EveryLayoutReadsBack) {
    const BigLayout layouts[] = {BigLayout::kBigF, BigLayout::kBig4, BigLayout::kBig3, BigLayout::k24,
                                 BigLayout::kHash16};
    for (BigLayout layout : layouts) {
        for (int level : {0, 1, 9}) {
            tools::BigWriteOptions options;
            options.layout = layout;
            options.qpakLevel = level;
            // Level 9 also carries the version, which lengthens the header and so moves the data;
            // both header forms are read back this way.
            options.version = level == 9 ? "L231" : "";
            Bytes image;
            std::string error;
            ASSERT_TRUE(tools::WriteBigImage(Sources(), options, &image, &error)) << error;
            Big big;
            ASSERT_TRUE(big.SetFile(image.data(), image.size()));
            EXPECT_EQ(big.GetCount(), Sources().size());
            EXPECT_EQ(big.GetVersion(), level == 9 ? 231 : 0);
            for (const auto& source : Sources()) {
                bool packed = false;
                EXPECT_EQ(ReadBack(big, source.name, &packed), source.data)
                    << source.name << " layout " << static_cast<int>(layout) << " level " << level;
                // Packed only when asked and only when that saves bytes.
                const bool shouldPack = level != 0 && (source.name == "ui/main.swf" || source.name == "loc/English.txt");
                EXPECT_EQ(packed, shouldPack) << source.name;
            }
        }
    }
}

// Left raw, these eight bytes would be taken for a Qpak stream on reading. The writer therefore
// has to pack them even where that makes the entry longer.
TEST(BigWriter, RawDataThatLooksPackedIsAlwaysPacked) {
    const Bytes lookalike = {0x10, 0xFB, 0x00, 0x00, 0x01, 'x', 'y', 'z'};
    Bytes image;
    std::string error;
    ASSERT_TRUE(tools::WriteBigImage({{"odd", lookalike}}, {}, &image, &error));
    Big big;
    ASSERT_TRUE(big.SetFile(image.data(), image.size()));
    bool packed = false;
    EXPECT_EQ(ReadBack(big, "odd", &packed), lookalike);
    EXPECT_TRUE(packed);
}

TEST(BigWriter, RefusesWhatTheLayoutCannotHold) {
    std::string error;
    Bytes image;
    tools::BigWriteOptions options;
    options.version = "231";
    EXPECT_FALSE(tools::WriteBigImage({{"a", {1}}}, options, &image, &error));
    // Clears the bad version, which would otherwise cause the next refusals before any name was
    // looked at.
    options = {};
    EXPECT_FALSE(tools::WriteBigImage({{"", {1}}}, options, &image, &error));
    // The explicit length 3 keeps the zero byte inside the name; without it the string would end
    // at "a" and be valid.
    EXPECT_FALSE(tools::WriteBigImage({{std::string("a\0b", 3), {1}}}, options, &image, &error));

    std::vector<tools::BigEntrySource> many(0x10000);
    // The names must not be empty, or the name check would refuse first. 65536 entries are one
    // more than the 16-bit count of k24 holds.
    for (size_t i = 0; i < many.size(); ++i) many[i].name = "e";
    options.layout = BigLayout::k24;
    EXPECT_FALSE(tools::WriteBigImage(many, options, &image, &error));

    options.layout = BigLayout::kBig3;
    // The size 0x1000000 is one more than three bytes can hold. The entry has to stay raw for
    // this, since so many zeros would pack small enough to fit.
    EXPECT_FALSE(tools::WriteBigImage({{"big", Bytes(0x1000000, 0)}}, options, &image, &error));
    EXPECT_NE(error.find("field width"), std::string::npos);
}

TEST(BigWriter, LayoutNames) {
    // Case does not matter, and an unknown name is reported by the return value.
    BigLayout layout;
    EXPECT_TRUE(tools::ParseBigLayout("viv4", &layout));
    EXPECT_EQ(layout, BigLayout::kHash16);
    EXPECT_TRUE(tools::ParseBigLayout("C0FB", &layout));
    EXPECT_EQ(layout, BigLayout::k24);
    EXPECT_FALSE(tools::ParseBigLayout("BIG5", &layout));
}

}  // namespace
