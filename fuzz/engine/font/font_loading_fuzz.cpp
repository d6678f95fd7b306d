// Fuzzes the font loading path: any bytes handed to the vector-font
// rasterizer must be refused or read without touching memory outside the
// font data and the rasterizer's own blocks (the sanitizers watch), and
// every block must go back to the font allocator. The seed is a tiny
// TrueType font of three glyphs (.notdef, H and a space) with a kerning
// pair and a full name.
#include <cstdarg>
#include <cstdint>
#include <cstdlib>

#include "engine/core/debug/assert.h"
#include "engine/core/resource/system_allocator.h"
#include "engine/font/font_globals.h"
#include "engine/font/fusion/fusion_rasterizer.h"
#include "engine/font/geometry.h"
#include "engine/font/glyph_image.h"

namespace {

bool QuietAssert(const char*, const char*, const char*, int, const char*, va_list, int) { return false; }
void QuietMessage(qv::core::debug::Channel*, const char*, int, const char*, va_list) {}
void IgnoreName(const char16_t*) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace font = qv::graphics::font;
    static const bool ready = [] {
        qv::core::debug::SetAssertHook(QuietAssert);
        qv::core::debug::SetMessageHook(QuietMessage);
        font::SetAllocator(qv::GetDefaultAllocator());
        font::Init();
        return true;
    }();
    if (!ready || size == 0 || size > (1u << 20)) return 0;
    alignas(16) static unsigned char memory[sizeof(font::FusionRasterizer)];
    font::FusionRasterizer* r = font::FusionRasterizer::Create(memory, data, uint32_t(size),
                                                               font::FusionRasterizer::kFontTypeDetect, nullptr, 10.0f,
                                                               0.0f, 72, 72, 1);
    for (uint16_t c : {uint16_t('H'), uint16_t(' '), uint16_t('A'), uint16_t(0)}) {
        int32_t status = 0;
        font::GlyphImage* g = r->Rasterize(c, 1.5f, 20.0f, font::Angle::FromDegrees(30.0f), &status);
        if (g) font::GlyphImage::Destroy(g);
    }
    float x, y;
    r->GetKern('H', 'H', &x, &y);
    r->GetAscent(12.0f);
    font::FusionRasterizer::Release(r);
    font::FusionRasterizer::EnumerateTypefaces(data, uint32_t(size), &IgnoreName,
                                               font::FusionRasterizer::kFontTypeDetect);
    return 0;
}
