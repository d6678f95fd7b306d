// Fuzzes loading of a real saved image: an arena with same-arena, null and
// inside-object references, atoms and a disposable part is saved once; each
// input then truncates that image and flips bytes in it. Every damaged image
// must be refused or load into an arena that releases cleanly.
//
// Input: a u32 length (the image is cut to length % (size + 1); no input
// keeps it whole), then 5-byte edits: a u32 position and a byte to XOR there.
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/arena/core/arena.h"
#include "engine/arena/core/arena_group.h"
#include "engine/arena/core/arena_manager.h"
#include "engine/arena/format/arena_sections_layout.h"
#include "engine/atom/process_atom_table.h"
#include "engine/core/debug/assert.h"
#include "engine/core/ref/ref32.h"
#include "engine/core/resource/resource_allocator.h"

namespace {

using namespace qv::core::arena;
using qv::core::ref::Ref32;

// SavedImage builds the image once: it registers the Link type, fills an arena with two links,
// saves it in an unfix pass and a refix pass, and tears the arena down. LinkUnfix puts a link into
// its stored form and LinkRefix brings the live one back, while LinkFixup does the opposite
// conversion when an image is loaded. Each input damages a fresh copy, so no run sees the edits of
// another. The loaded arena is not inspected here; a bad load shows up as a crash or a sanitizer
// report.
constexpr uint32_t kTypeLink = 0x20130;

bool QuietAssert(const char*, const char*, const char*, int, const char*, va_list, int) { return false; }

struct Link {
    Ref32<Link> next;
    Ref32<uint8_t> inside;
    uint16_t atom;
    // Fills out the word begun by atom; it is saved as the zero that memset puts there.
    uint16_t pad;
};

UnfixContextImpl* LinkUnfix(void* object, UnfixContextImpl* context) {
    auto* link = static_cast<Link*>(object);
    // The copy must be taken before the first field changes, or LinkRefix would restore ids in
    // place of live references.
    context->iterator->GetRefixCopyList().SaveCopy(link, sizeof(Link));
    link->next = Ref32<Link>::FromHandle(context->arena->RefToId(link->next));
    link->inside = Ref32<uint8_t>::FromHandle(context->arena->RefToId(link->inside));
    link->atom = context->UnfixAtom(link->atom);
    return context;
}
// Undoes LinkUnfix from the copy saved there, so the arena can be released with its real
// references.
void LinkRefix(void* object, uint32_t, ArenaIterator* iterator) { iterator->GetRefixCopyList().Restore(object); }
bool LinkFixup(void* object, ArenaIterator* iterator) {
    // Like every type's fix-up, it writes only inside its entry: a damaged
    // entry smaller than a link is refused.
    if (iterator->GetCurrentObjectSize() < sizeof(Link)) return false;
    auto* link = static_cast<Link*>(object);
    // Serialize updates a plain 32-bit value in place, so the handles pass through locals and are
    // wrapped again afterwards.
    uint32_t next = link->next.GetHandle(), inside = link->inside.GetHandle();
    iterator->Serialize(next);
    iterator->Serialize(inside);
    link->next = Ref32<Link>::FromHandle(next);
    link->inside = Ref32<uint8_t>::FromHandle(inside);
    link->atom = iterator->FixupAtom(link->atom);
    // A damaged image may name any object: only the handles are kept.
    return true;
}

// Sink for the save: the padding goes in before the data, so a padding of 4 and a size of 12
// append 16 bytes. With size 0 the data pointer is not used at all.
bool Collect(const void* data, uint32_t size, uint32_t padding, void* user) {
    auto* out = static_cast<std::vector<uint8_t>*>(user);
    out->insert(out->end(), padding, 0);
    if (size != 0) out->insert(out->end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    return true;
}

const std::vector<uint8_t>& SavedImage() {
    static const std::vector<uint8_t> image = [] {
        qv::core::debug::SetAssertHook(QuietAssert);
        // Static because later loads still look up types in this registry after the lambda has
        // returned.
        alignas(16) static uint8_t registry[16384];
        qv::core::atom::InitializeProcessAtomTable();
        qvArenaOpen(registry, sizeof registry, GetDefaultArenaIdMap());
        RegisterArenaType(GetArenaTypeRegistry(), kTypeLink, LinkUnfix, LinkRefix, LinkFixup, nullptr, alignof(Link));
        const uint16_t atom = qv::core::atom::GetProcessAtomTable()->Register("fuzz");

        alignas(4) static uint8_t sections[256];
        const uint32_t types[] = {kTypeLink};
        WriteArenaSectionsBlock(sections, 0x7001, types, 1, nullptr, 0);
        qv::ResourceDescriptor pool(256, 16);
        pool.GetBaseResourceDescriptor(1) = {32, 8};
        const qv::ResourceDescriptor descriptor = Arena::GetResourceDescriptor(8, false, 0x7001, sections, pool);
        qv::Resource memory = qv::GetDefaultAllocator()->Allocate(descriptor, "fuzz arena");
        Arena* arena = Arena::Initialize(memory, 8, false, 0x7001, sections, pool, nullptr);
        uint32_t indices[2];
        Link* links[2];
        for (int i = 0; i < 2; ++i) {
            qv::ResourceDescriptor d(sizeof(Link), 4);
            // Only the second link asks for a part in base resource 1, taking 16 of the 32 bytes
            // in the pool; the null test below covers the entry without one.
            if (i == 1) d.GetBaseResourceDescriptor(1) = {16, 8};
            qv::Resource r = arena->Allocate(d);
            // Both parts are filled so that no uninitialised bytes can reach the image.
            std::memset(r.GetMainMemory(), 0, sizeof(Link));
            if (r.GetBaseResource(1) != nullptr) std::memset(r.GetBaseResource(1), 0xEE, 16);
            indices[i] = arena->AddObject(r, kTypeLink, d);
            links[i] = static_cast<Link*>(r.GetMainMemory());
        }
        // Only the first link gets a next; the second keeps the zero from memset, which is the
        // null reference in the image.
        links[0]->next = Ref32<Link>::FromHandle(arena->GetEntryRef(indices[1]));
        links[0]->atom = atom;
        links[1]->atom = atom;
        const qv::core::ref::RefHandle mid = qv::core::ref::RefTable::AcquireBlock(1, &image);
        // The handle points four bytes into the first link, so the second link's reference leads
        // inside an object and not to its start.
        qv::core::ref::RefTable::Set(mid, reinterpret_cast<uint8_t*>(links[0]) + 4);
        links[1]->inside = Ref32<uint8_t>::FromHandle(mid);

        std::vector<uint8_t> out;
        ArenaIterator iterator;
        Arena::UnfixStart(arena, &iterator, 0);
        while (Arena::UnfixNext(&iterator)) {
        }
        // Collect is attached to this pass alone, and the unfix loop has run to its end before it
        // starts.
        Arena::RefixStart(&iterator, Collect, &out);
        while (Arena::RefixNext(&iterator)) {
        }
        // The arena lives in memory and its second link names mid, so the arena goes first and the
        // block is freed last.
        arena->Release();
        qv::core::ref::RefTable::ReleaseBlock(mid);
        qv::GetDefaultAllocator()->Free(memory);
        return out;
    }();
    return image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t>& image = SavedImage();
    static ArenaGroupStorage storage(64);
    size_t length = image.size();
    if (size >= 4) {
        uint32_t cut;
        std::memcpy(&cut, data, 4);
        // The length runs from 0 to the full size inclusive: for an image of 1000 bytes, a cut of
        // 1000 keeps it whole and 1001 gives 0.
        length = cut % (image.size() + 1);
        data += 4;
        size -= 4;
    }
    // aligned_alloc wants a multiple of the alignment, and the extra 64 keeps the request above
    // zero for an empty image: length 0 gives 64 and length 100 gives 192.
    const size_t rounded = (length + 63) / 64 * 64 + 64;
    auto* block = static_cast<uint8_t*>(std::aligned_alloc(64, rounded));
    std::memcpy(block, image.data(), length);
    // An empty image would make the modulo below divide by zero, hence the length test. Positions
    // wrap into the cut image, and fewer than 5 trailing bytes are ignored.
    for (; size >= 5 && length != 0; data += 5, size -= 5) {
        uint32_t position;
        std::memcpy(&position, data, 4);
        block[position % length] ^= data[4];
    }
    Arena* arena = Arena::InitializeFromMemoryDump(block, length, nullptr, storage.GetGroup());
    // Null is a normal outcome, a refused image. A loaded arena lies in the block, so it is
    // released before the block is freed.
    if (arena != nullptr) arena->Release();
    std::free(block);
    return 0;
}
