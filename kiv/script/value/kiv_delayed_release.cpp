// The runtime's delayed-release vector.
#include "kiv/script/value/kiv_delayed_release.h"

#include <new>

#include "kiv/script/core/kiv_assert.h"
#include "kiv/script/core/kiv_threads.h"
#include "kiv/script/memory/kiv_runtime_pools.h"
#include "kiv/script/value/kiv_value.h"
#include "kiv/script/value/kiv_value_vector.h"

namespace {

void (*sBeforeDestroy)() = nullptr;

}  // namespace

namespace KivDelayedRelease {

KivValueVector* Detail::gVector = nullptr;

bool Create(int32_t capacity) {
    KIV_ASSERT(Detail::gVector == nullptr);
    FERUL_PoolManager* pool = KivGetGeneralPool();
    if (Detail::gVector != nullptr || pool == nullptr) return false;
    void* memory = pool->MemAlloc(sizeof(KivValueVector));
    if (memory == nullptr) return false;
    auto* vector = new (memory) KivValueVector(capacity);
    if (vector->GetCapacity() == 0) {
        vector->~KivValueVector();
        pool->MemFree(memory, sizeof(KivValueVector));
        return false;
    }
    Detail::gVector = vector;
    return true;
}

void Destroy() {
    if (Detail::gVector == nullptr) return;
    Flush();
    KivValueVector* vector = Detail::gVector;
    Detail::gVector = nullptr;
    vector->~KivValueVector();
    if (FERUL_PoolManager* pool = KivGetGeneralPool()) pool->MemFree(vector, sizeof(KivValueVector));
}

bool Exists() { return Detail::gVector != nullptr; }
KivValueVector* GetVector() { return Detail::gVector; }

bool Defer(KivValue* value) {
    KIV_ASSERT(value != NULL);
    if (value == nullptr) return false;
    if (!value->TrySetReleaseAtEnd()) return true;  // already waiting
    if (Detail::gVector != nullptr && KivIsSimulationThread()) {
        if (Detail::gVector->PushValue(value)) return true;
        const bool grown = Detail::gVector->Grow();
        KIV_ASSERT_AS(grown, "mpValues != NULL");
        if (grown && Detail::gVector->PushValue(value)) return true;
    }
    value->ClearReleaseAtEnd();
    return false;
}

void SetBeforeDestroyHook(void (*hook)()) { sBeforeDestroy = hook; }

void RunBeforeDestroyHook() {
    if (sBeforeDestroy != nullptr) sBeforeDestroy();
}

void Flush() {
    if (Detail::gVector == nullptr) return;
    KivCheckSimulationThread();
    // Nothing waits: nothing is destroyed, so no borrowed element needs a
    // count first.
    if (Detail::gVector->IsEmpty()) return;
    RunBeforeDestroyHook();
    // Destroying a value may defer more: popped until none is left.
    while (KivValue* value = Detail::gVector->PopIfAny()) {
        value->ClearReleaseAtEnd();
        if (value->getRefCount() == 0) value->Destroy();
    }
    KIV_ASSERT_AS(Detail::gVector->GetNumValues() == 0, "mCurrentNum == 0");
}

}  // namespace KivDelayedRelease
