// The font library's globals: the allocator rule, the life cycle and thread
// identities, the engine memory hooks, glyph images and the rasterization
// command queue.
#include <gtest/gtest.h>

#include "engine/thread/thread.h"
#include "tests/engine/font/font_test_support.h"
#include "tests/support/dispatch_capture.h"
#include "tests/support/needs_assertions.h"

namespace {

namespace font = qv::graphics::font;
using fonttest::CountingAllocator;
using fonttest::FontLibraryTest;
using fonttest::MemoryTexture;
using font::RasterizationCommand;

// Exercises the state that all font code shares: the current allocator, the render and update
// thread identities, and the queue of rasterization commands. The first tests install and remove
// an allocator by hand, while the later ones get theirs from FontLibraryTest and judge ownership
// by its count of live blocks. Commands run at once when this thread both renders and updates and
// deferring is off; otherwise they wait for ProcessCommands, or are dropped by FreeCommands. This
// string must match the text of the allocator assertion, because reports are looked up by
// expression.
const char kReplaceExpr[] = "(sAllocatorInterface == 0) || (sAllocatorInterface == alloc) || (alloc == 0)";

TEST(FontAllocator, OnlyReplacingOneAllocatorByAnotherIsReported) {
    ZQ_NEEDS_ASSERTIONS();
    CountingAllocator a, b;
    struct Case {
        std::vector<CountingAllocator*> sequence;
        bool reported;
        CountingAllocator* final;
    } cases[] = {
        {{&a, &a}, false, &a},
        {{&a, &b}, true, &b},  // reported, and b is used all the same
        {{&a, nullptr, &b}, false, &b},
    };
    for (const Case& c : cases) {
        // Clearing first lets each case start with no allocator, so its first SetAllocator is
        // allowed whatever the case before left behind. It happens before the capture and cannot
        // add to its reports.
        font::SetAllocator(nullptr);
        zqtest::DispatchCapture capture;
        for (CountingAllocator* alloc : c.sequence) font::SetAllocator(alloc);
        EXPECT_EQ(capture.Reported(kReplaceExpr), c.reported);
        EXPECT_EQ(font::GetAllocator(), c.final);
    }
    // The allocators are locals, so the global pointer must be cleared before they go out of
    // scope.
    font::SetAllocator(nullptr);
}

TEST(FontAllocator, MemoryComesTaggedFromTheFontAllocator) {
    CountingAllocator alloc;
    font::SetAllocator(nullptr);
    font::SetAllocator(&alloc);
    void* named = font::AllocateFontMem(10, 16, "mine");
    // With a null name the block is tagged with the allocating function's own name.
    void* unnamed = font::AllocateFontMem(10, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(named) % 16, 0u);
    EXPECT_EQ(alloc.tags[named], "mine");
    EXPECT_EQ(alloc.tags[unnamed], "qv::graphics::font::AllocateFontMem");
    font::FreeFontMem(named);
    font::FreeFontMem(unnamed);
    EXPECT_EQ(alloc.live, 0);

    // failAt holds the number of the request to refuse; requests + 1 picks the very next one.
    alloc.failAt = alloc.requests + 1;
    EXPECT_EQ(font::AllocateFontMem(10, "refused"), nullptr);
    font::SetAllocator(nullptr);

    zqtest::DispatchCapture capture;
    EXPECT_EQ(font::AllocateFontMem(10, "none"), nullptr);
    // The null result holds in every build, but the message is expected only where debug checks
    // are compiled in.
    EXPECT_EQ(capture.ReportedMessage("No font library allocator set."), zqtest::kDebugChecksCompiled);
}

TEST(FontLifeCycle, InitOnceShutdownOnlyWhenInitialised) {
    CountingAllocator alloc;
    font::SetAllocator(nullptr);
    font::SetAllocator(&alloc);
    font::Shutdown();  // never initialised: nothing happens
    EXPECT_FALSE(font::IsInitted());
    {
        zqtest::DispatchCapture capture;
        // Asking for a thread before Init trips the check. The inner scope ends the capture before
        // the library is initialised.
        font::GetRenderThread();
        EXPECT_EQ(capture.Reported("IsInitted()"), zqtest::kDebugChecksCompiled);
    }
    font::Init();
    // Init records the calling thread as both render and update thread.
    EXPECT_EQ(font::GetRenderThread(), Vy::Thread::GetThreadId());
    EXPECT_EQ(font::GetUpdateThread(), Vy::Thread::GetThreadId());
    // An id unlike the caller's: had the second Init done its work again, it would have
    // overwritten 4242.
    font::SetUpdateThread(4242);
    font::Init();  // a second Init changes nothing
    EXPECT_EQ(font::GetUpdateThread(), 4242u);
    // One Shutdown is enough after two Init calls, so initialisation is a flag and not a count.
    font::Shutdown();
    EXPECT_FALSE(font::IsInitted());
    font::Init();  // Init after Shutdown takes the caller again
    EXPECT_EQ(font::GetUpdateThread(), Vy::Thread::GetThreadId());
    font::Shutdown();
    font::SetAllocator(nullptr);
}

using FontFusionHooks = FontLibraryTest;

TEST_F(FontFusionHooks, BlocksCarryTheirLeaderAndReallocKeepsTheirBytes) {
    auto* block = static_cast<uint8_t*>(font::FontFusion_Alloc(8));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % font::kFontFusionAlignment, 0u) << "aligned for the engine";
    // The leader lies directly before the address handed out and is read here as 32-bit words: the
    // marker, the size asked for (8, without the leader) and the alignment.
    const uint32_t* leader = reinterpret_cast<const uint32_t*>(block - font::kFontFusionLeaderSize);
    EXPECT_EQ(leader[0], font::kFontFusionMarker);
    EXPECT_EQ(leader[1], 8u);
    EXPECT_EQ(leader[2], font::kFontFusionAlignment);
    for (int i = 0; i < 8; ++i) block[i] = uint8_t(i + 1);

