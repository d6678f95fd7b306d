// StringPool: the constants' static buffers, the interning table and its
// statistics.
#include "kiv/script/string/string_pool.h"

#include <cstring>
#include <utility>

#include "kiv/script/core/kiv_assert.h"
#include "kiv/script/core/kiv_spin_lock.h"
#include "kiv/script/memory/ferul_pool_manager.h"
#include "kiv/script/memory/pool_layout.h"

namespace {

// Each constant's buffer: count 1, capacity 1 (below every text's length,
// which marks it constant), then the text and zeros up to 256 bytes.
using ConstantBuffer = VyStringStaticBuffer<256>;

template <size_t... I>
constexpr auto MakeConstantBuffers(std::index_sequence<I...>) {
    struct Buffers {
        ConstantBuffer buffers[sizeof...(I)];
    };
    return Buffers{{ConstantBuffer(kKivStringCodeTexts[I], 1, 1)...}};
}

constinit auto sConstantBuffers = MakeConstantBuffers(std::make_index_sequence<SC_NumStringCodes>());
static_assert(sizeof(ConstantBuffer) == 264);

VyStringC saConstant[SC_NumStringCodes];

KivSpinLock sLock;
FERUL_PoolManager* sPool = nullptr;
KivString** sBuckets = nullptr;
uint32_t sBucketCount = 0;
KivStringPoolValueOps sOps = {};
StringPool::Statistics sStats = {};

// Saving estimates: another user of an entry saves a string buffer of its
// own; an entry costs its chain link.
int32_t PerUserSaving(int32_t length) {
    using namespace KivPoolLayout;
    return static_cast<int32_t>(RoundUp(static_cast<uint32_t>(length) + 9 + kMemAllocPrefix, kGranule));
}
constexpr int32_t kEntryCost = -static_cast<int32_t>(sizeof(void*));

void AddSaved(int32_t bytes) {
    sStats.bytesSaved += bytes;
    if (sStats.bytesSaved > sStats.bytesSavedPeak) sStats.bytesSavedPeak = sStats.bytesSaved;
}

void CountOutstanding(int32_t delta) {
    sStats.outstandingReferences += delta;
    if (sStats.outstandingReferences > sStats.outstandingReferencesPeak) {
        sStats.outstandingReferencesPeak = sStats.outstandingReferences;
    }
}

// Unlinks `value` from its bucket's chain; false when it is not there.
bool Unlink(KivString** bucket, KivString* value) {
    KivString* previous = nullptr;
    for (KivString* entry = *bucket; entry != nullptr; previous = entry, entry = sOps.getNext(entry)) {
        if (entry != value) continue;
        if (previous == nullptr) {
            *bucket = sOps.getNext(entry);
        } else {
            sOps.setNext(previous, sOps.getNext(entry));
        }
        sOps.setNext(entry, nullptr);
        return true;
    }
    return false;
}

// The listed entry for `text`, counted as one use more; null when there is
// none. Under the lock.
KivString* UseListed(uint16_t hash, const char* text) {
    for (KivString* entry = sBuckets[hash % sBucketCount]; entry != nullptr; entry = sOps.getNext(entry)) {
        const VyStringC& string = sOps.getString(entry);
        if (string.CalculateHashValue() != hash || !string.Equal(text)) continue;
        CountOutstanding(1);
        const int32_t root = sOps.getGCRoot(entry);
        if (root < StringPool::kMaxGCRoot) {
            sOps.setGCRoot(entry, root + 1);
            // Pinned now: the entry no longer goes with its first user, who
            // saves a buffer from here on as every other user does. Each
            // release takes one user's saving back, so the entry's own cost
            // is what is left for shut-down to give back.
            if (root + 1 == StringPool::kMaxGCRoot) AddSaved(PerUserSaving(string.GetLength()));
        }
        AddSaved(PerUserSaving(string.GetLength()));
        return entry;
    }
    return nullptr;
}

// Counts one use of a listed value less; true when that was its last use
// and it left its bucket (the caller then drops the pool's reference).
bool Unuse(KivString* value) {
    KivSpinLockScope lock(sLock);
    if (sBuckets == nullptr) return false;
    const VyStringC& string = sOps.getString(value);
    KivString** bucket = &sBuckets[string.CalculateHashValue() % sBucketCount];
    bool found = false;
    for (KivString* entry = *bucket; entry != nullptr && !found; entry = sOps.getNext(entry)) found = entry == value;
    KIV_ASSERT_AS(found, "bFound");
    if (!found) return false;
    CountOutstanding(-1);
    const int32_t root = sOps.getGCRoot(value);
    if (root == StringPool::kMaxGCRoot) {
        AddSaved(-PerUserSaving(string.GetLength()));
        return false;
    }
    sOps.setGCRoot(value, root - 1);
    if (root > 1) {
        AddSaved(-PerUserSaving(string.GetLength()));
        return false;
    }
    AddSaved(-kEntryCost);
    --sStats.pooledStrings;
    const bool unlinked = Unlink(bucket, value);
    KIV_ASSERT_AS(unlinked, "pLocalString != NULL");
    return true;
}

}  // namespace

bool StringPool::Initialize(FERUL_PoolManager& generalPool, uint32_t bucketCount, const KivStringPoolValueOps& ops) {
    KIV_ASSERT(bucketCount > 0);
    if (bucketCount == 0) return false;
    auto* buckets = static_cast<KivString**>(generalPool.MemAlloc(bucketCount * sizeof(KivString*)));
    if (buckets == nullptr) return false;
    std::memset(buckets, 0, bucketCount * sizeof(KivString*));
    KivSpinLockScope lock(sLock);
    KIV_ASSERT(sBuckets == nullptr);
    if (sBuckets != nullptr) {
        generalPool.MemFree(buckets, bucketCount * sizeof(KivString*));
        return false;
    }
    sPool = &generalPool;
    sBuckets = buckets;
    sBucketCount = bucketCount;
    sOps = ops;
    sStats = {};
    for (int i = 0; i < SC_NumStringCodes; ++i) saConstant[i].SetConstantValue(&sConstantBuffers.buffers[i].header);
    return true;
}

