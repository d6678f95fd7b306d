// Options, hooks and the trace setters of GeneralAllocator. Setters take no
// lock: they belong to set-up, before other threads use the heap. The init
// hook list is process-wide and unlocked for the same reason.
#include "allocator/general/general_allocator.h"

namespace Vy::Allocator {

namespace {
// The list links the callers' own InitHook objects and copies nothing, so a hook must stay alive
// until it is removed.
GeneralAllocator::InitHook* gpInitHookList = nullptr;

// Zero selects the fallback; other values are raised to at least one page and rounded up. With
// 4096-byte pages, 100 gives 4096 and 5000 gives 8192.
size_t CoreSizeOption(size_t value, size_t fallback, size_t pageSize) {
    if (value == 0) return fallback;
    return AlignUp(value < pageSize ? pageSize : value, pageSize);
}
}  // namespace

// Works on the address of the link rather than on the node, so the list head needs no special
// case. New hooks go to the end and therefore run in order of registration. Removing a hook that
// is not listed does nothing.
void GeneralAllocator::RegisterInitHook(InitHook* hook, bool add) {
    InitHook** link = &gpInitHookList;
    if (add) {
        while (*link) link = &(*link)->mpNext;
        // The hook must not be on the list already, because resetting its link would cut off
        // whatever followed it.
        hook->mpNext = nullptr;
        *link = hook;
        return;
    }
    for (; *link; link = &(*link)->mpNext) {
        if (*link == hook) {
            *link = hook->mpNext;
            return;
        }
    }
}

void GeneralAllocator::NotifyInitHooks(bool initializing) {
    for (InitHook* hook = gpInitHookList; hook;) {
        InitHook* next = hook->mpNext;  // a hook may unregister itself
        hook->mpFunction(this, initializing, hook->mpContext);
        hook = next;
    }
}

void GeneralAllocator::CallCoreHook(HookType type, CoreBlock* block) {
    if (!mpHookFunction) return;
    HookInfo info = {};
    info.mHookType = type;
    // A core has no separate element size or alignment offset, so all three fields carry the
    // block's size.
    info.mnRequestedSize = info.mnElementSize = info.mnAlignmentOffset = block->mnSize;
    // An added core is reported after the fact, a removed one before.
    if (type == kHookTypeCoreAlloc) {
        CallHook(info, false, block->mpFirstChunk);
    } else {
        info.mpDataInput = block->mpFirstChunk;
        CallHook(info, true);
    }
}

void GeneralAllocator::SetHookFunction(HookFunction function, void* context) {
    mpHookFunction = function;
    mpHookFunctionContext = context;
}

void GeneralAllocator::SetTraceFunction(TraceFunction function, void* context) {
    mpTraceFunction = function;
    mpTraceFunctionContext = context;
}

void GeneralAllocator::SetTraceFieldDelimiters(char fieldDelimiter, char lineEnd) {
    mcTraceFieldDelimiter = fieldDelimiter;
    mcTraceRecordDelimiter = lineEnd;
}

void GeneralAllocator::SetOption(int32_t option, size_t value) {
    switch (option) {
        case kOptionEnableThreadSafety:
            if (value) {
                // Enabling twice keeps the existing mutex, which may be in use.
                if (!mpMutex) {
                    mpMutex = GVMMutexCreate(mMutexStorage);
                    if (!mpMutex) AssertionFailure("mpMutex != NULL", kGAErrorOS);
                }
            } else if (GVMMutex* mutex = mpMutex) {
                // Detached under its own lock, so no request is half-way through it.
                GVMMutexLock(mutex);
                mpMutex = nullptr;
                GVMMutexUnlock(mutex);
                GVMMutexDestroy(mutex);
            }
            break;
        case kOptionEnableHighAllocation:
            SetHighAllocation(value != 0);
            break;
        case kOptionEnableSystemAlloc:
            mbSystemAllocEnabled = value != 0;
            break;
        case kOptionNewCoreSize:
            mnNewCoreSize = CoreSizeOption(value, kDefaultNewCoreSize, mnPageSize);
            break;
        case kOptionCoreIncrementSize:
            mnCoreIncrementSize = CoreSizeOption(value, kDefaultCoreIncrementSize, mnPageSize);
            // The cap uses the new-core size in force at this moment, so set kOptionNewCoreSize
            // before the increment.
            if (mnCoreIncrementSize > mnNewCoreSize) mnCoreIncrementSize = mnNewCoreSize;
            break;
        case kOptionMaxFastBinRequestSize: {
            // Unlike its neighbours, this case rearranges chunks in the bins, so it takes the heap
            // lock.
            ScopedMutexLock lock(mpMutex);
            // Parked chunks must go before the limit changes. After a lower limit, MallocFromBins
            // would no longer look in the bins above it, and chunks there would stay out of direct
            // reach.
            ClearFastBins();
            const size_t request = value < kLargestFastBinRequestSize ? value : kLargestFastBinRequestSize;
            // A limit of 0 turns the fast bins off, since no chunk size is that small. Other
            // values are capped first and then converted from request size to chunk size, the unit
            // MallocFromBins compares.
            SetMaxFastBinChunkSize(value ? ChunkSizeForRequest(request) : 0);
            UpdateReuseChunkLimit();
            break;
        }
        case kOptionTrimThreshold:
            mnTrimThreshold = value;
            break;
        case kOptionTopPad:
            mnTopPad = value;
            break;
        case kOptionMMapThreshold:
            // MallocSearch compares this with the rounded chunk size, not with the caller's size,
            // and only after the bins and the top chunk have failed.
            mnMMapThreshold = value;
            break;
        case kOptionMMapMaxAllowed:
            // Clamped because a plain cast would keep only the low 32 bits and turn 4294967296
            // into 0. A value of 0 stops MallocSearch from mapping, but requests with
            // kAllocationFlagMMap still map.
            mnMMapMaxAllowed = value > UINT32_MAX ? UINT32_MAX : uint32_t(value);
            break;
        case kOptionMMapTopDown:
            mbMMapTopDown = value != 0;
            break;
        case kOptionTraceInternalMemory:
            mbTraceInternalMemory = value != 0;
            break;
        case kOptionMaxMallocFailureCount:
            mnMaxMallocFailureCount = value > UINT32_MAX ? UINT32_MAX : uint32_t(value);
            break;
        // Unknown options are ignored without any report, so a caller cannot tell that a value had
        // no effect.
        default:
            break;
    }
}

}  // namespace Vy::Allocator
