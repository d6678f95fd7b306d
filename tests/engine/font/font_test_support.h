// Shared fixtures of the font library tests: a counting font allocator
// that can refuse the n-th request, a library set-up that checks for leaks,
// and a texture in CPU memory that records what was done to it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "engine/font/font_globals.h"
#include "engine/font/glyph_image.h"
#include "engine/font/rasterization_command.h"
#include "engine/font/texture.h"

namespace fonttest {

class CountingAllocator : public qv::IResourceAllocator {
  public:
    int live = 0;
    int requests = 0;
    int failAt = 0;  // 1-based request to refuse; 0 never
    std::map<void*, std::string> tags;
    std::mutex mutex;

  protected:
    // Locked: the render thread frees what the update thread allocated.
    qv::Resource DoAllocate(const qv::ResourceDescriptor& rd, const char* name) override {
        std::lock_guard<std::mutex> lock(mutex);
        ++requests;
        if (failAt != 0 && requests == failAt) return qv::Resource();
        const size_t alignment = rd.GetAlignment() < 8 ? 8 : rd.GetAlignment();
        const size_t size = (rd.GetSize() + alignment - 1) / alignment * alignment;
        void* p = std::aligned_alloc(alignment, size ? size : alignment);
        std::memset(p, 0xCD, size);  // garbage, so nothing relies on zeroed memory
        ++live;
        tags[p] = name ? name : "";
        return qv::Resource(p);
    }
    void DoFree(const qv::Resource& resource) override {
        std::lock_guard<std::mutex> lock(mutex);
        void* p = resource.GetMainMemory();
        if (p == nullptr) return;
        EXPECT_EQ(tags.count(p), 1u) << "freeing a block this allocator did not make";
        tags.erase(p);
        --live;
        std::free(p);
    }
};

// The font library initialised on the calling thread over a counting
// allocator; every block must be back when the test ends.
class FontLibraryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        qv::graphics::font::SetAllocator(nullptr);
        qv::graphics::font::SetAllocator(&allocator);
        qv::graphics::font::Init();
    }
    void TearDown() override {
        qv::graphics::font::Shutdown();
        qv::graphics::font::RasterizationCommand::SetDeferAlways(false);
        for (const auto& [p, tag] : allocator.tags) ADD_FAILURE() << "leaked block: " << tag;
        qv::graphics::font::SetAllocator(nullptr);
    }
    CountingAllocator allocator;
};

// An 8-bit texture in memory; glyph images are copied in as they are.
struct MemoryTexture : qv::graphics::font::ITexture {
    uint32_t width, height;
    std::vector<uint8_t> pixels;
    int clears = 0, blits = 0, resets = 0, syncs = 0;
    std::vector<std::string>* journal = nullptr;  // optional shared log of operations

    MemoryTexture(uint32_t w, uint32_t h) : width(w), height(h), pixels(size_t(w) * h, 0x5A) {
        static const qv::graphics::font::ITextureVTable table{&Width, &Height, &Blit, &Clear, &Reset, &Sync};
        m_vTable = &table;
    }
    uint8_t At(uint32_t x, uint32_t y) const { return pixels[size_t(y) * width + x]; }

    static MemoryTexture* Self(ITexture* t) { return static_cast<MemoryTexture*>(t); }
    static uint32_t Width(ITexture* t) { return Self(t)->width; }
    static uint32_t Height(ITexture* t) { return Self(t)->height; }
    static void Blit(ITexture* t, const qv::graphics::font::GlyphImage* image, int32_t u, int32_t v) {
        MemoryTexture* m = Self(t);
        ++m->blits;
        if (m->journal) m->journal->push_back("blit " + std::to_string(u) + "," + std::to_string(v));
        if (image == nullptr || image->mImage == nullptr) return;
        const auto& img = *image->mImage;
        for (uint32_t y = 0; y < img.GetHeight(); ++y)
            for (uint32_t x = 0; x < img.GetWidth(); ++x)
                if (u + x < m->width && v + y < m->height)
                    m->pixels[size_t(v + y) * m->width + u + x] = img.GetPixelBuffer()[y * img.GetPitch(0) + x];
    }
    static void Clear(ITexture* t) {
        MemoryTexture* m = Self(t);
        ++m->clears;
        if (m->journal) m->journal->push_back("clear");
        std::fill(m->pixels.begin(), m->pixels.end(), 0);
    }
    static void Reset(ITexture* t) {
        ++Self(t)->resets;
        if (Self(t)->journal) Self(t)->journal->push_back("reset");
    }
    static void Sync(ITexture* t) { ++Self(t)->syncs; }
};

inline std::vector<uint8_t> ReadFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

constexpr const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

}  // namespace fonttest
