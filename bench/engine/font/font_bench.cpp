// The font library's per-frame work with DejaVu Sans: a cached glyph found
// again (one hash and a short bucket walk, no rasterizing), and a line of
// text laid out from cached glyphs.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <new>
#include <vector>

#include "engine/core/resource/system_allocator.h"
#include "engine/font/fast_glyph_cache.h"
#include "engine/font/font.h"
#include "engine/font/font_globals.h"
#include "engine/font/fusion/fusion_rasterizer.h"
#include "engine/font/text_draw_list.h"
#include "engine/font/texture.h"

namespace {

namespace font = qv::graphics::font;

// A page that keeps nothing: the bench measures the cache, not the blits.
struct NullPage : font::ITexture {
    // Read back by the first two table entries; the size asked for by the cache is all a page
    // remembers.
    uint32_t width, height;
    NullPage(uint32_t w, uint32_t h) : width(w), height(h) {
        // The entries are matched to the table's members by position, so their order must follow
        // ITextureVTable. The lambdas capture nothing and so convert to plain function pointers,
        // which lets one static table serve every page.
        static const font::ITextureVTable table{
            [](ITexture* t) { return static_cast<NullPage*>(t)->width; },
            [](ITexture* t) { return static_cast<NullPage*>(t)->height; },
            [](ITexture*, const font::GlyphImage*, int32_t, int32_t) {}, [](ITexture*) {}, [](ITexture*) {},
            [](ITexture*) {}};
        m_vTable = &table;
    }
};

struct Setup {
    // The rasterizer is given a pointer into this vector, so it stays here unchanged beside the
    // rasterizer.
    std::vector<uint8_t> data;
    // Raw storage in which the Create calls below place their objects. The pointers further down
    // refer to these objects, so a Setup must not be copied or moved.
    alignas(16) unsigned char rasterizerMemory[sizeof(font::FusionRasterizer)];
    alignas(16) unsigned char cacheMemory[sizeof(font::FastGlyphCache)];
    alignas(16) unsigned char fontMemory[sizeof(font::Font)];
    font::FusionRasterizer* rasterizer = nullptr;
    font::FastGlyphCache* cache = nullptr;
    font::Font* fontObject = nullptr;

    // The order matters: the allocator is set before Init, and the rasterizer and cache exist
    // before the Font that is built on both.
    Setup() {
        font::SetAllocator(qv::GetDefaultAllocator());
        font::Init();
        std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
        data.assign(std::istreambuf_iterator<char>(in), {});
        rasterizer = font::FusionRasterizer::Create(rasterizerMemory, data.data(), uint32_t(data.size()), -1, nullptr,
                                                    0, 0, 72, 72, 1);
        // The two callbacks are a pair: pages come from new as NullPage and are cast back to that
        // type for delete.
        cache = font::FastGlyphCache::Create(
            cacheMemory, [](uint32_t, uint32_t w, uint32_t h) -> font::ITexture* { return new NullPage(w, h); },
            [](font::ITexture* t) { delete static_cast<NullPage*>(t); }, 50, 512, 512);
        fontObject = font::Font::Create(fontMemory, cache, rasterizer, 1.0f);
    }
};

Setup& Fonts() {
    // Built on the first call and shared afterwards, so glyphs cached by one benchmark are still
    // there for the next.
    static Setup setup;
    return setup;
}

void BM_CachedGlyphLookup(benchmark::State& state) {
    Setup& s = Fonts();
    font::GlyphInfo info;
    float size = 24.0f;
    font::Angle angle;
    // This first call takes the rasterizing out of the timed loop. Each GetGlyph is matched by a
    // release of the slot it returned, here and in the loop.
    s.fontObject->GetGlyph(&info, 'e', size, angle);  // cached from now on
    s.fontObject->ReleaseCachedGlyph(info.slot, 'e');
    for (auto _ : state) {
        // Set again before each call, so every lookup asks for 24 whatever the last call left in
        // the variable.
        size = 24.0f;
        s.fontObject->GetGlyph(&info, 'e', size, angle);
        s.fontObject->ReleaseCachedGlyph(info.slot, 'e');
        benchmark::DoNotOptimize(info);
    }
}
BENCHMARK(BM_CachedGlyphLookup);

void BM_LayoutLine(benchmark::State& state) {
    Setup& s = Fonts();
    alignas(16) unsigned char memory[sizeof(font::TextDrawList)];
    // The list is placed in the stack buffer, so it is ended with Destroy below and not with
    // delete.
    font::TextDrawList* list = font::TextDrawList::Initialize(memory, 64);
    const char16_t* text = u"The quick brown fox jumps over the lazy dog";
    for (auto _ : state) {
        // Without the reset, each pass would append to the line of the one before. Nothing warms
        // the cache ahead of the loop, so the first pass carries any rasterizing the text still
        // needs.
        list->Reset();
        list->Append(s.fontObject, 24.0f, 0xFFFFFFFF, text);
        list->Close(nullptr, nullptr);
    }
    // 43 is the length of the text, 35 letters and 8 spaces, so the rate is in characters; change
    // it along with the text.
    state.SetItemsProcessed(state.iterations() * 43);
    list->Destroy();
}
BENCHMARK(BM_LayoutLine);

}  // namespace
