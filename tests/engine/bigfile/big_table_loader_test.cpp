// Loading a table of contents through a source: whole tables only.
#include "engine/bigfile/big_table_loader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/bigfile/big.h"
#include "tools/bigpack/big_writer.h"
#include "tools/bigpack/heap_allocator.h"

namespace {

using Bytes = std::vector<uint8_t>;
using qv::core::BigTableOfContents;
using qv::core::MemoryBigSource;

Bytes Archive(tools::BigLayout layout, int entries) {
    std::vector<tools::BigEntrySource> sources;
    for (int i = 0; i < entries; ++i) sources.push_back({"entry" + std::to_string(i), Bytes(100 + i, 'x')});
    Bytes image;
    std::string error;
    tools::BigWriteOptions options;
    options.layout = layout;
    EXPECT_TRUE(tools::WriteBigImage(sources, options, &image, &error)) << error;
    return image;
}

TEST(BigTableLoader, LoadsExactlyTheTable) {
    for (auto layout : {tools::BigLayout::kBigF, tools::BigLayout::k24, tools::BigLayout::kHash16}) {
        const Bytes image = Archive(layout, 5);
        MemoryBigSource source(image.data(), image.size());
        tools::HeapAllocator allocator;
        BigTableOfContents table(&allocator);
        ASSERT_TRUE(table.Load(source, "test"));
        EXPECT_EQ(table.GetSize(), qv::core::Big::GetHeaderSize(image.data(), image.size()));
        EXPECT_TRUE(std::equal(table.GetBytes(), table.GetBytes() + table.GetSize(), image.begin()));
        qv::core::Big big;
        EXPECT_TRUE(big.SetFile(image.data(), image.size(), table.GetBytes(), table.GetSize()));
        EXPECT_EQ(big.GetCount(), 5u);
        table.Release();
        EXPECT_EQ(allocator.LiveBlocks(), 0);
    }
}

TEST(BigTableLoader, SmallShort24TableInsideTheProbe) {
    const Bytes image = Archive(tools::BigLayout::k24, 0);   // a 6-byte table, then nothing
    Bytes padded = image;
    padded.resize(16, 0);
    MemoryBigSource source(padded.data(), padded.size());
    tools::HeapAllocator allocator;
    BigTableOfContents table(&allocator);
    ASSERT_TRUE(table.Load(source, "small"));
    EXPECT_EQ(table.GetSize(), 6u);
}

TEST(BigTableLoader, RefusesWhatIsNotAWholeTable) {
    const Bytes image = Archive(tools::BigLayout::kBigF, 5);
    const uint32_t headerSize = qv::core::Big::GetHeaderSize(image.data(), image.size());
    struct Case {
        const char* what;
        Bytes bytes;
    };
    const Case cases[] = {
        {"shorter than the probe", Bytes(image.begin(), image.begin() + 15)},
        {"smaller than the table it announces", Bytes(image.begin(), image.begin() + headerSize - 1)},
        {"not an archive", Bytes(64, 'z')},
    };
    for (const Case& c : cases) {
        MemoryBigSource source(c.bytes.data(), c.bytes.size());
        tools::HeapAllocator allocator;
        BigTableOfContents table(&allocator);
        EXPECT_FALSE(table.Load(source, "bad")) << c.what;
        EXPECT_EQ(table.GetBytes(), nullptr);
        EXPECT_EQ(allocator.LiveBlocks(), 0) << c.what;
    }
}

// A source that claims the whole archive but delivers only its first bytes,
// as a file cut short under a reader would.
class ShortReadSource : public qv::core::IBigSource {
  public:
    ShortReadSource(const Bytes& bytes, size_t delivers) : mBytes(bytes), mDelivers(delivers) {}
    int64_t ReadAt(uint64_t offset, void* buffer, uint32_t size) override {
        if (offset >= mDelivers) return 0;
        const size_t n = std::min<size_t>(size, mDelivers - offset);
        std::memcpy(buffer, mBytes.data() + offset, n);
        return static_cast<int64_t>(n);
    }
    uint64_t GetSize() override { return mBytes.size(); }

  private:
    const Bytes& mBytes;
    size_t mDelivers;
};

TEST(BigTableLoader, ShortReadOfTheTableGivesNoTable) {
    const Bytes image = Archive(tools::BigLayout::kBigF, 5);
    ShortReadSource source(image, 20);
    tools::HeapAllocator allocator;
    BigTableOfContents table(&allocator);
    EXPECT_FALSE(table.Load(source, "short"));
    EXPECT_EQ(allocator.LiveBlocks(), 0);
}

}  // namespace
