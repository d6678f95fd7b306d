// AtomHashIndex: linear probing, at most half full, eight bytes hashed per
// step (the string's length is taken first, so no byte past it is read).
#include "engine/atom/atom_hash_index.h"

#include <cstring>

#include "engine/core/resource/resource_allocator.h"

namespace qv::core::atom {
namespace {

// Maps strings to atom ids through a slot array that doubles as it fills. MakeKey computes the
// length and hash once, Find walks from the hash's home slot, and Insert grows the array if needed
// before Place takes the first empty slot. Slots are not removed singly, so a probe can stop at
// the first empty one. Insert does not look for duplicates, so callers must search first.
constexpr uint32_t kFirstSlotCount = 64;

uint64_t Mix(uint64_t h, uint64_t word) {
    h = (h ^ word) * 0xFF51AFD7ED558CCDull;
    return h ^ (h >> 32);
}

}  // namespace

AtomHashIndex::Key AtomHashIndex::MakeKey(const char* string) {
    const size_t length = std::strlen(string);
    uint64_t h = 0x9E3779B97F4A7C15ull ^ length;
    size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        uint64_t word;
        std::memcpy(&word, string + i, 8);
        h = Mix(h, word);
    }
    if (i < length) {
        uint64_t word = 0;
        for (size_t k = 0; i + k < length; ++k) word |= static_cast<uint64_t>(static_cast<uint8_t>(string[i + k])) << (8 * k);
        h = Mix(h, word);
    }
    h *= 0xC4CEB9FE1A85EC53ull;
    return Key{string, static_cast<uint32_t>(length), static_cast<uint32_t>(h ^ (h >> 29))};
}

bool AtomHashIndex::Find(const Key& key, uint16_t& atomID) const {
    if (slots == nullptr) return false;
    // The loop has no other bound: it ends on a miss because at least half of the slots are empty.
    for (uint32_t i = key.hash & mask;; i = (i + 1) & mask) {
        const Slot& slot = slots[i];
        if (slot.string == nullptr) return false;
        if (slot.hash == key.hash && slot.length == key.length &&
            std::memcmp(slot.string, key.string, key.length) == 0) {
            atomID = slot.id;
            return true;
        }
    }
}

void AtomHashIndex::Place(const Slot& slot) {
    uint32_t i = slot.hash & mask;
    while (slots[i].string != nullptr) i = (i + 1) & mask;
    slots[i] = slot;
}

bool AtomHashIndex::Grow(qv::IResourceAllocator& allocator) {
    const uint32_t newCount = slots == nullptr ? kFirstSlotCount : (mask + 1) * 2;
    auto* grown = static_cast<Slot*>(
        allocator.AllocWithAlignment(newCount * sizeof(Slot), alignof(Slot), "DynamicAtomTable index"));
    if (grown == nullptr) return false;
    // Zeroed slots have a null string, which is what marks them empty.
    std::memset(static_cast<void*>(grown), 0, newCount * sizeof(Slot));
    Slot* old = slots;
    const uint32_t oldCount = old == nullptr ? 0 : mask + 1;
    slots = grown;
    mask = newCount - 1;
    // The mask has changed, so entries must be placed anew; their stored hashes save reading the
    // strings again.
    for (uint32_t i = 0; i < oldCount; ++i)
        if (old[i].string != nullptr) Place(old[i]);
    if (old != nullptr) allocator.Free(old);
    return true;
}

void AtomHashIndex::Insert(const Key& key, const char* stored, uint16_t atomID, qv::IResourceAllocator& allocator) {
    if (!usable) return;
    // With 64 slots, the 32nd string still fits (64 > 64 is false), while the 33rd gives 66 > 64
    // and doubles the array to 128.
    if ((count + 1) * 2 > (slots == nullptr ? 0 : mask + 1) && !Grow(allocator)) {
        usable = false;
        return;
    }
    Place(Slot{stored, key.hash, static_cast<uint16_t>(key.length), atomID});
    ++count;
}

void AtomHashIndex::Release(qv::IResourceAllocator& allocator) {
    if (slots != nullptr) allocator.Free(slots);
    slots = nullptr;
    mask = 0;
    count = 0;
    usable = true;
}

}  // namespace qv::core::atom