    // Growing from 8 to 32 keeps the first 8 bytes; shrinking to 3 afterwards keeps 1, 2, 3. The
    // pointer passed in must not be used again, and one live block at the end shows that each step
    // let go of the old one.
    auto* grown = static_cast<uint8_t*>(font::FontFusion_Realloc(block, 32));
    for (int i = 0; i < 8; ++i) EXPECT_EQ(grown[i], i + 1);
    auto* shrunk = static_cast<uint8_t*>(font::FontFusion_Realloc(grown, 3));
    EXPECT_EQ(shrunk[0], 1);
    EXPECT_EQ(shrunk[2], 3);
    EXPECT_EQ(allocator.live, 1);

    EXPECT_EQ(font::FontFusion_Realloc(shrunk, 0), nullptr);  // frees
    EXPECT_EQ(allocator.live, 0);
    void* fresh = font::FontFusion_Realloc(nullptr, 5);  // only allocates
    // The allocator knows the block by its real start, so the leader size is subtracted before
    // looking up the tag.
    EXPECT_EQ(allocator.tags[static_cast<uint8_t*>(fresh) - font::kFontFusionLeaderSize], "FontFusion");
    font::FontFusion_Free(fresh);
    EXPECT_EQ(allocator.live, 0);
}

using GlyphImages = FontLibraryTest;

