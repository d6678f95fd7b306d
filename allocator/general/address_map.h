// AddressMap: a chained hash map from one address to another, used where an
// allocator has to find a record by block address (the allocation recorder's
// recorded-to-live map, the debug allocator's pointer map). Nodes and the
// bucket array come from a pair of caller functions, by default the C
// runtime's heap, never from the allocator being watched.
//
// Inserting does not look for the key first: a newer entry shadows an older
// one with the same key until it is removed. Not locked.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Vy::Allocator {

class AddressMap {
public:
    using AllocateFunction = void* (*)(size_t size, void* context);
    using FreeFunction = void (*)(void* memory, void* context);

    static constexpr size_t kMinBucketCount = 4096;

    AddressMap() = default;
    AddressMap(AllocateFunction allocate, FreeFunction release, void* context);
    ~AddressMap() { Clear(true); }
    AddressMap(const AddressMap&) = delete;
    AddressMap& operator=(const AddressMap&) = delete;

    // Only while the map is empty.
    void SetFunctions(AllocateFunction allocate, FreeFunction release, void* context);

    // False when no node could be allocated.
    bool Insert(uintptr_t key, uintptr_t value);
    // The newest entry of `key`; false when there is none.
    bool Find(uintptr_t key, uintptr_t* value) const;
    // Removes the newest entry of `key`; false when there is none.
    bool Remove(uintptr_t key);
    // Files the newest entry of `oldKey` under `newKey`, reusing its node, so
    // it cannot fail for lack of memory; false when `oldKey` is not present.
    bool Rekey(uintptr_t oldKey, uintptr_t newKey);
    // Deletes every node, and the bucket array when asked.
    void Clear(bool freeBuckets);
    // Drops everything without freeing it (for memory that is gone already).
    void Forget();
    size_t Size() const { return mnElementCount; }
    size_t BucketCount() const { return mnBucketCount; }

    // Calls `visit` for every entry, in no particular order.
    template <typename Visit>
    void ForEach(Visit visit) const {
        for (size_t i = 0; i < mnBucketCount; ++i)
            for (const Node* node = mpBuckets[i]; node; node = node->mpNext) visit(node->mKey, node->mValue);
    }

private:
    struct Node {
        uintptr_t mKey;
        uintptr_t mValue;
        Node* mpNext;
    };
    size_t BucketOf(uintptr_t key) const { return (key / 8) % mnBucketCount; }
    void Rehash(size_t bucketCount);

    Node** mpBuckets = nullptr;
    bool mbRehashing = false;
    size_t mnBucketCount = 0;
    size_t mnElementCount = 0;
    AllocateFunction mpAllocate = nullptr;  // null: the C runtime heap
    FreeFunction mpFree = nullptr;
    void* mpContext = nullptr;
};

}  // namespace Vy::Allocator
