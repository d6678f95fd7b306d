// Snapshot merge sort for arrays.
#include "kiv/script/natives/array/kiv_array_sort.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "kiv/script/core/kiv_assert.h"
#include "kiv/script/memory/kiv_runtime_pools.h"
#include "kiv/script/natives/array/kiv_array.h"
#include "kiv/script/natives/common/kiv_native_call.h"
#include "kiv/script/string/vy_string.h"
#include "kiv/script/value/kiv_native_hash.h"
#include "kiv/script/value/kiv_value_statics.h"

namespace {

// Sorts a script array by element text, by a script comparison function or by a field of its
// elements. The entry points take a Snapshot of the slots, merge-sort a list of indexes into it,
// and write the values back in the sorted order. The sort leaves the array itself alone until
// WriteBack, so a comparison function that changes it does not disturb the merge, and a failed
// buffer allocation stores nothing. Where texts are compared, they are built once per element
// before the merge and looked up by snapshot index.
constexpr uint32_t kSortCallKind = 0x1000000;

// A block of `count` T from the general pool, constructed and destroyed here.
template <class T>
class PoolBuffer {
  public:
    explicit PoolBuffer(int32_t count) : mCount(count) {
        FERUL_PoolManager* pool = KivGetGeneralPool();
        if (count <= 0 || pool == nullptr) return;
        mData = static_cast<T*>(pool->MemAlloc(sizeof(T) * static_cast<size_t>(count)));
        if (mData != nullptr) {
            for (int32_t i = 0; i < count; ++i) new (&mData[i]) T();
        }
    }
    ~PoolBuffer() {
        if (mData == nullptr) return;
        for (int32_t i = 0; i < mCount; ++i) mData[i].~T();
        KivGetGeneralPool()->MemFree(mData, sizeof(T) * static_cast<size_t>(mCount));
    }
    PoolBuffer(const PoolBuffer&) = delete;
    PoolBuffer& operator=(const PoolBuffer&) = delete;
    T* Data() { return mData; }
    // An empty request needs no block and counts as success, so sorting an empty array passes the
    // Ok checks with null data.
    bool Ok() const { return mCount <= 0 || mData != nullptr; }

  private:
    T* mData = nullptr;
    int32_t mCount;
};

// Bottom-up merge sort of `order` (indexes into the snapshot); `less(a, b)`
// is "b must not come before a", i.e. compare(a, b) <= 0 keeps a first.
template <class Compare>
bool MergeSort(int32_t* order, int32_t n, Compare compare) {
    PoolBuffer<int32_t> scratch(n);
    if (!scratch.Ok()) return false;
    int32_t* from = order;
    int32_t* to = scratch.Data();
    // Each pass doubles the run length and swaps the two buffers: n = 5 takes widths 1, 2 and 4,
    // three swaps, so the result ends in scratch and is copied back below.
    for (int32_t width = 1; width < n; width *= 2) {
        for (int32_t lo = 0; lo < n; lo += 2 * width) {
            // Both bounds are clamped to n, so a run without a partner is just copied: with n = 5
            // and width 2, lo = 4 gives mid = hi = 5.
            const int32_t mid = lo + width < n ? lo + width : n;
            const int32_t hi = lo + 2 * width < n ? lo + 2 * width : n;
            // The later run wins only on a negative result, so ties keep their order; a comparison
            // that contradicts itself still yields each index once, because i and j only move
            // forward within their runs.
            int32_t i = lo, j = mid, k = lo;
            while (i < mid && j < hi) to[k++] = compare(from[j], from[i]) < 0 ? from[j++] : from[i++];
            while (i < mid) to[k++] = from[i++];
            while (j < hi) to[k++] = from[j++];
        }
        int32_t* t = from;
        from = to;
        to = t;
    }
    if (from != order) std::memcpy(order, from, sizeof(int32_t) * static_cast<size_t>(n));
    return true;
}

// The slots as they were, each held with a reference for the sort's run.
class Snapshot {
  public:
    explicit Snapshot(KivArray& array) : mArray(array), mCount(array.GetLength()), mValues(mCount), mOrder(mCount) {
        if (!Ok()) return;
        for (int32_t i = 0; i < mCount; ++i) {
            KivValue* value = array.Slots()[i];
            // The references keep the elements alive even if a comparison function removes them
            // from the array during the sort.
            KivAddRef(value);
            mValues.Data()[i] = value;
            mOrder.Data()[i] = i;
        }
    }
    ~Snapshot() {
        if (!Ok()) return;
        for (int32_t i = 0; i < mCount; ++i) KivRelease(mValues.Data()[i]);
    }
    bool Ok() const { return mValues.Ok() && mOrder.Ok(); }
    int32_t Count() const { return mCount; }
    KivValue* Value(int32_t i) { return mValues.Data()[i]; }
    int32_t* Order() { return mOrder.Data(); }