TEST_F(GlyphImages, BlankRecordsHaveNoPixelImage) {
    using Image = qv::graphics::imageoperate::Image;
    // A zero side or FORMAT_NA gives a valid record without pixels, so users of a glyph must test
    // mImage before touching it. 5 x 0 shows that one zero side is enough.
    const struct {
        int32_t w, h;
        uint32_t format;
        bool pixels;
    } cases[] = {{0, 0, Image::FORMAT_A8, false}, {5, 0, Image::FORMAT_A8, false},
                 {4, 4, Image::FORMAT_NA, false}, {10, 12, Image::FORMAT_A8, true}};
    for (const auto& c : cases) {
        font::GlyphImage* g = font::GlyphImage::Create(c.w, c.h, c.format);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->mImage != nullptr, c.pixels) << c.w << "x" << c.h;
        if (g->mImage) {
            EXPECT_EQ(g->mImage->GetWidth(), uint32_t(c.w));
            EXPECT_EQ(g->mImage->GetHeight(), uint32_t(c.h));
            EXPECT_EQ(g->mImage->GetFormat(), c.format);
        }
        font::GlyphImage::Destroy(g);
    }
    EXPECT_EQ(allocator.live, 0);

    zqtest::DispatchCapture capture;
    // Refuses the first request that Create makes, so the caller gets null and nothing is left to
    // destroy.
    allocator.failAt = allocator.requests + 1;
    EXPECT_EQ(font::GlyphImage::Create(3, 3, Image::FORMAT_A8), nullptr);
    EXPECT_EQ(capture.ReportedMessage("Memory allocation failure."), zqtest::kDebugChecksCompiled);
}

// Glyph makes a 2 x 2 image filled with one value, so a blitted pixel tells which glyph it came
// from. Rows are filled one at a time by pitch, which may be larger than the width. The blit
// command takes over the image, so the tests don't destroy it themselves.
class RasterizationCommands : public FontLibraryTest {
  protected:
    font::GlyphImage* Glyph(uint8_t value) {
        font::GlyphImage* g = font::GlyphImage::Create(2, 2, qv::graphics::imageoperate::Image::FORMAT_A8);
        auto& img = *g->mImage;
        for (uint32_t y = 0; y < 2; ++y) std::memset(img.GetPixelBuffer() + y * img.GetPitch(0), value, 2);
        return g;
    }
};

TEST_F(RasterizationCommands, OneThreadRunsThemAtOnceUnlessDeferred) {
    MemoryTexture texture(8, 8);
    RasterizationCommand::AddCommand(RasterizationCommand::COMMAND_BLIT, Glyph(200), &texture, 1, 1);
    EXPECT_EQ(texture.At(1, 1), 200);
    EXPECT_EQ(allocator.live, 0) << "the blit destroys its image at once";

    RasterizationCommand::SetDeferAlways(true);
    RasterizationCommand::AddCommand(RasterizationCommand::COMMAND_BLIT, Glyph(77), &texture, 4, 4);
    // Still only the first blit: the deferred one waits in the queue.
    EXPECT_EQ(texture.blits, 1);
    RasterizationCommand::ProcessCommands();
    // A 2 x 2 glyph placed at 4,4 covers 4 to 5 on both axes, so 5,5 is its last pixel.
    EXPECT_EQ(texture.At(5, 5), 77);
    EXPECT_EQ(allocator.live, 0);
    // Commands leave the queue once run; a replay would raise the count to 3.
    RasterizationCommand::ProcessCommands();  // an empty queue
    EXPECT_EQ(texture.blits, 2);
}

TEST_F(RasterizationCommands, QueuedCommandsRunInOrder) {
    RasterizationCommand::SetDeferAlways(true);
    std::vector<std::string> journal;
    // The two textures get the same commands in opposite orders. Run out of order, they would end
    // with 9 and 0 instead of 0 and 9.
    MemoryTexture blitThenClear(8, 8), clearThenBlit(8, 8);
    blitThenClear.journal = clearThenBlit.journal = &journal;
    RasterizationCommand::AddCommand(RasterizationCommand::COMMAND_BLIT, Glyph(9), &blitThenClear, 0, 0);
    RasterizationCommand::AddCommand(RasterizationCommand::COMMAND_CLEAR, nullptr, &blitThenClear, 0, 0);
    RasterizationCommand::AddCommand(RasterizationCommand::COMMAND_CLEAR, nullptr, &clearThenBlit, 0, 0);
    RasterizationCommand::AddCommand(RasterizationCommand::COMMAND_BLIT, Glyph(9), &clearThenBlit, 0, 0);
    RasterizationCommand::ProcessCommands();
    EXPECT_EQ(journal, (std::vector<std::string>{"blit 0,0", "clear", "clear", "blit 0,0"}));
    EXPECT_EQ(blitThenClear.At(0, 0), 0);
    EXPECT_EQ(clearThenBlit.At(0, 0), 9);
}

