// Reading archive entries through a source: whole, in 1000-byte pieces, in
// place, with restarts, refused seeks and damaged or disagreeing entries.
#include "engine/bigfile/big_entry_reader.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/bigfile/big.h"
#include "tests/engine/codec/qpak_test_support.h"
#include "tests/support/needs_assertions.h"
#include "tools/bigpack/big_writer.h"
#include "tools/bigpack/sample_corpus.h"

namespace {

using Bytes = std::vector<uint8_t>;
using qv::core::Big;
using qv::core::BigEntryReader;
using qv::core::MemoryBigSource;

Bytes TextThenNoise() {
    Bytes b = tools::MakeSampleText(50000, 31);
    const Bytes noise = tools::MakeSampleNoise(6000, 32);
    b.insert(b.end(), noise.begin(), noise.end());
    return b;
}

// A compressible head, then noise: the stream grows after the head.
Bytes ZerosThenNoise() {
    Bytes b(1000, 0);
    const Bytes noise = tools::MakeSampleNoise(20000, 33);
    b.insert(b.end(), noise.begin(), noise.end());
    return b;
}

std::vector<tools::BigEntrySource> Sources() {
    return {{"small.txt", tools::MakeSampleText(1200, 30)},
            {"large.bin", tools::MakeSampleRecords(90000)},
            {"tail.bin", TextThenNoise()},
            {"stored.bin", tools::MakeSampleNoise(5000)},
            {"head.bin", ZerosThenNoise()}};
}

struct Archive {
    Bytes image;
    Big big;
};

void Build(tools::BigLayout layout, Archive* a) {
    tools::BigWriteOptions options;
    options.layout = layout;
    options.qpakLevel = 9;
    std::string error;
    ASSERT_TRUE(tools::WriteBigImage(Sources(), options, &a->image, &error)) << error;
    ASSERT_TRUE(a->big.SetFile(a->image.data(), a->image.size()));
}

// Opens `name` the way the archive device does for the archive's layout.
bool Open(BigEntryReader& reader, const Archive& a, qv::core::IBigSource* source, const char* name,
          unsigned flags = 0) {
    uint32_t offset = 0, size = 0, stored = 0;
    if (a.big.GetType() == qv::core::BFTYPE_HASH16) {
        if (!a.big.FindFileByName(name, &offset, &size, &stored)) return false;
        return reader.OpenSized(source, offset, stored, size, flags);
    }
    if (a.big.LocateEntry(name, 0, &offset, &stored) == nullptr) return false;
    return reader.OpenProbed(source, offset, stored, flags);
}

Bytes ReadInPieces(BigEntryReader& reader, uint32_t piece) {
    Bytes out;
    Bytes room(piece);
    for (;;) {
        const int64_t n = reader.Read(room.data(), piece);
        if (n <= 0) {
            EXPECT_EQ(n, 0);
            return out;
        }
        out.insert(out.end(), room.begin(), room.begin() + n);
    }
}

TEST(BigEntryReader, WholeAndPiecewiseReadsDeliverTheSameBytes) {
    for (auto layout : {tools::BigLayout::kBigF, tools::BigLayout::k24, tools::BigLayout::kHash16}) {
        Archive a;
        Build(layout, &a);
        MemoryBigSource source(a.image.data(), a.image.size());
        for (const auto& entry : Sources()) {
            tools::HeapAllocator allocator;
            {
                BigEntryReader reader(&allocator);
                ASSERT_TRUE(Open(reader, a, &source, entry.name.c_str())) << entry.name;
                EXPECT_EQ(reader.GetSize(), entry.data.size());
                EXPECT_EQ(reader.IsCompressed(), entry.name != "stored.bin");
                Bytes whole(entry.data.size());
                EXPECT_EQ(reader.Read(whole.data(), static_cast<uint32_t>(whole.size())),
                          static_cast<int64_t>(whole.size()));
                EXPECT_TRUE(whole == entry.data) << entry.name;
                EXPECT_EQ(reader.Read(whole.data(), 10), 0);

                EXPECT_EQ(reader.Seek(0), 0);
                EXPECT_TRUE(ReadInPieces(reader, 1000) == entry.data) << entry.name;
            }
            EXPECT_EQ(allocator.LiveBlocks(), 0);
        }
    }
}

TEST(BigEntryReader, CompressedEntriesSeekOnlyToTheStartOrWhereTheyAre) {
    Archive a;
    Build(tools::BigLayout::kBigF, &a);
    MemoryBigSource source(a.image.data(), a.image.size());
    tools::HeapAllocator allocator;
    BigEntryReader reader(&allocator);
    ASSERT_TRUE(Open(reader, a, &source, "large.bin"));
    const Bytes expected = Sources()[1].data;
    Bytes piece(1000);
    ASSERT_EQ(reader.Read(piece.data(), 1000), 1000);
    EXPECT_EQ(reader.Seek(1000), 1000);   // where it is: nothing to do
    {
        qpaktest::AssertCounter asserts;
        EXPECT_EQ(reader.Seek(500), -1);
        EXPECT_EQ(reader.Seek(2000), -1);
        if (zqtest::kDebugChecksCompiled) {
            EXPECT_EQ(asserts.Count(), 2);
        }
    }
    ASSERT_EQ(reader.Read(piece.data(), 1000), 1000);
    EXPECT_TRUE(std::equal(piece.begin(), piece.end(), expected.begin() + 1000));
    EXPECT_EQ(reader.Seek(0), 0);   // restarts from the first byte
    ASSERT_EQ(reader.Read(piece.data(), 1000), 1000);
    EXPECT_TRUE(std::equal(piece.begin(), piece.end(), expected.begin()));

    // Stored entries seek anywhere.
    ASSERT_TRUE(Open(reader, a, &source, "stored.bin"));
    EXPECT_EQ(reader.Seek(4990), 4990);
    EXPECT_EQ(reader.Read(piece.data(), 1000), 10);
}

TEST(BigEntryReader, InPlaceDecodingUsesTheCallersBufferOnly) {
    Archive a;
    Build(tools::BigLayout::kBigF, &a);
    MemoryBigSource source(a.image.data(), a.image.size());
    struct Case {
        const char* name;
        uint32_t extra;       // room beyond the decompressed size
        bool inPlace;         // decoded without any working memory
    };
    const Case cases[] = {
        {"small.txt", 20, true},
        {"small.txt", 19, false},      // too little room: streamed instead
        {"large.bin", 20, false},      // the fixed slack cannot cover a large entry's growth
        {"large.bin", 90000 / 112 + 6, true},
        {"tail.bin", 20, false},       // a noise tail would overtake the reads
        {"tail.bin", 56000 / 112 + 6, true},
        {"head.bin", 21000 / 112 + 6, true},
        {"head.bin", 21000 / 112 + 5, false},
    };
    for (const Case& c : cases) {
        qpaktest::RecordingAllocator allocator;
        BigEntryReader reader(&allocator);
        ASSERT_TRUE(Open(reader, a, &source, c.name, BigEntryReader::kDecompressInPlace));
        const uint32_t length = static_cast<uint32_t>(reader.GetSize());
        Bytes buffer(length + c.extra);
        EXPECT_EQ(reader.Read(buffer.data(), static_cast<uint32_t>(buffer.size())), length) << c.name;
        buffer.resize(length);
        Bytes expected;
        for (const auto& source : Sources())
            if (source.name == c.name) expected = source.data;
        EXPECT_TRUE(buffer == expected) << c.name << " +" << c.extra;
        EXPECT_EQ(allocator.largest == 0, c.inPlace) << c.name << " +" << c.extra;
        EXPECT_EQ(reader.Read(buffer.data(), static_cast<uint32_t>(buffer.size())), 0);
    }
}

TEST(BigEntryReader, ShortSourcesAndDisagreeingTablesFailTheRead) {
    Archive a;
    Build(tools::BigLayout::kHash16, &a);
    uint32_t offset, size, stored;
    ASSERT_TRUE(a.big.FindFileByName("large.bin", &offset, &size, &stored));

    // The source ends inside the compressed bytes.
    const Bytes cut(a.image.begin(), a.image.begin() + offset + stored / 2);
    MemoryBigSource shortSource(cut.data(), cut.size());
    tools::HeapAllocator allocator;
    BigEntryReader reader(&allocator);
    ASSERT_TRUE(reader.OpenSized(&shortSource, offset, stored, size, 0));
    Bytes out(size);
    EXPECT_EQ(reader.Read(out.data(), size), -1);
    ASSERT_TRUE(reader.OpenSized(&shortSource, offset, stored, size, BigEntryReader::kDecompressInPlace));
    out.resize(size + size / 112 + 11);
    EXPECT_EQ(reader.Read(out.data(), static_cast<uint32_t>(out.size())), -1);

    // The table claims another size than the stream's header.
    MemoryBigSource source(a.image.data(), a.image.size());
    for (unsigned flags : {0u, BigEntryReader::kDecompressInPlace}) {
        ASSERT_TRUE(reader.OpenSized(&source, offset, stored, size - 1, flags));
        Bytes sentinel(size + 2000, 0xAA);
        EXPECT_EQ(reader.Read(sentinel.data(), static_cast<uint32_t>(sentinel.size())), -1);
        EXPECT_EQ(sentinel[0], 0xAA);   // nothing was decoded
    }

    // A damaged stream.
    Bytes damaged = a.image;
    damaged[offset + 8] ^= 0xFF;
    damaged[offset + 9] ^= 0x5A;
    MemoryBigSource damagedSource(damaged.data(), damaged.size());
    ASSERT_TRUE(reader.OpenSized(&damagedSource, offset, stored, size, 0));
    out.assign(size, 0);
    const int64_t n = reader.Read(out.data(), size);
    EXPECT_TRUE(n == -1 || out != Sources()[1].data);

    // A probe that cannot be read.
    const Bytes tiny(a.image.begin(), a.image.begin() + offset + 3);
    MemoryBigSource tinySource(tiny.data(), tiny.size());
    EXPECT_FALSE(reader.OpenProbed(&tinySource, offset, stored, 0));
    reader.Close();
    EXPECT_EQ(allocator.LiveBlocks(), 0);
}

}  // namespace
