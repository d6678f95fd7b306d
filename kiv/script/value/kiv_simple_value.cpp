// Simple values: general-pool blocks, the boolean singletons, extern, and
// the lookup and register arrays.
#include "kiv/script/value/kiv_simple_value.h"

#include <new>

#include "kiv/script/core/kiv_assert.h"
#include "kiv/script/memory/kiv_runtime_pools.h"
#include "kiv/script/string/vy_string.h"
#include "kiv/script/value/kiv_value_runtime.h"

namespace {

// Supplies uncollected values with general-pool memory and keeps shared ones: the two booleans,
// and the lookup and register arrays, which go through the same build and free templates.
// InitStatics has to run before KivBoolean::Create, and an InitArray before GetLookup or
// GetRegister can answer anything but null. Assignments to members of extern are turned into text
// and passed to the installed handler.
KivBoolean* spBooleanFalse = nullptr;
KivBoolean* spBooleanTrue = nullptr;

// One block of `count` pinned values, entry n holding n.
template <class T>
struct PinnedArray {
    T* values = nullptr;
    int32_t count = 0;
};
PinnedArray<KivLookup> sLookups;
PinnedArray<KivRegister> sRegisters;

template <class T, class Make>
bool BuildArray(PinnedArray<T>& array, int32_t size, Make make) {
    // A repeated call keeps the first array and answers true, even when it asks for another size.
    if (array.values != nullptr) return true;
    FERUL_PoolManager* pool = KivGetGeneralPool();
    if (pool == nullptr || size <= 0) return false;
    void* block = pool->MemAlloc(static_cast<size_t>(size) * sizeof(T));
    if (block == nullptr) return false;
    array.values = static_cast<T*>(block);
    // The block is raw memory, so `make` has to construct each entry in place. The count is set
    // afterwards because FreeArray destroys that many entries.
    for (int32_t i = 0; i < size; ++i) make(static_cast<T*>(block) + i, i);
    array.count = size;
    return true;
}

template <class T>
void FreeArray(PinnedArray<T>& array) {
    if (array.values == nullptr) return;
    for (int32_t i = 0; i < array.count; ++i) {
        array.values[i].SetDestroyedGC();
        // The entries share one block, so each destructor is called directly; delete would hand
        // the pool a pointer into the middle of the block.
        array.values[i].~T();
    }
    if (FERUL_PoolManager* pool = KivGetGeneralPool()) {
        // The byte size is worked out from the count and must equal the size allocated, so the
        // count is reset only after this call.
        pool->MemFree(array.values, static_cast<size_t>(array.count) * sizeof(T));
    }
    array.values = nullptr;
    array.count = 0;
}

}  // namespace

void* KivSimpleValue::operator new(size_t size) noexcept {
    FERUL_PoolManager* pool = KivGetGeneralPool();
    return pool != nullptr ? pool->MemAlloc(size) : nullptr;
}

void KivSimpleValue::operator delete(void* block, size_t size) {
    if (FERUL_PoolManager* pool = KivGetGeneralPool()) pool->MemFree(block, size);
}

bool KivExtern::SetMember(const VyStringC& name, KivValue* value) {
    VyStringC text;
    if (value != nullptr) value->toString(text);
    // Without a handler the assignment is dropped, yet the answer is still true.
    if (KivSetExternVariableFn handler = KivGetExternVariableHandler()) handler(name.c_str(), text.c_str());
    return true;
}

KivBoolean* KivBoolean::Create(bool value) {
    KIV_ASSERT(spBooleanFalse != NULL && spBooleanTrue != NULL);
    return value ? spBooleanTrue : spBooleanFalse;
}

void KivBoolean::InitStatics() {
    if (spBooleanFalse != nullptr && spBooleanTrue != nullptr) return;
    // Each singleton is tested on its own, so if the pool refused one of them earlier, another
    // call makes just that one.
    if (spBooleanFalse == nullptr) spBooleanFalse = new KivBoolean(false);
    if (spBooleanTrue == nullptr) spBooleanTrue = new KivBoolean(true);
}

void KivBoolean::DestroyStatics() {
    // Release does nothing on a pinned value, so the singletons are destroyed explicitly. Clearing
    // each pointer lets InitStatics make them again.
    for (KivBoolean** singleton : {&spBooleanFalse, &spBooleanTrue}) {
        if (*singleton == nullptr) continue;
        (*singleton)->KivValue::Destroy();
        *singleton = nullptr;
    }
}

bool KivLookup::InitArray(int32_t size) {
    return BuildArray(sLookups, size, [](KivLookup* place, int32_t index) {
        KivLookup* lookup = new (place) KivLookup();
        lookup->mnIndex = index;
    });
}
// The leading `::` reaches the template above; a plain FreeArray would find this member function,
// which takes no argument.
void KivLookup::FreeArray() { ::FreeArray(sLookups); }
int32_t KivLookup::GetArraySize() { return sLookups.count; }

bool KivRegister::InitArray(int32_t size) {
    return BuildArray(sRegisters, size, [](KivRegister* place, int32_t index) {
        KivRegister* reg = new (place) KivRegister();
        reg->mnIndex = index;
    });
}
void KivRegister::FreeArray() { ::FreeArray(sRegisters); }
int32_t KivRegister::GetArraySize() { return sRegisters.count; }

KivLookup* GetLookup(int32_t nVal) {
    if (sLookups.values == nullptr || nVal < 0) return nullptr;
    KIV_ASSERT_AS(nVal < sLookups.count,
                  "nVal < s_nMaxLookups && \"Kiv- Please increase the iLookupArraySize member in KivInitParmsT while "
                  "calling initializing Kiv\"");
    // The range is tested again after the assert, so an index past the end still gets null: with
    // 256 entries, 255 answers the last one and 256 answers null.
    return nVal < sLookups.count ? &sLookups.values[nVal] : nullptr;
}

KivRegister* GetRegister(int32_t nVal) {
    if (sRegisters.values == nullptr || nVal < 0) return nullptr;
    KIV_ASSERT_AS(nVal < sRegisters.count,
                  "nVal < s_nMaxRegisters && \"Kiv - Please increase the iRegArraySize member in KivInitParmsT while "
                  "calling initializing Kiv\"");
    return nVal < sRegisters.count ? &sRegisters.values[nVal] : nullptr;
}
