// Start-up and shut-down of the runtime's halves, the allocator and the
// deferred texture-free list.
#include <cstring>
#include <new>

#include "engine/thread/sync/mutex.h"
#include "kiv/script/core/kiv_assert.h"
#include "kiv/script/core/kiv_debug_print.h"
#include "kiv/script/core/kiv_texture_queue.h"
#include "kiv/script/core/kiv_threads.h"
#include "kiv/script/gc/kiv_gc.h"
#include "kiv/script/function/kiv_script_function.h"
#include "kiv/script/interp/kiv_interpreter.h"
#include "kiv/script/natives/common/kiv_native_call.h"
#include "kiv/script/memory/kiv_runtime_pools.h"
#include "kiv/script/natives/input/kiv_input_state.h"
#include "kiv/script/natives/math/kiv_transform_stack.h"
#include "kiv/script/runtime/kiv_movie_layer.h"
#include "kiv/script/runtime/kiv_native_classes.h"
#include "kiv/script/runtime/kiv_runtime.h"
#include "kiv/script/runtime/kiv_runtime_calls.h"
#include "kiv/script/runtime/kiv_target.h"
#include "kiv/script/string/string_pool.h"
#include "kiv/script/string/vy_string.h"
#include "kiv/script/value/kiv_delayed_release.h"
#include "kiv/script/value/kiv_number.h"
#include "kiv/script/value/kiv_runtime_blocks.h"
#include "kiv/script/value/kiv_string_value.h"
#include "kiv/script/value/kiv_value_runtime.h"
#include "kiv/script/value/kiv_value_sizes.h"
#include "kiv/script/value/kiv_value_statics.h"
#include "kiv/script/value/kiv_value_vector.h"

