// The four renderable pools: order of the filled pool, indexed access to
// the sent-to-decoder pool, empty pools, and concurrent moves between pools
// keeping every renderable in exactly one of them.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "engine/movie/moviedecoder/video_renderable_manager.h"
#include "tests/engine/movie/support/movie_test_support.h"

namespace {

using qv::movie::VideoRenderable;
using qv::movie::VideoRenderableManager;

// The pools hold pointers to renderables that belong to the fixture or to a test. The manager is
// declared last and so is destroyed before the array and the allocator it uses.
class ManagerTest : public ::testing::Test {
  protected:
    ManagerTest() : manager(&alloc) {
        // Index and frame number agree, so r[3] is frame 3 throughout the tests.
        for (int i = 0; i < 6; ++i) r[i].SetFrameNumber(i);
    }
    // Empties the pools so that the manager is destroyed holding no renderables. Each loop ends on
    // the null that an empty pool returns; for the indexed pool, removing index 0 repeatedly works
    // because the rest move down.
    ~ManagerTest() override {
        while (manager.RemoveEmptyRenderable() != nullptr) {}
        while (manager.RemoveFilledRenderable() != nullptr) {}
        while (manager.RemoveSentToDecoderRenderable(0) != nullptr) {}
        while (manager.RemoveSentToRendererRenderable() != nullptr) {}
    }
    // Looks at the pool without removing anything. Count and access are separate calls, so this is
    // meant for tests where no other thread changes the pool.
    std::vector<int> FilledFrames() {
        std::vector<int> out;
        for (unsigned i = 0; i < manager.GetNumberFilledRenderables(); ++i)
            out.push_back(manager.RetrieveFilledRenderable(i)->GetFrameNumber());
        return out;
    }

    movietest::TestAllocator alloc;
    movietest::AssertCapture asserts;
    VideoRenderable r[6];
    VideoRenderableManager manager;
};

TEST_F(ManagerTest, EmptyPoolsGiveNullQuietly) {
    EXPECT_EQ(manager.RemoveEmptyRenderable(), nullptr);
    EXPECT_EQ(manager.RemoveFilledRenderable(), nullptr);
    EXPECT_EQ(manager.RemoveSentToRendererRenderable(), nullptr);
    EXPECT_EQ(manager.RemoveSentToDecoderRenderable(0), nullptr);
    EXPECT_EQ(manager.RetrieveLastSentToDecoderRenderable(), nullptr);
    EXPECT_EQ(asserts.Count(), 0u);
    // The four lists are allocated by the manager itself and exist even while they hold nothing.
    EXPECT_EQ(alloc.LiveNamed("Empty List") + alloc.LiveNamed("Filled List") + alloc.LiveNamed("Sent To Renderer List") +
                  alloc.LiveNamed("Sent To Decoder List"),
              4u);
}

TEST_F(ManagerTest, FilledPoolStaysInFrameOrderNewestEqualLast) {
    VideoRenderable second4;
    second4.SetFrameNumber(4);
    // Inserted as 5, 3, 4, 4 and read back as 3, 4, 4, 5. The second frame 4 goes behind the
    // first, so equal numbers keep their order of arrival.
    manager.AddFilledRenderableSorted(&r[5]);
    manager.AddFilledRenderableSorted(&r[3]);
    manager.AddFilledRenderableSorted(&r[4]);
    manager.AddFilledRenderableSorted(&second4);
    EXPECT_EQ(FilledFrames(), (std::vector<int>{3, 4, 4, 5}));
    EXPECT_EQ(manager.RetrieveFilledRenderable(1), &r[4]);
    EXPECT_EQ(manager.RetrieveFilledRenderable(2), &second4);
    EXPECT_EQ(manager.RetrieveFilledRenderable(4), nullptr);
    EXPECT_EQ(manager.RemoveFilledRenderable(), &r[3]);
    // Frame 0 lands behind frame 5, so the filled pool is in frame order only as long as the
    // sorted insertion is used.
    manager.AddFilledRenderable(&r[0]);  // appended, not sorted
    EXPECT_EQ(FilledFrames(), (std::vector<int>{4, 4, 5, 0}));
}

TEST_F(ManagerTest, SentToDecoderIndexes) {
    for (int i = 0; i < 4; ++i) manager.AddSentToDecoderRenderable(&r[i]);
    EXPECT_EQ(manager.RetrieveSentToDecoderRenderable(0), &r[0]);
    EXPECT_EQ(manager.RetrieveSentToDecoderRenderable(3), &r[3]);
    EXPECT_EQ(manager.RetrieveSentToDecoderRenderable(4), nullptr);  // equal to the length
    EXPECT_EQ(manager.RetrieveSentToDecoderRenderable(9), nullptr);
    EXPECT_EQ(manager.RetrieveLastSentToDecoderRenderable(), &r[3]);
    // Removal closes the gap: r[3] moves from index 3 to 2 while r[1] stays at 1. The length drops
    // to 3, which puts index 4 past the end in the next call.
    EXPECT_EQ(manager.RemoveSentToDecoderRenderable(2), &r[2]);
    EXPECT_EQ(manager.RemoveSentToDecoderRenderable(4), nullptr);
    EXPECT_EQ(manager.GetNumberSentToDecoderRenderables(), 3u);
    EXPECT_EQ(manager.RetrieveSentToDecoderRenderable(1), &r[1]);
    EXPECT_EQ(manager.RetrieveSentToDecoderRenderable(2), &r[3]);
    EXPECT_EQ(asserts.Count(), 0u);
}

TEST_F(ManagerTest, ConcurrentMovesKeepEveryRenderableOnce) {
    for (VideoRenderable& v : r) manager.AddEmptyRenderable(&v);
    std::atomic<bool> stop{false};
    // One thread fills, the other empties again, as the decode and game threads do.
    std::thread filler([&] {
        for (int i = 0; i < 3000; ++i) {
            // Between the two calls the renderable is in no pool, just in this thread's hands. The
            // 3000 rounds are attempts, and one that finds the empty pool bare does nothing.
            if (VideoRenderable* v = manager.RemoveEmptyRenderable()) manager.AddFilledRenderableSorted(v);
        }
        stop = true;
    });
    while (!stop.load()) {
        if (VideoRenderable* v = manager.RemoveFilledRenderable()) {
            manager.AddSentToRendererRenderable(v);
            // No other thread touches the sent-to-renderer pool, so this removal returns the
            // renderable added just before and never null.
            manager.AddEmptyRenderable(manager.RemoveSentToRendererRenderable());
        }
    }
    filler.join();
    // The sum is taken after the join, when neither thread holds a renderable between pools. A
    // lost one would give less than 6, a duplicated one more.
    EXPECT_EQ(manager.GetNumberEmptyRenderables() + manager.GetNumberFilledRenderables() +
                  manager.GetNumberSentToRendererRenderables() + manager.GetNumberSentToDecoderRenderables(),
              6u);
}

}  // namespace
