// Arenas built in memory for the save and load tests, a node type whose
// references cover every kind of object id, and a writer that collects an
// image.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/arena/core/arena.h"
#include "engine/arena/core/arena_manager.h"
#include "engine/arena/format/arena_sections_layout.h"
#include "engine/atom/process_atom_table.h"
#include "engine/bittable/bit_table.h"
#include "engine/core/ref/ref32.h"
#include "engine/core/resource/resource_allocator.h"

namespace zqtest {

using qv::core::ref::Ref32;

constexpr uint32_t kTypeNode = 0x20110;
constexpr uint32_t kTypeBlob = 0x20111;      // plain bytes, no references
constexpr uint32_t kTypeSkipping = 0x20112;  // its refix moves the offset without writing

// Every reference kind: same arena, external arena, inside an object, null;
// and one atom.
struct Node {
    uint32_t value;
    Ref32<Node> next;
    Ref32<uint8_t> other;
    Ref32<uint8_t> inside;
    Ref32<Node> none;
    uint16_t atom;
    uint16_t pad;
};
// 4 + 4 * 4 + 2 + 2 = 24, so there is no hidden padding. A new field changes the saved layout and
// has to be handled in both Unfix and Fixup.
static_assert(sizeof(Node) == 24);

struct NodeType {
    static qv::core::arena::UnfixContextImpl* Unfix(void* object, qv::core::arena::UnfixContextImpl* context) {
        auto* node = static_cast<Node*>(object);
        // The copy has to be taken before the first field changes, because Refix restores the live
        // node from it. Saved any later, the node would keep object ids in place of references
        // after a save.
        context->iterator->GetRefixCopyList().SaveCopy(node, sizeof(Node));
        qv::core::arena::Arena* arena = context->arena;
        // The id goes into the same 32 bits that held the reference, so the node keeps its size
        // and can be written out as it stands.
        node->next = Ref32<Node>::FromHandle(arena->RefToId(node->next));
        node->other = Ref32<uint8_t>::FromHandle(arena->RefToId(node->other));
        node->inside = Ref32<uint8_t>::FromHandle(arena->RefToId(node->inside));
        node->none = Ref32<Node>::FromHandle(arena->RefToId(node->none));
        node->atom = context->UnfixAtom(node->atom);
        return context;
    }
    static void Refix(void* object, uint32_t, qv::core::arena::ArenaIterator* iterator) {
        // Relies on Unfix having saved a copy of this same object earlier in the pass pair.
        iterator->GetRefixCopyList().Restore(object);
    }
    template <typename T>
    static void Resolve(qv::core::arena::ArenaIterator* iterator, Ref32<T>& field) {
        // Serialize takes the handle by reference and replaces the stored id, so the field is
        // unpacked into a plain integer and wrapped again afterwards.
        uint32_t handle = field.GetHandle();
        iterator->Serialize(handle);
        field = Ref32<T>::FromHandle(handle);
    }
    // Reverses Unfix on a loaded node, field by field; a reference converted there but not here
    // would remain an id.
    static bool Fixup(void* object, qv::core::arena::ArenaIterator* iterator) {
        auto* node = static_cast<Node*>(object);
        Resolve(iterator, node->next);
        Resolve(iterator, node->other);
        Resolve(iterator, node->inside);
        Resolve(iterator, node->none);
        node->atom = iterator->FixupAtom(node->atom);
        return true;
    }
};

inline void SkippingRefix(void*, uint32_t, qv::core::arena::ArenaIterator* iterator) { iterator->Advance(4); }

class PassEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        using namespace qv::core::arena;
        ASSERT_TRUE(qv::core::atom::InitializeProcessAtomTable());
        // Another environment in the same process may have opened the module already, and a second
        // open would fail the assertion.
        if (!ArenaManager().Data().IsOpen()) {
            ASSERT_TRUE(qvArenaOpen(sRegistry, sizeof sRegistry, GetDefaultArenaIdMap()));
        }
        qv_ArenaTypeRegistry* registry = GetArenaTypeRegistry();
        ASSERT_TRUE(RegisterArenaType(registry, kTypeNode, NodeType::Unfix, NodeType::Refix, NodeType::Fixup, nullptr));
        ASSERT_TRUE(RegisterArenaType(registry, kTypeBlob, qv_PassThroughUnfixCB, qv_PassThroughRefixCB,
                                      qv_PassThroughFixupCB, nullptr));
        ASSERT_TRUE(RegisterArenaType(registry, kTypeSkipping, qv_PassThroughUnfixCB, SkippingRefix,
                                      qv_PassThroughFixupCB, nullptr));
        ASSERT_TRUE(qv::BitTable::RegisterUnfixCallbacks(registry));
        ASSERT_TRUE(qv::BitTable::RegisterFixupCallbacks(registry));
    }

  private:
    // Static storage, because the registry stays in this buffer for as long as the module uses it.
    alignas(16) static inline uint8_t sRegistry[16384];
};