namespace {

constexpr int32_t kTransformStackSize = 128;

KivInitParmsT sParams;
bool gbUpdateInitialized = false;
bool gbRenderInitialized = false;
bool sSharedInitialized = false;
bool sShuttingDown = false;
KivValueVector* sZombies = nullptr;

// Serialises the two start-up halves' shared part, so that it runs once
// (and its movie-layer statics with it); held for nothing else.
Vy::Thread::Mutex& InitMutex() {
    static Vy::Thread::Mutex mutex;
    return mutex;
}

// Textures freed off the render thread, open while the render half runs.
constinit KivTextureQueue sTextures;

void FreeSizeThroughFree(void* block, size_t) {
    if (gKivFuncs.pfnMemFree != nullptr) gKivFuncs.pfnMemFree(block);
}

// The required members of the host table, in table order.
void CheckRequiredCallbacks() {
    const KivUserFunctions& f = gKivFuncs;
#define KIV_REQUIRE(member) KIV_ASSERT_AS(f.member != nullptr, "gKivFuncs." #member)
    KIV_REQUIRE(pfnMemAlloc);
    KIV_REQUIRE(pfnMemFree);
    KIV_REQUIRE(pfnSetBackgroundColour);
    KIV_REQUIRE(pfnDebugPrint);
    KIV_REQUIRE(pfnDebugAddSavedInput);
    KIV_REQUIRE(pfnDebugSetScreenGrabPending);
    KIV_REQUIRE(pfnLoadAnimation);
    KIV_REQUIRE(pfnFreeAnimation);
    KIV_REQUIRE(pfnFreeConstantTable);
    KIV_REQUIRE(pfnCommand);
    KIV_REQUIRE(pfnLoadVariables);
    KIV_REQUIRE(pfnSetExternVariable);
    KIV_REQUIRE(pfnGetExternVariable);
    KIV_REQUIRE(pfnAllocateString);
    KIV_REQUIRE(pfnDeallocateString);
    KIV_REQUIRE(pfnDrawString);
    KIV_REQUIRE(pfnLoadSound);
    KIV_REQUIRE(pfnFreeSound);
    KIV_REQUIRE(pfnStartSound);
    KIV_REQUIRE(pfnStartSoundStream);
    KIV_REQUIRE(pfnLoadTexture);
    KIV_REQUIRE(pfnFreeTexture);
    KIV_REQUIRE(pfnBindTexture);
    KIV_REQUIRE(pfnLoadRenderingUnit);
    KIV_REQUIRE(pfnFreeRenderingUnit);
    KIV_REQUIRE(pfnSetVertexMatrix);
    KIV_REQUIRE(pfnSetColourTransform);
    KIV_REQUIRE(pfnDrawRenderingUnit);
    KIV_REQUIRE(pfnCustomControlRender);
    KIV_REQUIRE(pfnGetStageHeight);
    KIV_REQUIRE(pfnGetStageWidth);
#undef KIV_REQUIRE
    if (gKivFuncs.pfnMemFreeSize == nullptr) gKivFuncs.pfnMemFreeSize = FreeSizeThroughFree;
}

// What both halves need: strings, the string pool and the delayed-release
// vector. The first half to start runs it.
void InitializeShared() {
    if (sSharedInitialized) return;
    sSharedInitialized = true;
    KIV_ASSERT_AS(sParams.iMaxNewMovieClips != 0, "siMaxNewMovieClips != 0");
    VyStringC::MemInitialize(KivGetGeneralPool());
    if (FERUL_PoolManager* pool = KivGetGeneralPool()) {
        StringPool::Initialize(*pool, sParams.iStringPoolSize, KivString::StringPoolOps());
    }
    KivDelayedRelease::Create(sParams.iDelayedReleaseSize);
    KivResetHandOverCounters();
    if (KivGetMovieLayerHooks().initStatics != nullptr) KivGetMovieLayerHooks().initStatics(sParams);
}

KivValueVector* NewZombieVector(int32_t capacity) {
    FERUL_PoolManager* pool = KivGetGeneralPool();
    void* block = pool != nullptr ? pool->MemAlloc(sizeof(KivValueVector)) : nullptr;
    return block != nullptr ? new (block) KivValueVector(capacity) : nullptr;
}

void DeleteZombieVector() {
    if (sZombies == nullptr) return;
    sZombies->~KivValueVector();
    KivGetGeneralPool()->MemFree(sZombies, sizeof(KivValueVector));
    sZombies = nullptr;
}

KivAnimationTargetSizes SizesFromParams(const KivInitParmsT& p) {
    KivAnimationTargetSizes sizes;
    sizes.iMaxIntervalTimers = p.iMaxIntervalTimers;
    sizes.iMaxQueuedInputs = p.iMaxQueuedInputs;
    sizes.iListenerSetSize = p.iListenerSetSize;
    sizes.iInputSetSize = p.iInputSetSize;
    sizes.iButtonSetSize = p.iButtonSetSize;
    sizes.iActionQueueSize = p.iActionQueueSize;
    return sizes;
}

bool CreateSharedValues() {
    KivNativeClasses::Install();
    KivSetExternVariableHandler(gKivFuncs.pfnSetExternVariable);
    KivValueStaticsSizes sizes;
    sizes.lookupArraySize = sParams.iLookupArraySize;
    sizes.registerArraySize = sParams.iRegArraySize;
    return KivValue::InitStatics(sizes);
}

void KivShutdownShared() {
    KivSetSimulationThread();
    KivSetRenderThread();
    gbRenderInitialized = false;
    KivTargets::DestroyAll();
    if (KivGetMovieLayerHooks().freeStatics != nullptr) KivGetMovieLayerHooks().freeStatics();
    KivValue::DestroyStatics();
    KivDelayedRelease::Flush();
    KivDelayedRelease::Destroy();
    StringPool::Shutdown();
    KivInteger::PurgeFreeList();
    KivFloat::PurgeFreeList();
    KivString::PurgeFreeList();
    VyStringC::MemUninitialize();
    sSharedInitialized = false;
}

void PrintGeneralPool(FERUL_PoolManager& pool) {
    const FERUL_PoolManager::Statistics s = pool.GetStatistics();
    KivDebugPrintf(4, "--+-Kiv NonGC Items Pool Shutdown\n");
    KivDebugPrintf(4, "  +- Items In Free Lists:0x%X\n", s.itemsInFreeLists);
    if (s.itemsAllocated != 0) {
        KivDebugPrintf(4, "  +- Items Allocated    :0x%X   <-- !Warning! Shutting down with items allocated!!!\n",
                       s.itemsAllocated);
        for (void* block = pool.GetFirstOutsideAllocation(); block != nullptr;
             block = pool.GetNextOutsideAllocation(block)) {
            KivDebugPrintf(4, "  +- Kiv Non-GC Still Allocated! p:0x%p\n", block);
        }
    }
    if (s.bytesAllocated != 0) KivDebugPrintf(4, "  +- Bytes Allocated    :0x%X\n", s.bytesAllocated);
    KivDebugPrintf(4, "  +- Bytes In Free Lists:0x%X\n", s.bytesInFreeLists);
    KivDebugPrintf(4, "  +- Total Bytes Used   :0x%X\n", s.bytesAllocated + s.bytesInFreeLists);
}

void PrintValuePool(KivValueGCAllocator& pool) {
    const auto s = pool.GetStatistics();
    KivDebugPrintf(4, "--+-Kiv Garbage Collected Items Pool Shutdown\n");
    KivDebugPrintf(4, "  +- Items In Free Lists:0x%X\n", s.itemsInFreeLists);
    uint32_t listed = 0;
    for (void* value = pool.GetFirstAllocated(); value != nullptr; value = pool.GetNextAllocated(value)) {
        const uint32_t header = KivValueGCAllocator::ReadHeaderWord(value);
        KivDebugPrintf(4, "  +- KivValue Still Allocated! this:0x%p Type:0x%X Size:0x%X\n", value,
                       static_cast<uint32_t>(KivTypeOfHeaderWord(header)), KivGetSizeOfKivValue(value));
        ++listed;
    }
    if (listed != 0) {
        KivDebugPrintf(4, "  +- Total Items Allocated    :0x%X   <-- !Warning! Shutting down with items allocated!!!\n",
                       listed);
    }
    if (s.bytesAllocated != 0) KivDebugPrintf(4, "  +- Bytes Allocated    :0x%X\n", s.bytesAllocated);
    KivDebugPrintf(4, "  +- Bytes In Free Lists:0x%X\n", s.bytesInFreeLists);
    KivDebugPrintf(4, "  +- Total Bytes Used   :0x%X\n", s.bytesAllocated + s.bytesInFreeLists);
}

}  // namespace

