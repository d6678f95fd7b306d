// The font extents file and the font list are outside data.
#include <cstdint>
#include <cstdlib>

#include "engine/core/memory/core_allocator.h"
#include "kivaux/core/core.h"
#include "kivaux/core/host_interfaces.h"
#include "kivaux/qv45/independent/qv_font_extents.h"

namespace {

using namespace Vy::kivaux::runtime;

class HeapAllocator final : public Vy::Allocator::ICoreAllocator {
  public:
    // Alignments below 16 are raised to 16 and the size is rounded up to a multiple of 16, so a
    // request for 20 bytes takes 32. Blocks from std::aligned_alloc go back through std::free,
    // which is why Free needs no size.
    void* Alloc(size_t size, const char*, unsigned, unsigned alignment, unsigned) override {
        return std::aligned_alloc(alignment < 16 ? 16 : alignment, (size + 15) & ~size_t(15));
    }
    void* Alloc(size_t size, const char* name, unsigned flags) override { return Alloc(size, name, flags, 16, 0); }
    void Free(void* block, size_t) override { std::free(block); }
};

class FuzzGame final : public IGame {
  public:
    void DebugPrint(const char*, va_list) override {}
    float GetStageWidth() override { return 0; }
    float GetStageHeight() override { return 0; }
    Vy::Allocator::ICoreAllocator* GetAllocator(int) override { return &allocator; }
    HeapAllocator allocator;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Static, because its address is registered again on every input and must stay valid between
    // them.
    static FuzzGame game;
    Core::RegisterGame(&game);
    const char* text = reinterpret_cast<const char*>(data);
    {
        QvFontExtentsTable table;
        table.Parse(text, size);
        if (const QvFontExtentsListImpl* list = table.Find("A")) list->GetFontExtents(12.0f);
    }
    size_t total = 0;
    // Only the length of a line is used here; the pointer to its text is ignored, so the callback
    // itself reads none of the line's bytes.
    ForEachFontListLine(text, size, [&](const char*, size_t n) { total += n; });
    return total > size ? 1 : 0;
}
