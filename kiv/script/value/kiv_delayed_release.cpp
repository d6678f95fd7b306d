// The runtime's delayed-release vector.
#include "kiv/script/value/kiv_delayed_release.h"

#include <new>

#include "kiv/script/core/kiv_assert.h"
#include "kiv/script/core/kiv_threads.h"
#include "kiv/script/memory/kiv_runtime_pools.h"
#include "kiv/script/value/kiv_value.h"
#include "kiv/script/value/kiv_value_vector.h"

namespace {

KivValueVector* sVector = nullptr;
void (*sBeforeDestroy)() = nullptr;

}  // namespace

namespace KivDelayedRelease {

bool Create(int32_t capacity) {
    KIV_ASSERT(sVector == nullptr);
    FERUL_PoolManager* pool = KivGetGeneralPool();
    if (sVector != nullptr || pool == nullptr) return false;
    void* memory = pool->MemAlloc(sizeof(KivValueVector));
    if (memory == nullptr) return false;
    auto* vector = new (memory) KivValueVector(capacity);
    if (vector->GetCapacity() == 0) {
        vector->~KivValueVector();
        pool->MemFree(memory, sizeof(KivValueVector));
        return false;
    }
    sVector = vector;
    return true;
}

void Destroy() {
    if (sVector == nullptr) return;
    Flush();
    KivValueVector* vector = sVector;
    sVector = nullptr;
    vector->~KivValueVector();
    if (FERUL_PoolManager* pool = KivGetGeneralPool()) pool->MemFree(vector, sizeof(KivValueVector));
}

bool Exists() { return sVector != nullptr; }
KivValueVector* GetVector() { return sVector; }

bool Defer(KivValue* value) {
    KIV_ASSERT(value != NULL);
    if (value == nullptr) return false;
    if (!value->TrySetReleaseAtEnd()) return true;  // already waiting
    if (sVector != nullptr && KivIsSimulationThread()) {
        if (sVector->PushValue(value)) return true;
        const bool grown = sVector->Grow();
        KIV_ASSERT_AS(grown, "mpValues != NULL");
        if (grown && sVector->PushValue(value)) return true;
    }
    value->ClearReleaseAtEnd();
    return false;
}

void SetBeforeDestroyHook(void (*hook)()) { sBeforeDestroy = hook; }

void RunBeforeDestroyHook() {
    if (sBeforeDestroy != nullptr) sBeforeDestroy();
}

void Flush() {
    if (sVector == nullptr) return;
    KivCheckSimulationThread();
    // Nothing waits: nothing is destroyed, so no borrowed element needs a
    // count first.
    if (sVector->IsEmpty()) return;
    RunBeforeDestroyHook();
    // Destroying a value may defer more: popped until none is left.
    while (KivValue* value = sVector->PopIfAny()) {
        value->ClearReleaseAtEnd();
        if (value->getRefCount() == 0) value->Destroy();
    }
    KIV_ASSERT_AS(sVector->GetNumValues() == 0, "mCurrentNum == 0");
}

}  // namespace KivDelayedRelease
