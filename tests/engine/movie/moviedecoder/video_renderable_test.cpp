// Frame buffer records: the buffer-size rule per format and count, the
// frame size, the use count and the validity mark.
#include <gtest/gtest.h>

#include <new>

#include "engine/movie/moviedecoder/video_renderable.h"
#include "tests/engine/movie/support/movie_test_support.h"
#include "tests/support/needs_assertions.h"

namespace {

using qv::movie::VideoRenderable;

// Checks the size arithmetic through static calls that need no object, then the use count and the
// validity mark on live records. The size cases run from a table, and each one catches assertion
// reports of its own, so a rejected pair of format and buffer count does not colour the next case.
// The other two tests build their own records and share no state with the table.
TEST(VideoRenderableTest, DataBufSizes) {
    struct Case {
        unsigned width, height;
        VideoRenderable::VideoFormat format;
        unsigned numBuffers;
        unsigned expected[3];
        bool reported;
    };
    // An odd-sized picture loses one byte to integer halving: 641 x 481 is 308321, half of that is
    // 154160, and three times that is 462480, where tripling first would give 462481.
    const Case cases[] = {
        {640, 480, VideoRenderable::VIDEOFORMAT_YV12, 1, {460800, 0, 0}, false},
        {640, 480, VideoRenderable::VIDEOFORMAT_YV12, 3, {307200, 76800, 76800}, false},
        {641, 481, VideoRenderable::VIDEOFORMAT_YV12, 1, {462480, 0, 0}, false},  // halved before tripled
        {736, 576, VideoRenderable::VIDEOFORMAT_YV12_BORDER48, 1, {635904, 0, 0}, false},
        {10, 10, VideoRenderable::VIDEOFORMAT_PACKED24, 1, {300, 0, 0}, false},
        {10, 10, VideoRenderable::VIDEOFORMAT_ARGB32, 1, {400, 0, 0}, false},
        {10, 10, VideoRenderable::VIDEOFORMAT_ARGB32, 3, {7, 7, 7}, true},     // writes nothing
        {10, 10, VideoRenderable::VIDEOFORMAT_NONE, 1, {7, 7, 7}, false},      // writes nothing
        {10, 10, VideoRenderable::VIDEOFORMAT_YV12, 2, {7, 7, 7}, true},
    };
    for (const Case& c : cases) {
        movietest::AssertCapture asserts;
        // No successful case expects a 7, so an entry that still holds 7 was left unwritten, while
        // a written 0 shows as a change.
        unsigned sizes[3] = {7, 7, 7};
        VideoRenderable::GetDataBufSizes(c.width, c.height, c.format, c.numBuffers, sizes);
        EXPECT_EQ(sizes[0], c.expected[0]) << c.width << "x" << c.height << " format " << c.format;
        EXPECT_EQ(sizes[1], c.expected[1]);
        EXPECT_EQ(sizes[2], c.expected[2]);
        if (zqtest::kDebugChecksCompiled) {
            EXPECT_EQ(asserts.Count() > 0, c.reported) << "format " << c.format << " buffers " << c.numBuffers;
        }
    }
    EXPECT_EQ(VideoRenderable::GetFrameDataSize(641, 481, VideoRenderable::VIDEOFORMAT_YV12), 462480u);
    EXPECT_EQ(VideoRenderable::GetFrameDataSize(2, 2, VideoRenderable::VIDEOFORMAT_ARGB32), 16u);
    EXPECT_EQ(VideoRenderable::GetFrameDataSize(2, 2, VideoRenderable::VIDEOFORMAT_NONE), 0u);
}

TEST(VideoRenderableTest, UseCountBelowZeroIsReportedAndStays) {
    ZQ_NEEDS_ASSERTIONS();
    movietest::AssertCapture asserts;
    VideoRenderable r;
    r.IncrementUseCount();
    r.DecrementUseCount();
    EXPECT_EQ(asserts.Count(), 0u);
    // The first pair balances at 0 in silence; this extra decrement takes the count to -1, and it
    // is not clamped back to 0.
    r.DecrementUseCount();
    EXPECT_EQ(r.GetUseCount(), -1);
    EXPECT_TRUE(asserts.Has("VideoRenderable::DecrementUseCount: mUseCount is now negative.\n"));
}

TEST(VideoRenderableTest, ValidityEndsWithTheObject) {
    // Storage owned by the test lets the destructor run by an explicit call, with no release of
    // the memory afterwards.
    alignas(VideoRenderable) unsigned char memory[sizeof(VideoRenderable)];
    auto* r = new (memory) VideoRenderable();
    EXPECT_TRUE(r->CheckValidity());
    EXPECT_EQ(r->GetFormat(), VideoRenderable::VIDEOFORMAT_NONE);
    r->~VideoRenderable();
    EXPECT_FALSE(r->CheckValidity());  // reads the cleared mark the destructor left
}

}  // namespace