namespace KivRuntime {
const KivInitParmsT& Params() { return sParams; }
bool IsUpdateInitialized() { return gbUpdateInitialized; }
bool IsRenderInitialized() { return gbRenderInitialized; }
bool IsShuttingDown() { return sShuttingDown; }
void SetShuttingDown(bool on) { sShuttingDown = on; }
KivValueVector* ZombieVector() { return sZombies; }
}  // namespace KivRuntime

KivValueGCAllocator* KivInitializeAllocator(uint32_t gcPoolSize, uint32_t gcOverflowSize, uint32_t poolSize,
                                            uint32_t overflowSize) {
    KIV_ASSERT_AS(!gbUpdateInitialized,
                  "gbUpdateInitialized == 0 && \"Kiv Allocator must be initialized before Kiv Core!\"");
    KivNativeClasses::RegisterSizes();
    KivSetInterpreterValueSizes();
    if (KivGetMovieLayerHooks().registerValueSizes != nullptr) KivGetMovieLayerHooks().registerValueSizes();
    if (!KivCreateRuntimePools(gKivFuncs, gcPoolSize, gcOverflowSize, poolSize, overflowSize, KivGetValueSizeTable(),
                               KivGetSizeOfKivValue)) {
        return nullptr;
    }
    return KivGetValuePool();
}

void KivShutdownAllocator() {
    KIV_ASSERT_AS(!gbUpdateInitialized,
                  "gbUpdateInitialized == 0 && \"Kiv Allocator must be shutdown after Kiv Core!\"");
    if (FERUL_PoolManager* general = KivGetGeneralPool()) PrintGeneralPool(*general);
    if (KivValueGCAllocator* values = KivGetValuePool()) PrintValuePool(*values);
    KivDestroyRuntimePools();
}

void KivInitialize(const KivInitParmsT* params, bool createDefaultTarget) {
    KivInitializeUpdate(params, createDefaultTarget);
    KivInitializeRender();
}

void KivInitializeUpdate(const KivInitParmsT* params, bool createDefaultTarget) {
    KIV_ASSERT_AS(!gbUpdateInitialized, "!gbUpdateInitialized");
    KivSetSimulationThread();
    CheckRequiredCallbacks();
    {
        // Only what the two halves share; the rest calls the movie layer.
        Vy::Thread::ScopedLock lock(InitMutex());
        sParams = params != nullptr ? *params : KivInitParmsT();
        InitializeShared();
    }
    KIV_ASSERT_AS(sParams.iRegArraySize > 4,
                  "(initParms.iRegArraySize > 4) && \"Register Array Size must be at least 4. Flash regularly uses "
                  "these\"");
    if (sParams.iMaxZombies != 0 && sZombies == nullptr) sZombies = NewZombieVector(sParams.iMaxZombies);
    CreateSharedValues();
    KivInterpreterSizes interpreter;
    interpreter.iValueStackSize = sParams.iValueStackSize;
    interpreter.iObjectStackSize = sParams.iObjectStackSize;
    interpreter.bInterpreterSkipFlag = sParams.bInterpreterSkipFlag != 0;
    interpreter.bProfilerEnabled = KivProfilingRequested();
    gKivActionInterpreter.Create(interpreter);
    // Natives that call back into scripts (Array.sort with a compare
    // function) go through the interpreter's call and execute protocol.
    KivScriptCallHooks calls = {};
    calls.callFunction = [](KivValue* thisValue, KivValue* function, int32_t count) {
        gKivActionInterpreter.CallFunction(thisValue, function, count, nullptr, nullptr);
    };
    calls.functionObject = [](KivValue* function) -> KivValue* {
        return function != nullptr && function->isScriptFunction()
                   ? static_cast<KivScriptFunctionBase*>(function)->GetCIH()
                   : nullptr;
    };
    calls.beginExecute = [](const char* name, KivValue* object, uint32_t kind) {
        return gKivActionInterpreter.BeginExecute(KivDebugRecord{name, object, kind});
    };
    calls.endExecute = [](int32_t savedBase, const char* name, KivValue* object, uint32_t kind) {
        gKivActionInterpreter.EndExecute(savedBase, KivDebugRecord{name, object, kind});
    };
    KivSetScriptCallHooks(calls);
    KivRuntimeBlocks::CreateRegisterBlock(sParams.iRegArraySize);
    if (KivGetMovieLayerHooks().install != nullptr) KivGetMovieLayerHooks().install(sParams);
    if (createDefaultTarget) KivTargets::CreateDefault(SizesFromParams(sParams));
    gbUpdateInitialized = true;
    sShuttingDown = false;
}

