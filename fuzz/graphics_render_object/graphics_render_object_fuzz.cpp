// Fuzzes the loading of render objects and their containers from arena
// images. A saved arena with one two-part render object and a container is
// built once; each input overwrites the stored objects from its first byte
// on (the rest of the image stays sound, so the arena's own checks pass and
// the graphics fix-ups see the damage). A load must either be refused or
// give objects whose walks stay inside their entries.
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/arena/core/arena.h"
#include "engine/arena/core/arena_group.h"
#include "engine/arena/core/arena_iterator.h"
#include "engine/arena/core/arena_manager.h"
#include "engine/arena/format/arena_format.h"
#include "engine/arena/format/arena_sections_layout.h"
#include "engine/arena/format/le_field.h"
#include "engine/core/debug/assert.h"
#include "engine/core/resource/resource_allocator.h"
#include "engine/graphics/compiled_state.h"
#include "engine/graphics/graphics_arena_types.h"
#include "engine/graphics/render_object.h"
#include "engine/graphics/render_object_container.h"

namespace {

using namespace qv::core::arena;
using qv::graphics::RenderObject;
using qv::graphics::RenderObjectContainer;

// Answers false to each assert the damaged images raise and prints nothing.
bool QuietAssert(const char*, const char*, const char*, int, const char*, va_list, int) { return false; }

void Put(uint8_t* at, uint32_t value) { std::memcpy(at, &value, 4); }

// A render object by hand: part 0 is a 40-byte compiled state (primitive
// type only) with a one-buffer mesh behind it, part 1 a state of its own.
uint32_t WriteRenderObject(uint8_t* object) {
    // Needs 512 writable bytes at object, and zeroes them first so that every word not set below
    // is stored as 0.
    std::memset(object, 0, 512);
    Put(object + 0, RenderObject::FLAG_NOT_MONOTONE);
    Put(object + 4, 2);
    uint32_t at = RenderObject::kFirstStateOffset;
    for (int part = 0; part < 2; ++part) {
        Put(object + at + 0, 40);
        Put(object + at + 4, 4);
        // Only part 0 carries the flag, because only part 0 gets a mesh written behind its state.
        Put(object + at + 8, part == 0 ? RenderObject::kMeshFollows : 0);
        Put(object + at + 36, qv::graphics::qvg_D3D9CS_DATATERMINATOR);
        at += 40;
        if (part == 0) {
            Put(object + at + 0, 40);  // mesh: size, then 4 = triangles, ..., one buffer
            Put(object + at + 4, 4);
            Put(object + at + 16, 1);
            at += 40;
        }
        // Rounds up to the next multiple of 16, where the following part starts: 100 becomes 112,
        // and 112 stays.
        at = (at + 15) & ~15u;
    }
    // The rounded end of part 1, so the used length is a multiple of 16 and leaves out the zeroed
    // rest of the 512 bytes.
    return at;
}

// The undamaged saved arena that every input starts from; it is built once and only copied
// afterwards.
struct Template {
    std::vector<uint8_t> image;
    uint32_t objectsAt = 0;  // the first stored byte of the render object
    ArenaGroup* group = nullptr;
};

// Appends one piece of the saved arena to the vector passed as user. Padding zeros go before the
// data, not after: with 20 bytes held, padding 4 and size 8 give 32, the data starting at 24.
bool SaveWrite(const void* data, uint32_t size, uint32_t padding, void* user) {
    auto* out = static_cast<std::vector<uint8_t>*>(user);
    out->insert(out->end(), padding, 0);
    if (size != 0) out->insert(out->end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    return true;
}

// Builds a live arena, saves it into a vector and frees it, all on the first call. The registry
// and the group storage are static because later loads still use them.
const Template& GetTemplate() {
    static Template t = [] {
        Template made;
        qv::core::debug::SetAssertHook(QuietAssert);
        alignas(16) static uint8_t registry[16384];
        qvArenaOpen(registry, sizeof registry, GetDefaultArenaIdMap());
        qv::graphics::RegisterFixupCallbacks();
        qv::graphics::RegisterUnfixCallbacks();
        static ArenaGroupStorage storage(64);
        made.group = storage.GetGroup();

        alignas(4) static uint8_t sections[512];
        const uint32_t types[2] = {qv::graphics::QVGOBJECTTYPE_RENDEROBJECT,
                                   qv::graphics::QVGOBJECTTYPE_RENDEROBJECTCONTAINER};
        WriteArenaSectionsBlock(sections, 0x3401, types, 2, nullptr, 0);
        const qv::ResourceDescriptor pool(2048, 16);
        const qv::ResourceDescriptor descriptor = Arena::GetResourceDescriptor(4, false, 0x3401, sections, pool);
        const qv::Resource memory = qv::GetDefaultAllocator()->Allocate(descriptor, "fuzz arena");
        Arena* arena = Arena::Initialize(memory, 4, false, 0x3401, sections, pool, made.group);

        const qv::ResourceDescriptor objectDescriptor(512, 16);
        const qv::Resource objectMemory = arena->Allocate(objectDescriptor);
        auto* object = static_cast<uint8_t*>(objectMemory.GetMainMemory());
        const uint32_t used = WriteRenderObject(object);
        // Stores the address just past the used bytes, cut to 32 bits: an object at 0x10001000
        // with 0x100 used gives 0x10001100. It has to wait for WriteRenderObject, which clears the
        // block and returns the length.
        Put(object + 180, uint32_t(reinterpret_cast<uintptr_t>(object)) + used);
        const uint32_t objectIndex = arena->AddObject(objectMemory, types[0], objectDescriptor);

        const qv::ResourceDescriptor containerDescriptor = RenderObjectContainer::GetResourceDescriptor(1);
        const qv::Resource containerMemory = arena->Allocate(containerDescriptor);
        auto* container = static_cast<uint8_t*>(containerMemory.GetMainMemory());
        Put(container, 0);
        Put(container + 4, 1);
        // The container names the render object by its entry reference, so that object must
        // already have been added.
        Put(container + 8, arena->GetEntryRef(objectIndex));
        arena->AddObject(containerMemory, types[1], containerDescriptor);

        // Saving takes two passes over one iterator, unfix and then refix, and the second hands
        // the bytes to SaveWrite. The loop bodies are empty because the Next calls do the work.
        ArenaIterator iterator;
        Arena::UnfixStart(arena, &iterator, 0);
        while (Arena::UnfixNext(&iterator)) {
        }
        Arena::RefixStart(&iterator, SaveWrite, &made.image);
        while (Arena::RefixNext(&iterator)) {
        }
        // The arena lies in this allocation, so it is released before the memory goes back. The
        // image is a separate copy and stays readable.
        arena->Release();
        qv::GetDefaultAllocator()->Free(memory);
        // Dictionary entries are 24 bytes apart and begin with the object's offset in the image.
        // With a dictionary at 0x100, index 2 is read at 0x130.
        const uint32_t dictStart = LoadU32(made.image.data() + kRecDictStart);
        made.objectsAt = LoadU32(made.image.data() + dictStart + 24 * objectIndex);
        return made;
    }();
    return t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Template& t = GetTemplate();
    // Also keeps room at 1 or more, so the subtraction below can't wrap.
    if (t.image.empty() || t.objectsAt >= t.image.size()) return 0;
    std::vector<uint8_t> image = t.image;
    const size_t room = image.size() - t.objectsAt;
    // A short input leaves the template's tail in place, and a long one is cut off at the image's
    // end.
    std::memcpy(image.data() + t.objectsAt, data, size < room ? size : room);

    // aligned_alloc wants a size that is a multiple of the alignment. An image of 600 bytes rounds
    // up to 640 and gets 64 more, 704 in all.
    auto* block = static_cast<uint8_t*>(std::aligned_alloc(64, (image.size() + 63) / 64 * 64 + 64));
    std::memcpy(block, image.data(), image.size());
    Arena* arena = Arena::InitializeFromMemoryDump(block, image.size(), nullptr, t.group);
    if (arena != nullptr) {
        for (uint32_t i = 0; i < arena->GetNumEntries(); ++i) {
            const uint32_t type = arena->GetDict()[i].GetTypeId();
            void* object = arena->GetEntryObject(i);
            if (type == qv::graphics::QVGOBJECTTYPE_RENDEROBJECT) {
                auto* renderObject = static_cast<RenderObject*>(object);
                const uint32_t used = renderObject->GetUsedLength();
                // The used length is worked out from damaged data, so it is held against the
                // entry's size before it serves as the limit for the walk.
                if (used > arena->GetDict()[i].GetSize()) abort();
                for (RenderObject::EmbeddedObjectIterator it(renderObject); !it.AtEnd(); it.Next()) {
                    const auto* state = reinterpret_cast<const uint8_t*>(it.GetEmbeddedState());
                    // With 0x100 bytes used, a 40-byte state at 0xE0 would end at 0x108 and abort.
                    if (state + it.GetEmbeddedState()->GetSize() > reinterpret_cast<uint8_t*>(object) + used) abort();
                }
            } else if (type == qv::graphics::QVGOBJECTTYPE_RENDEROBJECTCONTAINER) {
                auto* container = static_cast<RenderObjectContainer*>(object);
                // The result is dropped; the lookup through a possibly damaged reference is what
                // gets exercised.
                for (uint32_t r = 0; r < container->GetNumRenderObjects(); ++r) container->GetRenderObject(r);
            }
        }
        arena->Release();
    }
    // Runs for refused images too, and after Release, since a loaded arena lives inside the block.
    std::free(block);
    return 0;
}
