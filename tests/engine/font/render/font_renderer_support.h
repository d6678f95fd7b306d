// The font renderer started on a started graphics device as the shell
// starts it (the image library, direct dispatch, the font allocator and
// the renderer drawing with the font states' own shaders), and stopped
// again with every font block given back and nothing of the fonts left in
// the active state; and a real font whose glyph cache pages are the
// renderer's raster textures.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/font/fast_glyph_cache.h"
#include "engine/font/font.h"
#include "engine/font/font_globals.h"
#include "engine/font/fusion/fusion_rasterizer.h"
#include "engine/font/render/compiled_draw_list.h"
#include "engine/font/render/font_renderer.h"
#include "engine/font/render/raster_texture.h"
#include "engine/graphics/active_state.h"
#include "engine/graphics/direct_dispatch.h"
#include "engine/imageoperate/manager.h"
#include "tests/engine/font/font_test_support.h"

namespace fonttest {

// Null (with a failure) when a step fails.
inline qv::graphics::font::FontRenderer* StartFontRenderer(CountingAllocator& allocator) {
    namespace font = qv::graphics::font;
    if (!qv::graphics::imageoperate::Manager::Initialize() || !qv::graphics::DirectDispatch::Initialize()) {
        ADD_FAILURE() << "the image library or direct dispatch did not start";
        return nullptr;
    }
    font::SetAllocator(nullptr);
    font::SetAllocator(&allocator);
    font::CompiledStateMgr::SetShaderId(0, 0);
    font::CompiledStateMgr::SetShaderId(1, 0);
    font::FontRenderer* renderer = font::FontRenderer::GetInstance();
    if (renderer == nullptr) ADD_FAILURE() << "no font renderer";
    return renderer;
}

inline void StopFontRenderer(CountingAllocator& allocator) {
    namespace font = qv::graphics::font;
    font::FontRenderer::ReleaseInstance(true);
    for (const auto& [p, tag] : allocator.tags) ADD_FAILURE() << "leaked block: " << tag;
    font::SetAllocator(nullptr);
    qv::graphics::imageoperate::Manager::Release();
    qv::graphics::D3D9ActiveState::m_currentCamera = nullptr;
    qv::graphics::ActiveState::SetVertexDescriptor(nullptr);
    qv::graphics::D3D9ActiveState::m_shader = nullptr;
}

// DejaVu Sans over a glyph cache of pages in `pageFormat`, made by the
// product's page functions (raster textures, deferred when the calling
// thread is not the render thread).
struct RasterTextureFont {
    std::vector<uint8_t> data;
    alignas(8) unsigned char rasterizerMemory[sizeof(qv::graphics::font::FusionRasterizer)];
    alignas(8) unsigned char fontMemory[sizeof(qv::graphics::font::Font)];
    qv::graphics::font::FusionRasterizer* rasterizer = nullptr;
    void* cacheMemory = nullptr;
    qv::graphics::font::FastGlyphCache* cache = nullptr;
    qv::graphics::font::Font* fontObject = nullptr;

    bool Open(uint32_t pageFormat, uint32_t pageSize) {
        namespace font = qv::graphics::font;
        data = ReadFile(kDejaVuSans);
        if (data.empty()) return false;
        rasterizer = font::FusionRasterizer::Create(rasterizerMemory, data.data(), uint32_t(data.size()),
                                                    font::FusionRasterizer::kFontTypeDetect, nullptr, 0, 0, 72, 72, 1);
        const qv::ResourceDescriptor d = font::FastGlyphCache::GetResourceDescriptor(
            &font::CreateRasterTexture, &font::ReleaseRasterTexture, pageFormat, pageSize, pageSize);
        cacheMemory = font::AllocateFontMem(d.GetSize(), d.GetAlignment(), "cache");
        cache = font::FastGlyphCache::Create(cacheMemory, &font::CreateRasterTexture, &font::ReleaseRasterTexture,
                                             pageFormat, pageSize, pageSize);
        if (rasterizer == nullptr || cache == nullptr) return false;
        fontObject = font::Font::Create(fontMemory, cache, rasterizer, 1.0f);
        return fontObject != nullptr;
    }
    // The cache's pages go through destroy commands: run them on the render thread.
    void Close() {
        namespace font = qv::graphics::font;
        if (fontObject != nullptr) fontObject->Release();
        if (cache != nullptr) font::FastGlyphCache::Release(cache);
        if (cacheMemory != nullptr) font::FreeFontMem(cacheMemory);
        if (rasterizer != nullptr) font::FusionRasterizer::Release(rasterizer);
        fontObject = nullptr;
        cache = nullptr;
        cacheMemory = nullptr;
        rasterizer = nullptr;
    }
};

}  // namespace fonttest
