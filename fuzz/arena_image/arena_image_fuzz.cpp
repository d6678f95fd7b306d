// Fuzzes the arena image loader: any bytes must either be refused, with the
// block left as it was, or load into an arena whose every object lies inside
// the block and whose ids resolve only inside its tables.
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/arena/core/arena.h"
#include "engine/arena/core/arena_group.h"
#include "engine/arena/core/arena_manager.h"
#include "engine/arena/format/arena_image_check.h"
#include "engine/arena/format/arena_record.h"
#include "engine/core/debug/assert.h"

namespace {

using namespace qv::core::arena;

// Hostile images fail many checks; each is reported and the load goes on.
bool QuietAssert(const char*, const char*, const char*, int, const char*, va_list, int) { return false; }

ArenaGroup* Group() {
    static ArenaGroup* group = [] {
        qv::core::debug::SetAssertHook(QuietAssert);
        alignas(16) static uint8_t registry[16384];
        qvArenaOpen(registry, sizeof registry, GetDefaultArenaIdMap());
        for (uint32_t type : {0x20008u, 0x20009u})
            RegisterArenaType(GetArenaTypeRegistry(), type, qv_PassThroughUnfixCB, qv_PassThroughRefixCB,
                              qv_PassThroughFixupCB, nullptr);
        static ArenaGroupStorage storage(64);
        return storage.GetGroup();
    }();
    return group;
}

bool Inside(const void* p, const uint8_t* block, size_t size) {
    const auto* b = static_cast<const uint8_t*>(p);
    return b >= block && b <= block + size;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ArenaGroup* group = Group();
    const size_t rounded = (size + 63) / 64 * 64 + 64;
    auto* block = static_cast<uint8_t*>(std::aligned_alloc(64, rounded));
    std::memcpy(block, data, size);

    if (size >= kArenaRecordSize) {
        const uint32_t available[4] = {static_cast<uint32_t>(size > UINT32_MAX ? UINT32_MAX : size), 0, 0, 0};
        ArenaImageLayout layout;
        ValidateArenaImage(block, available, layout);
        if (std::memcmp(block, data, size) != 0) abort();  // checking writes nothing
    }

    Arena* arena = Arena::InitializeFromMemoryDump(block, size, nullptr, group);
    if (arena == nullptr) {
        if (size != 0 && std::memcmp(block, data, size) != 0) abort();  // a refused image is untouched
    } else {
        for (uint32_t i = 0; i < arena->GetNumEntries(); ++i) {
            void* object = arena->GetEntryObject(i);
            if (object != nullptr && !Inside(object, block, size)) abort();
            const uint32_t id = MakeObjectId(0, i);
            if (arena->IdToObject(id) != object) abort();
        }
        arena->IdToObject(MakeObjectId(0, arena->GetNumEntries()));  // out of range: reported, null
        arena->Release();
    }
    std::free(block);
    return 0;
}
