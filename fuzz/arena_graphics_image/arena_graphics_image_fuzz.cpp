// Fuzzes loading arena images that hold graphics and image objects, with
// the product's callbacks registered. Any bytes must either be refused, with
// the block left exactly as it was, or load into an arena whose images are
// views of buffers inside the block, large enough for their descriptors.
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/arena/core/arena.h"
#include "engine/arena/core/arena_group.h"
#include "engine/arena/core/arena_manager.h"
#include "engine/core/debug/assert.h"
#include "engine/graphics/graphics_arena_types.h"
#include "engine/imageoperate/image_arena_record.h"

namespace {

using namespace qv::core::arena;
using qv::graphics::imageoperate::Image;
using qv::graphics::imageoperate::ImageArenaRecord;

bool QuietAssert(const char*, const char*, const char*, int, const char*, va_list, int) { return false; }

ArenaGroup* Group() {
    static ArenaGroup* group = [] {
        qv::core::debug::SetAssertHook(QuietAssert);
        alignas(16) static uint8_t registry[16384];
        qvArenaOpen(registry, sizeof registry, GetDefaultArenaIdMap());
        qv::graphics::RegisterFixupCallbacks();
        ImageArenaRecord::RegisterFixupCallbacks();
        static ArenaGroupStorage storage(64);
        return storage.GetGroup();
    }();
    return group;
}

bool Inside(const uint8_t* p, uint32_t size, const uint8_t* block, size_t blockSize) {
    return p >= block && size <= blockSize && p - block <= static_cast<ptrdiff_t>(blockSize - size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ArenaGroup* group = Group();
    const size_t rounded = (size + 127) / 128 * 128 + 128;
    auto* block = static_cast<uint8_t*>(std::aligned_alloc(128, rounded));
    std::memcpy(block, data, size);
    Arena* arena = Arena::InitializeFromMemoryDump(block, size, nullptr, group);
    if (arena == nullptr) {
        if (size != 0 && std::memcmp(block, data, size) != 0) abort();  // a refused image is untouched
    } else {
        for (uint32_t i = 0; i < arena->GetNumEntries(); ++i) {
            if (arena->GetDict()[i].GetTypeId() != ImageArenaRecord::kTypeId) continue;
            const auto* record = static_cast<const ImageArenaRecord*>(arena->GetEntryObject(i));
            if (record == nullptr) continue;
            Image view;
            record->GetImage(&view);
            if (!Inside(view.GetPixelBuffer(), Image::GetPixelBufferSize(view.GetDescriptor()), block, size)) abort();
            if (view.GetPalette() != nullptr &&
                !Inside(view.GetPalette(), Image::GetPaletteSize(view.GetDescriptor()), block, size))
                abort();
        }
        arena->Release();
    }
    std::free(block);
    return 0;
}