// An arena with its sections in front of it and its own memory.
struct LiveArena {
    LiveArena(uint32_t id, uint32_t dictSize, const std::vector<uint32_t>& types,
              const std::vector<uint32_t>& externals, uint32_t mainPool, uint32_t disposablePool = 0) {
        // The sections are written first because both the size computation and Initialize read
        // them.
        qv::core::arena::WriteArenaSectionsBlock(sections, id, types.data(), static_cast<uint32_t>(types.size()),
                                                 externals.data(), static_cast<uint32_t>(externals.size()));
        qv::ResourceDescriptor pool(mainPool, 16);
        // Resource 1 is the disposable pool. An empty pool gets alignment 1 rather than 0, which
        // keeps the alignment a power of two.
        pool.GetBaseResourceDescriptor(1) = {disposablePool, disposablePool != 0 ? 8u : 1u};
        // Takes the same dictionary size, id, sections and pool as Initialize below. If the two
        // calls differed, the allocation might not fit the arena.
        const qv::ResourceDescriptor descriptor =
            qv::core::arena::Arena::GetResourceDescriptor(dictSize, false, id, sections, pool);
        resource = qv::GetDefaultAllocator()->Allocate(descriptor, "test arena");
        arena = qv::core::arena::Arena::Initialize(resource, dictSize, false, id, sections, pool,
                                                   qv::core::arena::GetDefaultArenaGroup());
    }
    ~LiveArena() { Release(); }
    // Can be called early and again by the destructor: the first call resets both members, so the
    // second does nothing.
    void Release() {
        // The arena goes before its memory, since it lives inside that memory. One whose native
        // pointer is already null is not released again, but its memory is still freed.
        if (arena != nullptr && arena->GetNative() != nullptr) arena->Release();
        if (resource.GetMainMemory() != nullptr) qv::GetDefaultAllocator()->Free(resource);
        resource = qv::Resource();
        arena = nullptr;
    }
    // Memory from the arena registered as an object; its entry index.
    template <typename T = uint8_t>
    T* Add(uint32_t type, qv::ResourceDescriptor descriptor, uint32_t* index = nullptr) {
        const qv::Resource memory = arena->Allocate(descriptor);
        const uint32_t entry = arena->AddObject(memory, type, descriptor);
        if (index != nullptr) *index = entry;
        // Only the main memory is cleared, so a disposable part keeps whatever it held. Without
        // main memory, the caller gets null back although the entry index is still reported.
        if (memory.GetMainMemory() != nullptr) std::memset(memory.GetMainMemory(), 0, descriptor.GetSize());
        return static_cast<T*>(memory.GetMainMemory());
    }

    // Room for 136 bytes plus 4 per own type and 8 per external arena, for example at most 94
    // types with no externals. The size is not checked before writing.
    alignas(4) uint8_t sections[512];
    qv::Resource resource;
    qv::core::arena::Arena* arena = nullptr;
};

// Collects the image that a save writes.
struct ImageWriter {
    std::vector<uint8_t> bytes;
    uint32_t calls = 0;
    static bool Write(const void* data, uint32_t size, uint32_t padding, void* user) {
        auto* self = static_cast<ImageWriter*>(user);
        ++self->calls;
        // Padding belongs in front of the data, so that the data lands on its aligned position in
        // the image.
        self->bytes.insert(self->bytes.end(), padding, 0);
        // A call with size 0 adds padding only and leaves the data pointer untouched.
        if (size != 0) self->bytes.insert(self->bytes.end(), static_cast<const uint8_t*>(data),
                                          static_cast<const uint8_t*>(data) + size);
        return true;
    }
};

// Runs both passes with base 0; false when RefixStart refuses.
inline bool SaveArena(qv::core::arena::Arena* arena, std::vector<uint8_t>& out) {
    using qv::core::arena::Arena;
    // One iterator serves both passes, because it holds the copies that Unfix saves and Refix
    // restores.
    qv::core::arena::ArenaIterator iterator;
    ImageWriter writer;
    // A refused start of either pass returns false and leaves out unchanged, as the image is moved
    // there only at the end.
    if (!Arena::UnfixStart(arena, &iterator, 0)) return false;
    while (Arena::UnfixNext(&iterator)) {
    }
    if (!Arena::RefixStart(&iterator, ImageWriter::Write, &writer)) return false;
    while (Arena::RefixNext(&iterator)) {
    }
    out = std::move(writer.bytes);
    return true;
}

inline uint32_t Word(const std::vector<uint8_t>& image, uint32_t offset) {
    uint32_t value = 0;
    // Copied bytewise, so the offset need not be aligned. In a 10-byte image, offset 8 gives 0
    // because 8 + 4 exceeds 10, which a caller cannot tell from a stored 0.
    if (offset + 4 <= image.size()) std::memcpy(&value, image.data() + offset, 4);
    return value;
}

}  // namespace zqtest
