// Life cycle, error reporting and setters of GeneralAllocator.
#include "allocator/general/general_allocator.h"

#include <typeinfo>

#include "allocator/platform/gvm_system.h"
#include "platform/debug/debug_output.h"

namespace Vy::Allocator {

namespace {
// Indexed by ErrorId, so the order must follow the enum. A new id without a string here would
// leave a null entry at the end.
const char* const kErrorDescriptions[GeneralAllocator::kGAErrorCount] = {
    "Unknown error.",
    "Operating system error.",
    "Internal error.",
    "Heap is unintialized.",
    "Heap structures are corrupted.",
    "Chunk is corrupted.",
    "Chunk has fill error.",
    "Chunk doesn't belong to heap.",
    "Report context is invalid.",
    "Snapshot memory exhaustion.",
    "Trace memory exhaustion.",
    "Requested size is too large.",
    "Requested alignment is invalid.",
    "Supplied core is invalid.",
    "Bad user pointer.",
};
}  // namespace

// The report and trace functions are in place before Init runs, so a check that fails while the
// first core is added can already be reported.
GeneralAllocator::GeneralAllocator(void* core, size_t coreSize, bool shouldFree, bool shouldTrim,
                                   CoreFreeFunction coreFreeFunction, void* coreFreeFunctionContext)
    : mpAssertionFailureFunction(&DefaultAssertionFailureFunction),
      mpAssertionFailureFunctionContext(this),
      mpTraceFunction(&DefaultTraceFunction),
      mpTraceFunctionContext(this) {
    mpTopChunk = GetNoTopChunk();
    // A derived override of Init is not reached from here, because the derived part of the object
    // does not exist yet. The destructor's Shutdown is bound to this class in the same way.
    GeneralAllocator::Init(core, coreSize, shouldFree, shouldTrim, coreFreeFunction, coreFreeFunctionContext);
}

GeneralAllocator::~GeneralAllocator() { GeneralAllocator::Shutdown(); }

// The set-up block runs once per life of the heap. A further call on an initialised heap leaves
// its state alone and only adds the core it is given, if any.
bool GeneralAllocator::Init(void* core, size_t coreSize, bool shouldFree, bool shouldTrim,
                            CoreFreeFunction coreFreeFunction, void* coreFreeFunctionContext) {
    if (!mbInitialized) {
        mbInitialized = true;
        if (!mpMutex) mpMutex = GVMMutexCreate(mMutexStorage);
        mnMaxFastBinChunkSize = ChunkSizeForRequest(kDefaultMaxFastBinRequestSize);
        for (Chunk*& head : mpFastBinArray) head = nullptr;
        for (unsigned i = 0; i < kReuseClassCount; ++i) {
            mpReuseClassArray[i] = nullptr;
            mnReuseClassCount[i] = 0;
        }
        mnReuseClassMask = 0;
        // Must follow the fast-bin size above, which it reads: a zero size would turn the reuse
        // cache off. A cache disabled earlier stays off through a new Init.
        UpdateReuseChunkLimit();
        mBinArray[0] = Chunk{};
        for (unsigned i = 1; i < kBinCount; ++i) {
            mBinArray[i].mnPriorSize = 0;
            mBinArray[i].mnSize = 0;
            // An empty bin links to itself, so linking and unlinking need no null tests and
            // BinIsEmpty is one compare.
            mBinArray[i].mpPrevChunk = mBinArray[i].mpNextChunk = &mBinArray[i];
        }
        for (uint32_t& word : mBinBitmap) word = 0;
        mpTopChunk = GetNoTopChunk();
        mpLastRemainderChunk = nullptr;
        mpHighFence = nullptr;
        mbHighFenceFrozen = false;
        mHeadCoreBlock = CoreBlock{};
        mHeadCoreBlock.mpNextCoreBlock = mHeadCoreBlock.mpPrevCoreBlock = &mHeadCoreBlock;
        mHeadMMapChunk = Chunk{0, kMMapTrailerSize, &mHeadMMapChunk, &mHeadMMapChunk};
        mnMMapCount = 0;
        mnMMapMallocTotal = 0;
        // These limits return to their defaults when a heap is shut down and set up again, while
        // mnNewCoreSize and mnCoreIncrementSize are not touched here.
        mnMMapMaxAllowed = kDefaultMMapMaxAllowed;
        mnMMapThreshold = kDefaultMMapThreshold;
        mnTrimThreshold = kDefaultTrimThreshold;
        mnTopPad = kDefaultTopPad;
        mnPageSize = GetPageSize();
    }
    bool result = true;
    if (core || coreSize) result = AddCore(core, coreSize, shouldFree, shouldTrim, coreFreeFunction, coreFreeFunctionContext);
    // Sent even when AddCore failed, and once until Shutdown clears the flag.
    if (!mbInitHooksNotified) {
        mbInitHooksNotified = true;
        NotifyInitHooks(true);
    }
    return result;
}

// Takes the heap apart in dependency order: hooks, parked chunks, map regions, cores, then the
// mutex. A second call finds the flags cleared and skips the hooks and the release.
bool GeneralAllocator::Shutdown() {
    // The hooks run before anything is released, so they still see a whole heap.
    if (mbInitHooksNotified) {
        mbInitHooksNotified = false;
        NotifyInitHooks(false);
    }
    {
        // The inner scope ends the lock before the mutex is destroyed below.
        ScopedMutexLock lock(mpMutex);
        if (mbInitialized) {
            mbInitialized = false;
            if (ParkedChunksExist()) ClearFastBins();
            while (mHeadMMapChunk.mpNextChunk != &mHeadMMapChunk) {
                Chunk* trailer = mHeadMMapChunk.mpNextChunk;
                // The list holds trailers, and a trailer's mnPriorSize is the distance back to its
                // chunk: a trailer at 0x21000 with 0x1000 there belongs to the chunk at 0x20000.
                Chunk* chunk = reinterpret_cast<Chunk*>(reinterpret_cast<char*>(trailer) - trailer->mnPriorSize);
                // FreeInternal returns nothing, so an unchanged count is how a refused chunk
                // shows.
                const uint32_t countBefore = mnMMapCount;
                FreeInternal(GetDataPtrFromChunkPtr(chunk));
                if (mnMMapCount == countBefore) UnlinkChunk(trailer);  // refused: forget it rather than loop
            }
            // Oldest first: walking backwards from the head.
            for (CoreBlock* block = mHeadCoreBlock.mpPrevCoreBlock; block != &mHeadCoreBlock;) {
                // Read before FreeCore, because the block's header lies inside the memory being
                // released.
                CoreBlock* older = block->mpPrevCoreBlock;
                CallCoreHook(kHookTypeCoreFree, block);
                UnlinkCoreBlock(block);
                FreeCore(block, true);
                block = older;
            }
            // The bins may still point into the released cores, so they are made empty again along
            // with the bitmap and top chunk.
            for (unsigned i = 1; i < kBinCount; ++i) mBinArray[i].mpPrevChunk = mBinArray[i].mpNextChunk = &mBinArray[i];
            for (uint32_t& word : mBinBitmap) word = 0;
            mpTopChunk = GetNoTopChunk();
            mpLastRemainderChunk = nullptr;
            mpHighFence = nullptr;
            mbHighFenceFrozen = false;
        }
    }
    if (mpMutex) {
        GVMMutexDestroy(mpMutex);
        // Null lets a later Init create the mutex anew.
        mpMutex = nullptr;
    }
    return true;
}

void GeneralAllocator::DisableReuseCache() {
    ScopedMutexLock lock(mpMutex);
    // The limit drops to zero before the flush, so nothing is parked again afterwards.
    mbReuseCacheAllowed = false;
    UpdateReuseChunkLimit();
    FlushReuseCache();
}

// Settles the choice before the first locked request would: DecideDirectRequests acts only while
// it is undecided, so a derived heap that calls this keeps its direct paths.
void GeneralAllocator::ChooseDirectRequests() {
    ScopedMutexLock lock(mpMutex);
    mDirectRequests = DirectRequests::kAllowed;
    UpdateDirectReuseLimit();
}

void GeneralAllocator::DecideDirectRequestsByClass() {
    // typeid gives the object's full class only once construction is over; inside this class's
    // constructor a derived heap would pass for a plain one. A derived heap gets kRefused, which
    // makes mnDirectReuseLimit 0.
    mDirectRequests = typeid(*this) == typeid(GeneralAllocator) ? DirectRequests::kAllowed : DirectRequests::kRefused;
    UpdateDirectReuseLimit();
}

void* GeneralAllocator::AsInterface(uint32_t typeId) {
    return typeId == kTypeIdGeneralAllocator ? this : nullptr;
}

void GeneralAllocator::SetMallocFailureFunction(MallocFailureFunction function, void* context) {
    mpMallocFailureFunction = function;
    mpMallocFailureFunctionContext = context;
}

// A null function silences the reports; the checks still run and their callers go on as before.
void GeneralAllocator::SetAssertionFailureFunction(AssertionFailureInfoFunction function, void* context) {
    mpAssertionFailureFunction = function;
    mpAssertionFailureFunctionContext = context;
}

const char* GeneralAllocator::GetErrorDescription(int32_t errorId) {
    // Ids outside the table fall back to entry 0: both -1 and 15 give "Unknown error.", while 14
    // is the last real entry.
    if (errorId < 0 || errorId >= kGAErrorCount) errorId = kGAErrorUnknown;
    return kErrorDescriptions[errorId];
}

void GeneralAllocator::AssertionFailure(const char* expression, int32_t errorId, const void* data,
                                        const void* extra) const {
    if (!mpAssertionFailureFunction) return;
    // The info lives on this stack frame, so the function must not keep the pointer. When it
    // returns, the failed check's caller continues.
    const AssertionFailureInfo info = {this, expression, errorId, GetErrorDescription(errorId), data, extra};
    mpAssertionFailureFunction(&info, mpAssertionFailureFunctionContext);
}

// Writes just the description, not the expression or the data pointers, and ignores its context.
void GeneralAllocator::DefaultAssertionFailureFunction(const AssertionFailureInfo* info, void*) {
    DefaultTraceFunction(info->mpDescription, nullptr);
    DefaultTraceFunction("\n", nullptr);
    platform::DebugBreakIfAttached();
}

}  // namespace Vy::Allocator
