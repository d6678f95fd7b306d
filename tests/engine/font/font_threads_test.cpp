// An update thread and a render thread: commands queued on one run on the
// other in order, and every node and glyph image goes back to the allocator.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/thread/thread.h"
#include "tests/engine/font/font_test_support.h"

namespace {

namespace font = qv::graphics::font;
using font::RasterizationCommand;

using FontThreads = fonttest::FontLibraryTest;

TEST_F(FontThreads, CommandsQueuedOnTheUpdateThreadRunOnTheRenderThread) {
    constexpr int kCommands = 300;
    fonttest::MemoryTexture texture(64, 64);
    std::atomic<Vy::Thread::ThreadId> renderId{0};
    std::atomic<bool> go{false}, added{false};
    std::thread render([&] {
        renderId = Vy::Thread::GetThreadId();
        while (!go.load()) std::this_thread::yield();  // the ids are set before the render thread uses them
        while (!added.load()) RasterizationCommand::ProcessCommands();
        RasterizationCommand::ProcessCommands();  // whatever came last
    });
    while (renderId.load() == 0) std::this_thread::yield();
    font::SetRenderThread(renderId.load());
    go = true;
    for (int i = 0; i < kCommands; ++i) {
        font::GlyphImage* g = font::GlyphImage::Create(1, 1, qv::graphics::imageoperate::Image::FORMAT_A8);
        g->mImage->GetPixelBuffer()[0] = uint8_t(i);
        RasterizationCommand::AddCommand(RasterizationCommand::COMMAND_BLIT, g, &texture, i % 64, 0);
    }
    added = true;
    render.join();
    font::SetRenderThread(Vy::Thread::GetThreadId());
    EXPECT_EQ(texture.blits, kCommands);
    EXPECT_EQ(texture.At(299 % 64, 0), uint8_t(299)) << "the last blit to a column wins: order kept";
    EXPECT_EQ(texture.At(0, 0), uint8_t(256));
    EXPECT_EQ(allocator.live, 0);
}

}  // namespace