void KivInitializeRender() {
    InitMutex().Lock();
    KIV_ASSERT_AS(!gbRenderInitialized, "!gbRenderInitialized");
    InitializeShared();
    KivMath::InitStack(kTransformStackSize);
    gbRenderInitialized = true;
    KivSetRenderThread();
    InitMutex().Unlock();
    sTextures.Open();
}

void KivShutdown() {
    KivShutdownUpdate();
    KivShutdownRender();
    sSharedInitialized = false;
}

void KivShutdownUpdate() {
    KIV_ASSERT_AS(gbUpdateInitialized, "gbUpdateInitialized");
    sShuttingDown = true;
    gbUpdateInitialized = false;
    KivNativeClasses::ReleaseStatics();
    KivResetCurrentTargets();
    if (KivTarget* head = KivGetHeadTarget()) {
        KivTargetScope simulation(head, false);
        KivTargetScope render(head, true);
        KivTargets::ReleaseReferences(head);
    }
    KivValue::ReleaseStatics();
    KivReleaseZombies(true);
    KivGarbageCollectAll();
    KivDelayedRelease::Flush();
    DeleteZombieVector();
    gKivActionInterpreter.Destroy();
    KivRuntimeBlocks::DestroyRegisterBlock();
    KivInputState::ClearTables();
    if (KivGetMovieLayerHooks().uninstall != nullptr) KivGetMovieLayerHooks().uninstall();
    if (!gbRenderInitialized) KivShutdownShared();
}

void KivShutdownRender() {
    KIV_ASSERT_AS(gbRenderInitialized, "gbRenderInitialized");
    gbRenderInitialized = false;
    KivMath::FreeStack();
    if (!gbUpdateInitialized && sSharedInitialized) KivShutdownShared();
    sTextures.Close();
}

void KivReset() {
    KivCheckSimulationThread();
    sShuttingDown = true;
    KivTarget* target = GetTarget();
    KIV_ASSERT_AS(target != nullptr && target->GetAnimationTarget() != nullptr, "GetTarget()->GetAnimationTarget()");
    KivRuntimeBlocks::DestroyRegisterBlock();
    KivTargets::ReleaseReferences(target);
    KivReleaseZombies(true);
    // The head (the default target) is replaced; targets the host made
    // itself stay in the list.
    KivTargets::DestroyUncounted(KivGetHeadTarget());
    KivValue::ReleaseStatics();
    KivNativeClasses::ReleaseStatics();
    // The movie layer's cached method objects die with every other value.
    if (KivGetMovieLayerHooks().uninstall != nullptr) KivGetMovieLayerHooks().uninstall();
    KivGarbageCollectAll();
    KivValue::DestroyStatics();
    KivDelayedRelease::Flush();
    KivTargets::CreateDefault(SizesFromParams(sParams));
    CreateSharedValues();
    KivRuntimeBlocks::CreateRegisterBlock(sParams.iRegArraySize);
    if (KivGetMovieLayerHooks().install != nullptr) KivGetMovieLayerHooks().install(sParams);
    SetTLSTarget(GetTargetSim());
    sShuttingDown = false;
}

const char* KivGetVersionString() { return "Kiv-2.04.00 built on Fri Jun 15 17:41:13 2007"; }

bool _KivValidate() { return true; }

void KivQueueTextureFree(void* hostTexture) {
    if (hostTexture == nullptr) return;
    if (!KivIsRenderThread()) {
        const KivTextureQueue::Added added = sTextures.Add(hostTexture);
        if (added == KivTextureQueue::Added::Queued) return;
        KIV_ASSERT_AS(added != KivTextureQueue::Added::Full, "gnCurrFreeTexture < gnMaxFreeTextureArrSize");
    }
    KivTextureQueue::FreeNow(hostTexture);
}

void KivFreeQueuedTextures() { sTextures.Drain(); }
