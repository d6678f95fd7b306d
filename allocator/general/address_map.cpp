// AddressMap: buckets grow to keep at most one entry per two buckets.
#include "allocator/general/address_map.h"

#include <cstdlib>
#include <cstring>

namespace Vy::Allocator {

namespace {
// A null mpAllocate or mpFree stands for these two, so a default-built map works without any
// setup.
void* RuntimeAllocate(size_t size, void*) { return malloc(size); }
void RuntimeFree(void* memory, void*) { free(memory); }
}  // namespace

AddressMap::AddressMap(AllocateFunction allocate, FreeFunction release, void* context) {
    SetFunctions(allocate, release, context);
}

// Ignored once nodes or a bucket array exist, because they must go back through the function
// paired with the one that obtained them. After Clear(false) the kept array alone still blocks the
// change.
void AddressMap::SetFunctions(AllocateFunction allocate, FreeFunction release, void* context) {
    if (mnElementCount || mpBuckets) return;
    mpAllocate = allocate;
    mpFree = release;
    mpContext = context;
}

bool AddressMap::Insert(uintptr_t key, uintptr_t value) {
    AllocateFunction allocate = mpAllocate ? mpAllocate : &RuntimeAllocate;
    // Counted before the growth test so that the test includes the new entry; a failed node
    // allocation takes it back.
    ++mnElementCount;
    // True once entries reach half the buckets: with 4096 buckets, the 2048th entry gives 8192 >=
    // 8192 and asks for 8193. An empty map has 0 buckets, so its first insert asks for
    // kMinBucketCount.
    if (4 * mnElementCount >= 2 * mnBucketCount) {
        const size_t wanted = 2 * mnBucketCount + 1;
        Rehash(wanted > kMinBucketCount ? wanted : kMinBucketCount);
    }
    // A failed growth is tolerated while an older array exists, as chains just get longer. Without
    // any array there is nowhere to link a node, so the insert fails.
    Node* node = mnBucketCount ? static_cast<Node*>(allocate(sizeof(Node), mpContext)) : nullptr;
    if (!node) {
        --mnElementCount;
        return false;
    }
    // Computed after Rehash, since the bucket depends on the current bucket count.
    const size_t bucket = BucketOf(key);
    *node = Node{key, value, mpBuckets[bucket]};
    mpBuckets[bucket] = node;
    return true;
}

bool AddressMap::Find(uintptr_t key, uintptr_t* value) const {
    if (!mnBucketCount) return false;
    for (const Node* node = mpBuckets[BucketOf(key)]; node; node = node->mpNext) {
        if (node->mKey == key) {
            if (value) *value = node->mValue;
            return true;
        }
    }
    return false;
}

bool AddressMap::Remove(uintptr_t key) {
    if (!mnBucketCount) return false;
    FreeFunction release = mpFree ? mpFree : &RuntimeFree;
    // `link` addresses the pointer that leads to the node, so a chain's head and its inner nodes
    // are unlinked the same way.
    for (Node** link = &mpBuckets[BucketOf(key)]; *link; link = &(*link)->mpNext) {
        if ((*link)->mKey == key) {
            Node* node = *link;
            *link = node->mpNext;
            release(node, mpContext);
            --mnElementCount;
            return true;
        }
    }
    return false;
}

bool AddressMap::Rekey(uintptr_t oldKey, uintptr_t newKey) {
    if (!mnBucketCount) return false;
    for (Node** link = &mpBuckets[BucketOf(oldKey)]; *link; link = &(*link)->mpNext) {
        if ((*link)->mKey == oldKey) {
            Node* node = *link;
            *link = node->mpNext;
            // The key changes only after the node has left its old chain, because the key decides
            // which bucket a lookup searches.
            node->mKey = newKey;
            const size_t bucket = BucketOf(newKey);
            node->mpNext = mpBuckets[bucket];
            mpBuckets[bucket] = node;
            return true;
        }
    }
    return false;
}

void AddressMap::Rehash(size_t bucketCount) {
    // An allocate function that inserts into this same map would otherwise start a second rehash
    // inside the first.
    if (mbRehashing) return;
    mbRehashing = true;
    AllocateFunction allocate = mpAllocate ? mpAllocate : &RuntimeAllocate;
    Node** buckets = static_cast<Node**>(allocate(bucketCount * sizeof(Node*), mpContext));
    if (buckets) {
        memset(buckets, 0, bucketCount * sizeof(Node*));
        for (size_t i = 0; i < mnBucketCount; ++i) {
            for (Node* node = mpBuckets[i]; node;) {
                Node* next = node->mpNext;
                // Same formula as BucketOf, but with the new count, as mnBucketCount still holds
                // the old one. Key 65536 moves from bucket 0 of 4096 to bucket 8192 of 8193.
                const size_t bucket = (node->mKey / 8) % bucketCount;
                node->mpNext = buckets[bucket];
                buckets[bucket] = node;
                node = next;
            }
        }
        // The nodes were relinked rather than copied, so just the old array is released. If the
        // new array could not be obtained, the old one stays in use untouched.
        if (mpBuckets) (mpFree ? mpFree : &RuntimeFree)(mpBuckets, mpContext);
        mpBuckets = buckets;
        mnBucketCount = bucketCount;
    }
    mbRehashing = false;
}

void AddressMap::Clear(bool freeBuckets) {
    FreeFunction release = mpFree ? mpFree : &RuntimeFree;
    for (size_t i = 0; i < mnBucketCount; ++i) {
        for (Node* node = mpBuckets[i]; node;) {
            Node* next = node->mpNext;
            release(node, mpContext);
            node = next;
        }
        // A kept array must not point at released nodes, since later lookups walk it again.
        mpBuckets[i] = nullptr;
    }
    mnElementCount = 0;
    if (freeBuckets && mpBuckets) {
        release(mpBuckets, mpContext);
        mpBuckets = nullptr;
        mnBucketCount = 0;
    }
}

void AddressMap::Forget() {
    mpBuckets = nullptr;
    mbRehashing = false;
    mnBucketCount = 0;
    mnElementCount = 0;
}

}  // namespace Vy::Allocator
