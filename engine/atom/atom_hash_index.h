// qv::core::atom::AtomHashIndex: an open-addressed index from strings to
// atom ids, kept beside a DynamicAtomTable's blocks so that a look-up costs
// one hash and about one probe however many blocks the table has. Each slot
// holds the registered string's address in its block (blocks never move), its
// length and a hash of its own, so a probe compares bytes only on a likely
// hit. The slots come from the table's resource allocator; when they cannot
// be had the index says so and the table searches its blocks instead.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qv {
class IResourceAllocator;
}

namespace qv::core::atom {

class AtomHashIndex {
  public:
    // A string's length and hash, worked out once per look-up.
    struct Key {
        const char* string;
        uint32_t length;
        uint32_t hash;
    };
    static Key MakeKey(const char* string);

    AtomHashIndex() = default;
    AtomHashIndex(const AtomHashIndex&) = delete;
    AtomHashIndex& operator=(const AtomHashIndex&) = delete;

    // False once an insertion could not get memory: the index misses atoms.
    bool Usable() const { return usable; }
    // The id of the key's string, or false.
    bool Find(const Key& key, uint16_t& atomID) const;
    // Adds a string that is not in the index; `stored` is the table's copy.
    void Insert(const Key& key, const char* stored, uint16_t atomID, qv::IResourceAllocator& allocator);
    // Frees the slots and makes the index usable again (empty).
    void Release(qv::IResourceAllocator& allocator);

  private:
    struct Slot {
        const char* string;  // null: empty
        uint32_t hash;
        uint16_t length;
        uint16_t id;
    };
    bool Grow(qv::IResourceAllocator& allocator);
    void Place(const Slot& slot);

    Slot* slots = nullptr;
    uint32_t mask = 0;  // slot count - 1, a power of two minus one
    uint32_t count = 0;
    bool usable = true;
};

}  // namespace qv::core::atom