void StringPool::Shutdown() {
    // Bucket by bucket, the chain comes off under the lock and the pool's
    // references go with it free: a value that goes may release others.
    for (uint32_t b = 0;; ++b) {
        KivString* chain = nullptr;
        {
            KivSpinLockScope lock(sLock);
            if (sBuckets == nullptr || b >= sBucketCount) break;
            chain = sBuckets[b];
            sBuckets[b] = nullptr;
            for (KivString* entry = chain; entry != nullptr; entry = sOps.getNext(entry)) {
                KIV_ASSERT_AS(sOps.getGCRoot(entry) == kMaxGCRoot, "pString->getGCRoot() == KivValue::MAX_GCROOT");
                KIV_ASSERT_AS(sOps.getRefCount(entry) == 1, "pString->getRefCount() == 1");
                AddSaved(-kEntryCost);
                --sStats.pooledStrings;
            }
        }
        if (chain == nullptr) continue;
        while (KivString* entry = chain) {
            chain = sOps.getNext(entry);
            sOps.setNext(entry, nullptr);
            sOps.release(entry);
        }
        if (sOps.flushDelayedRelease != nullptr) sOps.flushDelayedRelease();
    }
    KivString** buckets = nullptr;
    uint32_t bucketCount = 0;
    {
        KivSpinLockScope lock(sLock);
        if (sBuckets == nullptr) return;
        KIV_ASSERT_AS(sStats.bytesSaved == 0, "sCurrentMemorySaved == 0");
        buckets = sBuckets;
        bucketCount = sBucketCount;
        sBuckets = nullptr;
        sBucketCount = 0;
        for (VyStringC& constant : saConstant) {
            KIV_ASSERT_AS(constant.GetInternalRefCount() == 1, "saConstant[i].GetInternalRefCount() == 1");
            constant.ClearConstantValue();
        }
    }
    sPool->MemFree(buckets, bucketCount * sizeof(KivString*));
}

const VyStringC& StringPool::GetString(StringCode code) {
    KIV_ASSERT(code >= 0 && code < SC_NumStringCodes);
    const VyStringC& constant = saConstant[code >= 0 && code < SC_NumStringCodes ? code : 0];
    KIV_ASSERT_AS(constant.IsEmpty() == false, "saConstant[eSC].IsEmpty() == false");
    return constant;
}

const VyStringC* StringPool::FindConstant(const char* text) {
    KIV_ASSERT(text != nullptr);
    if (text == nullptr) return nullptr;
    KivSpinLockScope lock(sLock);
    const size_t length = std::strlen(text);
    for (const VyStringC& constant : saConstant) {
        if (static_cast<size_t>(constant.GetLength()) == length && !constant.IsEmpty() && constant.EqualNoCase(text)) {
            return &constant;
        }
    }
    return nullptr;
}

bool StringPool::CheckConstants() {
    KivSpinLockScope lock(sLock);
    for (int i = 0; i < SC_NumStringCodes; ++i) {
        if (saConstant[i].IsEmpty()) return false;
        if (i > 0 && saConstant[i].EqualNoCase(saConstant[i - 1])) return false;
    }
    return true;
}

KivString* StringPool::Intern(const char* text) {
    KIV_ASSERT(text != nullptr);
    if (text == nullptr) return nullptr;
    const uint16_t hash = VyStringC::HashText(text);
    {
        KivSpinLockScope lock(sLock);
        KIV_ASSERT(sBuckets != nullptr);
        if (sBuckets == nullptr) return nullptr;
        if (KivString* listed = UseListed(hash, text)) return listed;
    }
    // Made with the lock free: making a value may ask the host for memory.
    KivString* entry = sOps.create(VyStringC(text));
    if (entry == nullptr) return nullptr;
    sOps.addRef(entry);  // the pool's reference
    KivString* listed = nullptr;
    {
        KivSpinLockScope lock(sLock);
        listed = sBuckets != nullptr ? UseListed(hash, text) : nullptr;  // made meanwhile on another thread
        if (listed == nullptr && sBuckets != nullptr) {
            const VyStringC& string = sOps.getString(entry);
            KIV_ASSERT_AS(hash == string.CalculateHashValue(), "uHash == pString->str.GetHashValue()");
            KIV_ASSERT_AS(sOps.getGCRoot(entry) == 0, "pString->getGCRoot() == 0");
            KivString** bucket = &sBuckets[hash % sBucketCount];
            sOps.setNext(entry, *bucket);
            *bucket = entry;
            sOps.setGCRoot(entry, 1);
            CountOutstanding(1);
            AddSaved(kEntryCost);
            if (++sStats.pooledStrings > sStats.pooledStringsPeak) sStats.pooledStringsPeak = sStats.pooledStrings;
            return entry;
        }
    }
    sOps.release(entry);  // never listed
    return listed;
}

void StringPool::Release(KivString* value) {
    KIV_ASSERT(value != nullptr);
    if (value == nullptr || !Unuse(value)) return;
    sOps.release(value);  // the pool's reference, with the lock free: the value may go
}



StringPool::Statistics StringPool::GetStatistics() {
    KivSpinLockScope lock(sLock);
    return sStats;
}
