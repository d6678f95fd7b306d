// Arena callbacks of render objects. A loaded image is outside data: before
// anything is moved, the header and every part are checked against the
// arena entry's size, so that the walks of dispatch and destruction stay
// inside the object.
#include <cstring>

#include "engine/arena/core/arena.h"
#include "engine/arena/core/arena_iterator.h"
#include "engine/arena/core/arena_manager.h"
#include "engine/core/debug/assert.h"
#include "engine/graphics/compiled_state.h"
#include "engine/graphics/mesh.h"
#include "engine/graphics/render_object.h"

namespace qv::graphics {

namespace {

using core::arena::ArenaIterator;
using core::arena::UnfixContextImpl;

constexpr uint32_t kMeshHeaderSize = 36;
constexpr uint32_t kMeshBufferCountOffset = 16;

// Soft-state bits of the parts a compiled state's release walks.
constexpr uint32_t kNeverFixedUpParts = (1u << 3) | (1u << 20);

void StoreWord(uint8_t* at, uint32_t word) { std::memcpy(at, &word, 4); }

uint32_t LoadWord(const uint8_t* at) {
    uint32_t word;
    std::memcpy(&word, at, 4);
    return word;
}

// Calls `visit(offset, isMesh)` for each embedded state and mesh, in order.
template <typename Visit>
void ForEachPart(uint8_t* object, uint32_t length, Visit visit) {
    uint32_t at = RenderObject::kFirstStateOffset;
    while (at < length) {
        const uint32_t stateSize = LoadWord(object + at);
        const bool meshFollows = (LoadWord(object + at + 8) & RenderObject::kMeshFollows) != 0;
        visit(at, false);
        uint32_t next = at + stateSize;
        if (meshFollows) {
            const uint32_t meshSize = LoadWord(object + next);
            visit(next, true);
            next += meshSize;
        }
        if (next <= at) break;
        at = (next + 15u) & ~15u;
    }
}

// Whether the header and parts of a render object of `length` used bytes
// fit in `available` bytes and agree with its part count.
bool LayoutIsSound(const uint8_t* object, uint32_t length, uint32_t available, uint32_t numMeshes) {
    if (numMeshes == 0 || length <= RenderObject::kFirstStateOffset || length > available) return false;
    uint32_t at = RenderObject::kFirstStateOffset;
    uint32_t parts = 0;
    while (at < length) {
        if (length - at < CompiledState::kHeaderSize) return false;
        const uint32_t stateSize = LoadWord(object + at);
        if (stateSize < CompiledState::kHeaderSize || stateSize % 4 != 0 || stateSize > length - at) return false;
        const bool meshFollows = (LoadWord(object + at + 8) & RenderObject::kMeshFollows) != 0;
        if (parts == 0 && !meshFollows) return false;  // the first part always draws its own mesh
        uint32_t next = at + stateSize;
        if (meshFollows) {
            if (length - next < kMeshHeaderSize) return false;
            const uint32_t meshSize = LoadWord(object + next);
            const uint32_t buffers = LoadWord(object + next + kMeshBufferCountOffset);
            if (meshSize < kMeshHeaderSize + 4 || meshSize > length - next || buffers == 0 ||
                buffers != (meshSize - kMeshHeaderSize) / 4 || (meshSize - kMeshHeaderSize) % 4 != 0)
                return false;
            next += meshSize;
        }
        ++parts;
        if (parts > numMeshes) return false;
        at = (next + 15u) & ~15u;
    }
    return parts == numMeshes;
}

// The stored position and size of the arena entry holding `object`.
bool FindEntry(const core::arena::Arena* arena, const void* object, uint32_t* position, uint32_t* size) {
    if (arena == nullptr) return false;
    for (uint32_t i = 0; i < arena->GetNumEntries(); ++i) {
        if (arena->GetEntryObject(i) != object) continue;
        *position = arena->GetDict()[i].GetReloc();
        *size = arena->GetDict()[i].GetSize();
        return true;
    }
    return false;
}

}  // namespace

UnfixContextImpl* RenderObject::Unfix(void* object, UnfixContextImpl* context) {
    auto* self = static_cast<RenderObject*>(object);
    QV_ASSERT_MSG(self->m_end != 0, "dataEnd");
    ForEachPart(self->Bytes(), self->GetUsedLength(), [&](uint32_t at, bool isMesh) {
        if (isMesh)
            Mesh::Unfix(self->Bytes() + at, context);
        else
            CompiledState::Unfix(self->Bytes() + at, context);
    });
    // The end word follows the object to where the image stores it.
    if (context->offset != self->LowAddress()) self->m_end = self->m_end - self->LowAddress() + context->offset;
    return context;
}

void RenderObject::Refix(void* object, uint32_t position, ArenaIterator* iterator) {
    auto* self = static_cast<RenderObject*>(object);
    self->m_end = self->m_end - position + self->LowAddress();
    ForEachPart(self->Bytes(), self->GetUsedLength(), [&](uint32_t at, bool isMesh) {
        if (isMesh)
            Mesh::Refix(self->Bytes() + at, position + at, iterator);
        else
            CompiledState::Refix(self->Bytes() + at, position + at, iterator);
    });
}

bool RenderObject::Fixup(void* object, ArenaIterator* iterator) {
    if ((reinterpret_cast<uintptr_t>(object) & 15) != 0) {
        QV_PRINT(nullptr, "Render object is not aligned\n");
        return false;  // its destruction leaves it alone as well
    }
    auto* self = static_cast<RenderObject*>(object);
    uint32_t position = 0, available = 0;
    if (!FindEntry(iterator->GetArena(), object, &position, &available) || available < kFirstStateOffset) {
        QV_PRINT(nullptr, "Render object is not a whole arena object\n");
        self->m_numMeshes = 0;  // nothing for the destruction that follows to walk
        return false;
    }
    const uint32_t length = self->m_end - position;
    if (!LayoutIsSound(self->Bytes(), length, available, self->m_numMeshes)) {
        QV_PRINT(nullptr, "Render object data is damaged\n");
        self->m_numMeshes = 0;
        return false;
    }
    self->m_end = self->LowAddress() + length;
    bool fixed = true;
    ForEachPart(self->Bytes(), length, [&](uint32_t at, bool isMesh) {
        if (!fixed) {
            // A state never fixed up holds the saving process's values: its
            // destruction must not release an embedded vertex descriptor.
            if (!isMesh) StoreWord(self->Bytes() + at + 8, LoadWord(self->Bytes() + at + 8) & ~kNeverFixedUpParts);
            return;
        }
        const bool partFixed = isMesh ? Mesh::Fixup(self->Bytes() + at, iterator)
                                      : CompiledState::Fixup(self->Bytes() + at, iterator);
        if (!partFixed) {
            QV_FAIL_MSG(isMesh ? "Mesh::Fixup failed." : "CompiledState::Fixup failed.");
            fixed = false;
        }
    });
    return fixed;
}

void RenderObject::Destruct(void* object) {
    if ((reinterpret_cast<uintptr_t>(object) & 15) != 0) return;  // refused by its fix-up, never built
    static_cast<RenderObject*>(object)->Destroy();
}

}  // namespace qv::graphics