TEST_F(RasterizationCommands, QueuedDestinationsKeepTheirLow16Bits) {
    std::vector<std::string> journal;
    MemoryTexture texture(4, 4);
    texture.journal = &journal;
    // Runs at once, as deferring is not yet on, and passes the full coordinates. The queued twin
    // below keeps 65539 - 65536 = 3 and 70000 - 65536 = 4464.
    RasterizationCommand::AddCommand(RasterizationCommand::COMMAND_BLIT, Glyph(1), &texture, 65536 + 3, 70000);
    RasterizationCommand::SetDeferAlways(true);
    RasterizationCommand::AddCommand(RasterizationCommand::COMMAND_BLIT, Glyph(1), &texture, 65536 + 3, 70000);
    RasterizationCommand::ProcessCommands();
    EXPECT_EQ(journal, (std::vector<std::string>{"blit 65539,70000", "blit 3,4464"}));
}

TEST_F(RasterizationCommands, DestroyResetsTheTextureAndFreesItsMemory) {
    // The destroy command returns the texture's block to the font allocator, so the object has to
    // be placed in memory that came from there.
    void* memory = font::AllocateFontMem(sizeof(MemoryTexture), 8, "texture");
    auto* texture = new (memory) MemoryTexture(4, 4);
    std::vector<std::string> journal;
    texture->journal = &journal;
    RasterizationCommand::SetDeferAlways(true);
    RasterizationCommand::AddCommand(RasterizationCommand::COMMAND_DESTROY, nullptr, texture, 0, 0);
    EXPECT_EQ(texture->resets, 0);
    texture->pixels.clear();
    texture->pixels.shrink_to_fit();  // the command frees the object's block, not what it owns
    RasterizationCommand::ProcessCommands();
    // The journal lives outside the texture and can still be read; the texture itself is gone
    // after ProcessCommands.
    EXPECT_EQ(journal, std::vector<std::string>{"reset"});
    EXPECT_EQ(allocator.live, 0);
}

TEST_F(RasterizationCommands, ThreadRulesAreReportedWhenRenderAndUpdateThreadsDiffer) {
    ZQ_NEEDS_ASSERTIONS();
    zqtest::DispatchCapture capture;
    MemoryTexture texture(4, 4);
    // Any id other than this thread's will do. With the two roles apart, a command is queued even
    // though deferring was not requested.
    font::SetRenderThread(Vy::Thread::GetThreadId() + 1000);  // someone else renders
    RasterizationCommand::AddCommand(RasterizationCommand::COMMAND_CLEAR, nullptr, &texture, 0, 0);
    EXPECT_EQ(texture.clears, 0) << "queued for the render thread";
    EXPECT_TRUE(capture.asserts.empty());
    RasterizationCommand::ProcessCommands();
    EXPECT_TRUE(capture.ReportedMessage("This function can only be called from the render thread."));

    // Drops the first report, so the next check can only be met by a new one. The roles are then
    // swapped: this thread renders, but adding commands belongs to the update thread.
    capture.Clear();
    font::SetRenderThread(Vy::Thread::GetThreadId());
    font::SetUpdateThread(Vy::Thread::GetThreadId() + 1000);
    RasterizationCommand::AddCommand(RasterizationCommand::COMMAND_CLEAR, nullptr, &texture, 0, 0);
    EXPECT_TRUE(capture.ReportedMessage("This function can only be called from the update thread."));
    // The queue must not keep a pointer to the local texture past the end of the test.
    RasterizationCommand::FreeCommands();  // dropped without running
    EXPECT_EQ(allocator.live, 0);
    font::SetUpdateThread(Vy::Thread::GetThreadId());
}

}  // namespace