    // Stores the sorted order into the array.
    void WriteBack() {
        // A comparison function may have changed the array meanwhile, so room for the whole
        // snapshot is ensured again and a shortened array gets its length back; elements appended
        // past mCount stay.
        if (mCount == 0 || !mArray.EnsureCapacity(mCount)) return;
        KivValue** slots = mArray.Slots();
        for (int32_t i = 0; i < mCount; ++i) {
            KivValue* value = mValues.Data()[mOrder.Data()[i]];
            KivAddRef(value);
            KivValue* old = slots[i];
            slots[i] = value;
            KivRelease(old);
        }
        if (mArray.GetLength() < mCount) mArray.SetLength(mCount);
    }

  private:
    KivArray& mArray;
    // Declared ahead of the two buffers because members are initialised in declaration order and
    // both are sized from mCount.
    int32_t mCount;
    PoolBuffer<KivValue*> mValues;
    PoolBuffer<int32_t> mOrder;
};

void TextOf(const KivValue* value, VyStringC& out) {
    if (value == nullptr) value = KivValueStatics::Undefined();
    value->toString(out);
}

}  // namespace

void KivSortArrayByText(KivArray& array) {
    Snapshot snapshot(array);
    PoolBuffer<VyStringC> texts(snapshot.Count());
    if (!snapshot.Ok() || !texts.Ok()) return;
    // Texts compare byte by byte, so numbers sort as text: "10" comes before "9".
    for (int32_t i = 0; i < snapshot.Count(); ++i) TextOf(snapshot.Value(i), texts.Data()[i]);
    VyStringC* t = texts.Data();
    if (!MergeSort(snapshot.Order(), snapshot.Count(),
                   [t](int32_t a, int32_t b) { return std::strcmp(t[a].c_str(), t[b].c_str()); })) {
        return;
    }
    snapshot.WriteBack();
}

void KivSortArrayWithFunction(KivArray& array, KivValue* function) {
    KIV_ASSERT_AS(function != nullptr && function->isScriptFunction(), "pFunction->isScriptFunction()");
    Snapshot snapshot(array);
    if (!snapshot.Ok()) return;
    const KivScriptCallHooks& hooks = KivGetScriptCallHooks();
    KivValue* self = hooks.functionObject != nullptr && function != nullptr ? hooks.functionObject(function) : nullptr;
    KivValue* undefined = KivValueStatics::Undefined();
    auto compare = [&](int32_t a, int32_t b) {
        if (function == nullptr) return 0;
        KivValue* args[2] = {snapshot.Value(a), snapshot.Value(b)};
        // Emptied slots are null in the snapshot; the script receives undefined in their place.
        for (KivValue*& arg : args) {
            if (arg == nullptr) arg = undefined;
        }
        KivValue* result =
            KivCallScriptFunction(self, function, 2, args, "KivArraySortScriptFunction", kSortCallKind);
        // Read before the release, which may destroy the result.
        const int32_t order = result->toInteger();
        result->Release();
        return order;
    };
    if (!MergeSort(snapshot.Order(), snapshot.Count(), compare)) return;
    snapshot.WriteBack();
}

void KivSortArrayOnField(KivArray& array, const VyStringC& field) {
    Snapshot snapshot(array);
    const int32_t n = snapshot.Count();
    PoolBuffer<VyStringC> texts(n);
    PoolBuffer<int32_t> kinds(n);  // 0 other, 1 object with the field, 2 object without, 3 array
    if (!snapshot.Ok() || !texts.Ok() || !kinds.Ok()) return;
    // The same name serves as an index for array elements: "2" picks element 2, and a name without
    // a number reads as 0, so it picks the first element.
    const int32_t element = std::atoi(field.c_str());
    for (int32_t i = 0; i < n; ++i) {
        KivValue* value = snapshot.Value(i);
        int32_t& kind = kinds.Data()[i];
        kind = 0;
        if (value != nullptr && value->isObject()) {
            KivValue* member = value->GetNativeHashVirtual()->Lookup(field);
            kind = member != nullptr ? 1 : 2;
            if (member != nullptr) member->toString(texts.Data()[i]);
        } else if (value != nullptr && value->isArray()) {
            kind = 3;
            static_cast<KivArray*>(value)->GetAt(element)->toString(texts.Data()[i]);
        }
    }
    VyStringC* t = texts.Data();
    int32_t* k = kinds.Data();
    auto compare = [t, k](int32_t a, int32_t b) {
        const bool objects = (k[a] == 1 || k[a] == 2) && (k[b] == 1 || k[b] == 2);
        // Two objects are ordered only when both have the field; with it missing on either side
        // they tie.
        if (objects) return k[a] == 1 && k[b] == 1 ? std::strcmp(t[a].c_str(), t[b].c_str()) : 0;
        if (k[a] == 3 && k[b] == 3) return std::strcmp(t[a].c_str(), t[b].c_str());
        KIV_ASSERT_AS(false, "NOT_REACHED");
        return 0;
    };
    if (!MergeSort(snapshot.Order(), n, compare)) return;
    snapshot.WriteBack();
}
