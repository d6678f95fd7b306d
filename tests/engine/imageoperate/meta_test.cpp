// Metadata containers, builders and image lists.
#include "engine/imageoperate/meta.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/engine/imageoperate/test_allocator.h"
#include "tests/support/dispatch_capture.h"
#include "tests/support/needs_assertions.h"

namespace {

using namespace qv::graphics::imageoperate;

// Exercises metadata whose elements sit in memory the list did not choose: builder blocks, a
// clone's block and plain stack objects. Names follows mNext from the first element, so comparing
// its result checks the order of the list as well as its content. The builder tests run inside a
// ManagerScope and measure live blocks against a base taken before the first allocation, which
// shows when a block is handed back. The last test turns to ImageList and fills it past its
// capacity, both as a plain object and placed in a caller's buffer.
std::vector<std::string> Names(const Meta& meta) {
    std::vector<std::string> names;
    for (const Meta::Element* e = meta.GetFirstElement(); e != nullptr; e = e->mNext) names.push_back(e->mName);
    return names;
}

TEST(ImageMeta, BuilderLinksItsBlockInFront) {
    zqtest::ManagerScope scope;
    const int base = scope.allocator.live;
    {
        Meta meta;
        MetaBuilder first(&meta, MetaRecord::TextSize(3));
        MetaRecord::SetText(first.GetNextElementHeader(MetaRecord::TextSize(3)), Meta::METANAME_NAME, "abc");
        first.Finish();

        // The capacity is the sum of the two records drawn below, so the size left ends at exactly
        // 0.
        MetaBuilder builder(&meta, MetaRecord::kOffsetSize + MetaRecord::kInt32Size);
        MetaRecord::SetOffset(builder.GetNextElementHeader(MetaRecord::kOffsetSize), 3, -4);
        MetaRecord::SetFloat(builder.GetNextElementHeader(MetaRecord::kInt32Size), Meta::METANAME_DPI, 72.0f);
        EXPECT_EQ(builder.GetSizeLeft(), 0u);
        builder.Finish();
        // The second builder's block goes in front of the older one, but its own elements keep the
        // order in which they were drawn.
        EXPECT_EQ(Names(meta), (std::vector<std::string>{"imageoffset", "dpi", "name"}));
        int32_t x = 0, y = 0;
        ASSERT_TRUE(MetaRecord::GetOffset(&meta, &x, &y));
        EXPECT_EQ(x, 3);
        EXPECT_EQ(y, -4);
        EXPECT_STREQ(MetaRecord::GetText(&meta, Meta::METANAME_NAME), "abc");
        // One block for each of the two builders; the clone below adds one more, giving base + 3.
        EXPECT_EQ(scope.allocator.live, base + 2);

        Meta* clone = meta.Clone();
        ASSERT_NE(clone, nullptr);
        EXPECT_EQ(Names(*clone), Names(meta));
        float dpi = 0;
        EXPECT_TRUE(MetaRecord::GetFloat(clone, Meta::METANAME_DPI, &dpi));
        EXPECT_EQ(dpi, 72.0f);
        clone->RemoveAll();  // frees nothing: its copies do not carry MUSTFREE
        EXPECT_EQ(scope.allocator.live, base + 3);
        // The clone sits in a block from the allocator, so it is destroyed by hand and the block
        // is returned separately. The count drops to base + 2, and the end of the scope accounts
        // for the last two.
        clone->~Meta();
        scope.allocator.Free(clone);
    }
    EXPECT_EQ(scope.allocator.live, base);  // exactly the two builder blocks were freed
}

TEST(ImageMeta, EmptyBuilderAndOverdraw) {
    zqtest::ManagerScope scope;
    zqtest::DispatchCapture capture;
    const int base = scope.allocator.live;
    Meta meta;
    {
        MetaBuilder empty(&meta, MetaRecord::kInt32Size);
        empty.Finish();
    }
    EXPECT_EQ(scope.allocator.live, base);
    EXPECT_EQ(meta.GetFirstElement(), nullptr);
    MetaBuilder small(&meta, MetaRecord::kInt32Size);
    // A text record for 64 characters does not fit in a builder sized for one int32, so the
    // request yields null.
    EXPECT_EQ(small.GetNextElementHeader(MetaRecord::TextSize(64)), nullptr);
    EXPECT_EQ(capture.ReportedMessage("Requesting more memory than the MetaBuilder has available"), zqtest::kDebugChecksCompiled);
    small.Finish();
}

TEST(ImageMeta, NewestOfANameWins) {
    Meta meta;
    int32_t one = 1, two = 2;
    Meta::Element a(Meta::METANAME_COMPRESSION, Meta::TYPE_INT32, kMetaHeaderSize + 4, &one);
    Meta::Element b(Meta::METANAME_COMPRESSION, Meta::TYPE_INT32, kMetaHeaderSize + 4, &two);
    // Both elements live on the stack, so they must not carry MUSTFREE when the list removes them.
    a.mFlags = b.mFlags = 0;
    meta.SetMetaElement(&a);
    meta.SetMetaElement(&b);
    int32_t value = 0;
    ASSERT_TRUE(MetaRecord::GetInt32(&meta, Meta::METANAME_COMPRESSION, &value));
    EXPECT_EQ(value, 2);
    EXPECT_TRUE(meta.RemoveMetaElement(Meta::METANAME_COMPRESSION));
    ASSERT_TRUE(MetaRecord::GetInt32(&meta, Meta::METANAME_COMPRESSION, &value));
    EXPECT_EQ(value, 1);
    EXPECT_TRUE(meta.RemoveMetaElement(Meta::METANAME_COMPRESSION));
    EXPECT_FALSE(meta.RemoveMetaElement(Meta::METANAME_COMPRESSION));
}

TEST(ImageList, HoldsCopiesUpToItsCapacity) {
    ImageList list;
    Image image;
    image.SetImageDescriptor(Image::Descriptor(2, 2, Image::FORMAT_L8));
    for (int i = 0; i < 8; ++i) EXPECT_EQ(list.AddImage(image), 0);
    EXPECT_EQ(list.AddImage(image), -1);
    EXPECT_EQ(list.GetNumImages(), 8u);
    int count = 0;
    for (const Image* it = list.Begin(); it != list.End(); ++it) count += it->GetWidth() == 2;
    EXPECT_EQ(count, 8);

    const qv::ResourceDescriptor d = ImageList::GetResourceDescriptor(2);
    // Whole uint64_t words keep the buffer aligned to 8 bytes, and the extra word covers a size
    // that 8 does not divide: 20 bytes give 3 words.
    std::vector<uint64_t> memory(d.GetSize() / 8 + 1);
    ImageList* small = ImageList::Initialize(qv::Resource(memory.data()), 2);
    EXPECT_EQ(small->AddImage(image), 0);
    EXPECT_EQ(small->AddImage(image), 0);
    EXPECT_EQ(small->AddImage(image), -1);
}

}  // namespace
