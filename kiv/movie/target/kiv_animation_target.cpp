// Timers, the action queue, the value sets and the root walk of animation
// targets.
#include "kiv/movie/target/kiv_animation_target.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <utility>

#include "kiv/movie/host/kiv_movie_host.h"
#include "kiv/movie/target/kiv_clip_services.h"
#include "kiv/movie/target/kiv_input_word.h"
#include "kiv/script/core/kiv_assert.h"
#include "kiv/script/gc/kiv_gc.h"
#include "kiv/script/gc/kiv_retarget.h"
#include "kiv/script/interp/kiv_interpreter.h"
#include "kiv/script/memory/kiv_runtime_pools.h"
#include "kiv/script/value/kiv_ext_object.h"
#include "kiv/script/value/kiv_number.h"
#include "kiv/script/value/kiv_value.h"
#include "kiv/script/value/kiv_value_statics.h"

namespace {

// Shared by all targets, so two targets do not hand out the same id. It is incremented before use:
// the first id is 1, which leaves 0 to mean that no timer was made.
std::atomic<int32_t> sTimerIdCounter{0};
// Linked through mpNextTarget. The constructor adds at the head and the destructor unlinks;
// WalkTargets follows the chain to report what each target holds.
KivAnimationTarget* sTargets = nullptr;  // live targets, newest first

// Clips waiting to be processed. Each filled slot owns one reference; a slot becomes null when its
// clip is forgotten or taken for processing, so readers must expect holes below siNewInstSize.
KivValue** sapNewInsts = nullptr;
int32_t siNewInstSize = 0;
int32_t siNewInstCapacity = 0;
// The new clips (sprites and buttons) of the current simulated frame.
int32_t siFrameNewClips = 0;
// Limits the report of a refused placement to one a frame; BeginFrameWork clears it.
bool sbFrameRefusalReported = false;
// Clips whose release is put off until FlushDelayedReleases. Each filled slot owns one reference
// and a handle is listed at most once.
KivValue** sapDelayedReleaseList = nullptr;
int32_t siDelayedReleaseListSize = 0;
int32_t siDelayedReleaseCapacity = 0;
// The starting capacity of both lists above and the base of the per-frame clip bound. It stays as
// configured when the lists grow.
int32_t siMaxNewMovieClips = 0;

// One button shown, with its own copy of the matrix it was added with. The entry owns a reference
// to the button.
struct ButtonInstance {
    KivValue* pCIH;
    float matrix[6];
};
// The count is the number of filled entries and the list size is the capacity. The entries are
// kept packed and in the order they were added.
ButtonInstance* saButtonInstanceList = nullptr;
int32_t siButtonInstanceCount = 0;
int32_t siButtonInstanceListSize = 0;

// Null means either a failed allocation or a count of zero or less, so callers for whom zero is
// valid must test the count too. Only the bytes are zeroed and no constructor runs: the element
// types must be usable in that state, as a timer with inUse 0 is.
template <typename T>
T* AllocateCleared(int32_t count) {
    if (count <= 0) return nullptr;
    void* block = KivAllocateSized(sizeof(T) * static_cast<size_t>(count));
    if (block != nullptr) std::memset(block, 0, sizeof(T) * static_cast<size_t>(count));
    return static_cast<T*>(block);
}

void FreeBlock(void* block) {
    if (block != nullptr) KivFreeSized(block);
}

// Visits the references owned by the process-wide lists. The button list needs no null test, since
// null buttons are refused and removal closes the gap; the other two lists can have holes.
void ReportStatics(KivReferenceVisitor& visitor) {
    for (int32_t i = 0; i < siNewInstSize; ++i) {
        if (sapNewInsts[i] != nullptr) visitor.Visit(&sapNewInsts[i], "KivAnimationTarget::mapNewInsts");
    }
    for (int32_t i = 0; i < siButtonInstanceCount; ++i) {
        visitor.Visit(&saButtonInstanceList[i].pCIH, "KivAnimationTarget::saButtonInstanceList[i].pCIH");
    }
    for (int32_t i = 0; i < siDelayedReleaseListSize; ++i) {
        if (sapDelayedReleaseList[i] != nullptr) visitor.Visit(&sapDelayedReleaseList[i], "apDelayedReleaseList[i]");
    }
}

// The collector's root walk over every live target and the process lists.
void WalkTargets(KivReferenceVisitor& visitor) {
    for (KivAnimationTarget* target = sTargets; target != nullptr; target = target->NextLive()) {
        target->TraverseReferences(visitor);
    }
    ReportStatics(visitor);
}

}  // namespace

// Sizes and allocates the timers, the input queue and the action ring, then creates the value
// sets. Failure is not thrown but recorded in mValid, and the target is linked into the live list
// either way.
KivAnimationTarget::KivAnimationTarget(const KivAnimationTargetCapacities& sizes) {
    KIV_ASSERT_AS(gKivFuncs.pfnMemAlloc != nullptr, "gKivFuncs.pfnMemAlloc");
    KIV_ASSERT_AS(sizes.actionPoolSize != 0, "nSize != 0");
    miMaxIntervalTimers = sizes.maxIntervalTimers > 0 ? sizes.maxIntervalTimers : 0;
    maIntervalTimers = AllocateCleared<KivIntervalTimer>(miMaxIntervalTimers);
    KIV_ASSERT_AS(maIntervalTimers != nullptr, "maIntervalTimers != 0");
    KIV_ASSERT_AS(sizes.maxQueuedInputs != 0, "miMaxQueuedInputs != 0");
    miMaxQueuedInputs = sizes.maxQueuedInputs > 0 ? sizes.maxQueuedInputs : 0;
    maQueuedInputs = AllocateCleared<uint32_t>(miMaxQueuedInputs);
    KIV_ASSERT_AS(maQueuedInputs != nullptr, "maQueuedInputs != NULL");
    // One slot of the ring is kept free to tell full from empty, so a ring of one slot could hold
    // nothing; a size of 1 is therefore taken as 0.
    miActionPoolSize = sizes.actionPoolSize > 1 ? sizes.actionPoolSize : 0;
    // The growth limit comes from the configured size and is worked out in 64 bits, so that a
    // large size cannot overflow before the cap of 1 << 24 applies.
    miMostActions = static_cast<int32_t>(
        std::min<int64_t>(int64_t{miActionPoolSize} * kMostActionsPerPoolSize, int64_t{1} << 24));
    maActionPool = AllocateCleared<KivActionPool>(miActionPoolSize);
    mpFirst = mpLast = mpCur = maActionPool;
    // A part that could not be allocated holds nothing: every walk over it,
    // down to the destructor's, then sees no entries.
    if (maIntervalTimers == nullptr) miMaxIntervalTimers = 0;
    if (maQueuedInputs == nullptr) miMaxQueuedInputs = 0;
    if (maActionPool == nullptr) miActionPoolSize = 0;
    // The sets take 16-bit capacities, so sizes are clamped rather than wrapped: -5 becomes 0 and
    // 70000 becomes 65535.
    auto capacity = [](int32_t n) { return static_cast<uint16_t>(n < 0 ? 0 : n > 0xFFFF ? 0xFFFF : n); };
    // The chain stops at the first failure, so when mValid is false the later sets may not have
    // been created.
    mValid = maIntervalTimers != nullptr && maActionPool != nullptr && maQueuedInputs != nullptr &&
             mButtonSet.Create(capacity(sizes.buttonSetCapacity)) &&
             mListenerSet.Create(capacity(sizes.listenerCapacity)) &&
             mMouseListenerSet.Create(capacity(sizes.listenerCapacity)) &&
             inputSet.Create(capacity(sizes.inputSetCapacity)) && mTextFieldSet.Create(capacity(sizes.inputSetCapacity));
    mpNextTarget = sTargets;
    sTargets = this;
    KivAddRootWalker(WalkTargets);
}

// Drops every reference held by the queue, the timers and the single slots before the blocks that
// store them are freed. The focus button and the input mask are cleared by hand because Reset
// leaves them alone.
KivAnimationTarget::~KivAnimationTarget() {
    ResetQueue();
    Reset();
    SetFocusButton(nullptr);
    SetInputMask(nullptr);
    FreeBlock(maIntervalTimers);
    FreeBlock(maActionPool);
    FreeBlock(maQueuedInputs);
    // Walks the links rather than the targets, so the head of the list and a target in its middle
    // are unlinked by the same assignment.
    for (KivAnimationTarget** link = &sTargets; *link != nullptr; link = &(*link)->mpNextTarget) {
        if (*link == this) {
            *link = mpNextTarget;
            break;
        }
    }
    // The walker serves all targets, so it stays registered until the last one is gone.
    if (sTargets == nullptr) KivRemoveRootWalker(WalkTargets);
}

// --- process-wide lists -----------------------------------------------------

bool KivAnimationTarget::InitStatics(const KivAnimationStaticSizes& sizes) {
    // Must succeed before clips or buttons can be listed. A size of zero for either makes its
    // allocation null, which counts as failure, and FreeStatics then undoes whatever was
    // allocated.
    KIV_ASSERT_AS(sizes.maxNewMovieClips != 0, "siMaxNewMovieClips != 0");
    siMaxNewMovieClips = sizes.maxNewMovieClips;
    siButtonInstanceListSize = sizes.buttonInstanceListSize;
    sapNewInsts = AllocateCleared<KivValue*>(siMaxNewMovieClips);
    siNewInstCapacity = sapNewInsts != nullptr ? siMaxNewMovieClips : 0;
    siFrameNewClips = 0;
    sbFrameRefusalReported = false;
    sapDelayedReleaseList = AllocateCleared<KivValue*>(siMaxNewMovieClips);
    siDelayedReleaseCapacity = sapDelayedReleaseList != nullptr ? siMaxNewMovieClips : 0;
    saButtonInstanceList = AllocateCleared<ButtonInstance>(siButtonInstanceListSize);
    KIV_ASSERT_AS(sapNewInsts != nullptr, "sapNewInsts != NULL");
    const bool ok = sapNewInsts != nullptr && sapDelayedReleaseList != nullptr && saButtonInstanceList != nullptr;
    if (!ok) FreeStatics();
    return ok;
}

// The pending references are dropped first, while the arrays that hold them still exist. The new
// clips are given an empty function, so they are released without being processed.
void KivAnimationTarget::FreeStatics() {
    ProcessNewInstances([](KivValue*) {});
    FlushDelayedReleases();
    ClearButtonInstances();
    FreeBlock(sapNewInsts);
    FreeBlock(sapDelayedReleaseList);
    FreeBlock(saButtonInstanceList);
    sapNewInsts = sapDelayedReleaseList = nullptr;
    siNewInstCapacity = 0;
    siDelayedReleaseCapacity = 0;
    saButtonInstanceList = nullptr;
    siMaxNewMovieClips = siButtonInstanceListSize = 0;
    // A target its owner never destroyed died with the pools at shutdown:
    // the next run's collector must not walk it.
    sTargets = nullptr;
    KivRemoveRootWalker(WalkTargets);
}

// On success the list owns one reference until the clip is processed or forgotten. False means
// that nothing was taken: a null handle, lists not set up, or no memory to grow.
bool KivAnimationTarget::AddNewInstance(KivValue* handle) {
    if (handle == nullptr || sapNewInsts == nullptr) return false;
    // The list only waits for the next processing (after each action
    // entry): a frame's clips are bounded by HasNewInstanceRoom, so a full
    // list doubles rather than leave a new clip unprocessed.
    if (siNewInstSize >= siNewInstCapacity) {
        // The capacity cannot be 0 here, because a list of size 0 is not allocated and the null
        // test above has already returned. Doubling therefore makes room: 64 becomes 128.
        const int32_t capacity = siNewInstCapacity * 2;
        KivValue** grown = AllocateCleared<KivValue*>(capacity);
        if (grown == nullptr) return false;
        // The references move with the pointers, so no count changes.
        std::memcpy(grown, sapNewInsts, sizeof(KivValue*) * static_cast<size_t>(siNewInstSize));
        FreeBlock(sapNewInsts);
        sapNewInsts = grown;
        siNewInstCapacity = capacity;
    }
    handle->AddRef();
    sapNewInsts[siNewInstSize++] = handle;
    // Counts placements, not waiting clips: processing or forgetting a clip does not take it back.
    // That is why the bound holds for a whole frame although the list is emptied many times in it.
    ++siFrameNewClips;
    return true;
}

// Has to run at the start of each simulated frame. Without it the placements of earlier frames
// keep counting, and HasNewInstanceRoom refuses for good once the bound is reached.
void KivAnimationTarget::BeginFrameWork() {
    siFrameNewClips = 0;
    sbFrameRefusalReported = false;
}

// Empties the slot instead of closing the gap, because ProcessNewInstances may be walking the list
// by index and would otherwise skip a clip. A handle listed twice is released twice, once for each
// reference taken.
void KivAnimationTarget::ForgetNewInstance(KivValue* handle) {
    for (int32_t i = 0; i < siNewInstSize; ++i) {
        if (sapNewInsts[i] != handle) continue;
        sapNewInsts[i] = nullptr;
        handle->Release();
    }
}

int32_t KivAnimationTarget::GetNewInstSize() { return siNewInstSize; }
bool KivAnimationTarget::HasNewInstanceRoom() {
    // The bound is on the clips placed in this frame, not on the length of the list. With a list
    // size of 100, placements are refused once 100 * kFrameClipsPerListSize have been counted.
    // Before the lists exist there is no bound to apply and the answer is true.
    if (sapNewInsts == nullptr || siFrameNewClips < siMaxNewMovieClips * kFrameClipsPerListSize) return true;
    // One report a frame: a movie that places clips without end meets the
    // bound at every placement past it.
    if (!sbFrameRefusalReported) {
        sbFrameRefusalReported = true;
        KIV_ASSERT_AS(false,
                      "GetTargetSim()->GetAnimationTarget()->GetNewInstSize() < "
                      "GetTargetSim()->GetAnimationTarget()->GetMaxNewMovieClips()");
    }
    return false;
}
// Returns a borrowed pointer, null both for an index out of range and for a slot that has been
// emptied.
KivValue* KivAnimationTarget::GetNewInst(int32_t i) { return i >= 0 && i < siNewInstSize ? sapNewInsts[i] : nullptr; }

void KivAnimationTarget::ProcessNewInstances(void (*process)(KivValue* handle)) {
    // Processing may place more instances: walk by index, not by a copy.
    // The slot lets go of the handle first, so a script that the processing
    // runs and that removes the clip (which forgets its slot) finds it empty.
    for (int32_t i = 0; i < siNewInstSize; ++i) {
        KivValue* handle = sapNewInsts[i];
        if (handle == nullptr) continue;
        sapNewInsts[i] = nullptr;
        // A given function replaces the clip service. With neither present the handle is only
        // released.
        if (process != nullptr) {
            process(handle);
        } else if (KivGetClipServices().processNewInstance != nullptr) {
            KivGetClipServices().processNewInstance(handle);
        }
        handle->Release();
    }
    // Only the size goes back to 0; a list that has grown keeps its capacity for later frames.
    siNewInstSize = 0;
}

// Puts a clip on the list with a reference of its own, so it outlives its removal until the next
// flush. Null handles and calls made before the lists exist are ignored.
void KivAnimationTarget::AddToDelayedRelease(KivValue* handle) {
    if (handle == nullptr || sapDelayedReleaseList == nullptr) return;
    // A second entry would release the clip twice and keep its count above 1, which the flush
    // reads as being held elsewhere.
    for (int32_t i = 0; i < siDelayedReleaseListSize; ++i) {
        if (sapDelayedReleaseList[i] == handle) return;  // already waiting
    }
    int32_t slot = 0;
    while (slot < siDelayedReleaseListSize && sapDelayedReleaseList[slot] != nullptr) ++slot;
    // The list is flushed only where no script or walk runs (around the
    // action queue), never here: a script that removes clips may be running
    // on one of them. A full list grows; when it cannot, the clip is not
    // listed and stays whole with whoever holds it, like any unlisted value.
    if (slot == siDelayedReleaseCapacity && !GrowDelayedReleases()) return;
    KIV_ASSERT_AS(sapDelayedReleaseList[slot] == nullptr, "sapDelayedReleaseList[i] == NULL");
    handle->AddRef();
    sapDelayedReleaseList[slot] = handle;
    // Only an appended handle lengthens the list. With slots [a, null, c] a new handle goes into
    // slot 1 and the size stays 3.
    if (slot == siDelayedReleaseListSize) ++siDelayedReleaseListSize;
}

// The new block is made before the old one is freed, so a failed allocation leaves the list as it
// was.
bool KivAnimationTarget::GrowDelayedReleases() {
    const int32_t capacity = siDelayedReleaseCapacity * 2;
    KivValue** grown = AllocateCleared<KivValue*>(capacity);
    if (grown == nullptr) return false;
    std::memcpy(grown, sapDelayedReleaseList, sizeof(KivValue*) * static_cast<size_t>(siDelayedReleaseListSize));
    FreeBlock(sapDelayedReleaseList);
    sapDelayedReleaseList = grown;
    siDelayedReleaseCapacity = capacity;
    return true;
}

// Ends the wait of the listed clips. A clip held by the list alone is simply released; one still
// referenced elsewhere is first emptied and its references redirected, unless it is a zombie.
void KivAnimationTarget::FlushDelayedReleases() {
    const KivClipServices& services = KivGetClipServices();
    for (int32_t i = 0; i < siDelayedReleaseListSize; ++i) {
        KivValue* handle = sapDelayedReleaseList[i];
        sapDelayedReleaseList[i] = nullptr;
        if (handle == nullptr) continue;
        KIV_ASSERT_AS(handle->getRefCount() > 0, "Reference counting issue encountered");
        // A clip removed and kept as a zombie is not torn down here: the
        // functions of its movie that others hold still run in it.
        const bool zombie = services.isZombie != nullptr && services.isZombie(handle);
        // The list itself accounts for one reference, so a count above 1 means that something else
        // holds the clip.
        if (handle->getRefCount() > 1 && !zombie) {
            // Still held elsewhere: it lets go of what it holds, and the
            // references to it move to the undefined value.
            handle->PreDestroy();
            handle->DestroyGCPointers();
            // The count is read again because the clip's own members may have held references back
            // to it; once they are dropped, there may be nothing left to redirect.
            if (handle->getRefCount() > 1) KivRetargetReferences(handle, nullptr, nullptr, 0);
        }
        // Gives back the reference that AddToDelayedRelease took.
        handle->Release();
    }
    siDelayedReleaseListSize = 0;
}

int32_t KivAnimationTarget::GetDelayedReleaseListSize() { return siDelayedReleaseListSize; }

// Takes a reference to the button and copies the six floats, so the caller's matrix may be
// temporary. Buttons have to be added from bottom to top, since the order of the list is the order
// of the hit tests.
bool KivAnimationTarget::AddButtonInstance(KivValue* button, const float matrix[6]) {
    if (button == nullptr) return false;
    // Every button shown takes part in hit tests, the topmost (added last)
    // first: a full list doubles, as no button may be left out of it.
    if (siButtonInstanceCount >= siButtonInstanceListSize && !GrowButtonInstances()) return false;
    ButtonInstance& entry = saButtonInstanceList[siButtonInstanceCount++];
    button->AddRef();
    entry.pCIH = button;
    std::memcpy(entry.matrix, matrix, sizeof entry.matrix);
    return true;
}

// The entries are copied as raw bytes and their references move with them. The old block is freed,
// so matrix pointers obtained from GetButtonInstance earlier become invalid.
bool KivAnimationTarget::GrowButtonInstances() {
    if (saButtonInstanceList == nullptr) return false;
    const int32_t capacity = siButtonInstanceListSize > 0 ? siButtonInstanceListSize * 2 : 16;
    ButtonInstance* grown = AllocateCleared<ButtonInstance>(capacity);
    if (grown == nullptr) return false;
    std::memcpy(grown, saButtonInstanceList, sizeof(ButtonInstance) * static_cast<size_t>(siButtonInstanceCount));
    FreeBlock(saButtonInstanceList);
    saButtonInstanceList = grown;
    siButtonInstanceListSize = capacity;
    return true;
}

// Both results are borrowed. The matrix points into the list, so it must be used before buttons
// are added, removed or cleared. For an index out of range `*matrix` is not written.
KivValue* KivAnimationTarget::GetButtonInstance(int32_t i, const float** matrix) {
    if (i < 0 || i >= siButtonInstanceCount) return nullptr;
    if (matrix != nullptr) *matrix = saButtonInstanceList[i].matrix;
    return saButtonInstanceList[i].pCIH;
}

void KivAnimationTarget::ProcessInput() {
    const KivClipServices& services = KivGetClipServices();
    if (services.processInput != nullptr) services.processInput(*this);
    // The queue is emptied whether or not a service handled it, so words not used in this call do
    // not come back in the next.
    mnQueuedInputs = 0;
}

// Packs the remaining entries in place and keeps their order, on which hit testing depends.
// Removing A from [A, B, A, C] releases A twice and leaves [B, C] with a count of 2.
void KivAnimationTarget::RemoveButtonInstance(KivValue* button) {
    int32_t kept = 0;
    for (int32_t i = 0; i < siButtonInstanceCount; ++i) {
        if (saButtonInstanceList[i].pCIH == button) {
            button->Release();
            continue;
        }
        saButtonInstanceList[kept++] = saButtonInstanceList[i];
    }
    siButtonInstanceCount = kept;
}

void KivAnimationTarget::ClearButtonInstances() {
    for (int32_t i = 0; i < siButtonInstanceCount; ++i) saButtonInstanceList[i].pCIH->Release();
    siButtonInstanceCount = 0;
}

int32_t KivAnimationTarget::GetButtonInstanceCount() { return siButtonInstanceCount; }

// --- interval timers ---------------------------------------------------------

int32_t KivAnimationTarget::SetInterval(KivValue* function, KivValue* context, float intervalMs,
                                        KivValue* const* params, int32_t paramCount) {
    // Callers get 0 whenever no timer was made: for a missing callback, a failed allocation or a
    // full table.
    if (function == nullptr || function->isUndefined()) {
        KivMoviePrintf("[INTERVAL] Undefined callback specified for setInterval, returning undefined.\n");
        return 0;
    }
    // The first free slot is taken, so a newer timer can sit before an older one and fire ahead of
    // it when both are due in the same update.
    for (int32_t i = 0; i < miMaxIntervalTimers; ++i) {
        KivIntervalTimer& timer = maIntervalTimers[i];
        if (timer.inUse != 0) continue;
        KivValue** stored = paramCount > 0 ? AllocateCleared<KivValue*>(paramCount) : nullptr;
        // Nothing has been referenced yet at this point, so returning needs no clean-up.
        if (paramCount > 0 && stored == nullptr) return 0;
        for (int32_t p = 0; p < paramCount; ++p) {
            // Null parameters and a null context are stored as the undefined value. The later code
            // can then push, visit and release them without null tests.
            stored[p] = params[p] != nullptr ? params[p] : KivValueStatics::Undefined();
            stored[p]->AddRef();
        }
        function->AddRef();
        KivValue* self = context != nullptr ? context : KivValueStatics::Undefined();
        self->AddRef();
        // The remaining time starts at a full interval, so the first call comes after one interval
        // and not at once.
        timer = {1, function, intervalMs, intervalMs, self, stored, paramCount, ++sTimerIdCounter};
        return timer.id;
    }
    KivMoviePrintf("[INTERVAL] <WARNING> Maximum number of interval timers reached. Returning undefined.\n");
    return 0;
}

// The slot is cleared before the function and the context are released. A release can end a value
// and lead back into the timers, which then find this slot free.
void KivAnimationTarget::FreeTimer(KivIntervalTimer& timer) {
    KivValue* function = timer.pCBFunction;
    KivValue* context = timer.pContext;
    for (int32_t p = 0; p < timer.paramCount; ++p) KivRelease(timer.pParams[p]);
    FreeBlock(timer.pParams);
    timer = {};
    KivRelease(function);
    KivRelease(context);
}

// An unknown id does nothing. A callback may clear its own timer, because UpdateIntervalTimers
// holds references of its own for the length of the call.
void KivAnimationTarget::ClearInterval(int32_t id) {
    for (int32_t i = 0; i < miMaxIntervalTimers; ++i) {
        if (maIntervalTimers[i].inUse != 0 && maIntervalTimers[i].id == id) {
            FreeTimer(maIntervalTimers[i]);
            return;
        }
    }
}

// The arguments must already be on the interpreter's stack. The fallback below replaces them with
// one result, and callers count on finding just that one value whichever path is taken.
void KivAnimationTarget::CallFunction(KivValue* thisValue, KivValue* function, int32_t argumentCount) {
    const KivClipServices& services = KivGetClipServices();
    if (services.callFunction != nullptr) {
        services.callFunction(thisValue, function, argumentCount);
        return;
    }
    KivValue* result = nullptr;
    // Without the call service only native functions can run; other functions yield undefined.
    if (function->isNativeFunction()) {
        result = static_cast<KivNativeFunction*>(function)->Call(thisValue, argumentCount);
    }
    gKivActionInterpreter.stackSafePop(argumentCount);
    gKivActionInterpreter.stackPush(result != nullptr ? result : KivValueStatics::Undefined());
}

// Runs each due timer at most once per update. Timers whose function can no longer run are freed
// here instead of being kept waiting.
void KivAnimationTarget::UpdateIntervalTimers(float elapsedMs) {
    const KivClipServices& services = KivGetClipServices();
    for (int32_t i = 0; i < miMaxIntervalTimers; ++i) {
        KivIntervalTimer& timer = maIntervalTimers[i];
        if (timer.inUse == 0) continue;
        timer.remaining -= elapsedMs;
        // A timer fires only when its time has gone below zero. With an interval of 100 and
        // updates of 40 the remainder goes 60, 20, -20 and the third update fires.
        if (timer.remaining >= 0.0f) continue;
        KivValue* function = timer.pCBFunction;
        // A native function is not asked for an owner, and neither is a script function when the
        // service is absent; both are then free to fire.
        KivValue* owner = services.functionOwner != nullptr && !function->isNativeFunction()
                              ? services.functionOwner(function)
                              : nullptr;
        const bool fires = function->isNativeFunction() || services.functionOwner == nullptr ||
                           (owner != nullptr && owner->getIsDefined() &&
                            (services.canRunActions == nullptr || services.canRunActions(owner)));
        if (!fires) {
            FreeTimer(timer);
            continue;
        }
        // A timer set without a context runs with the owner of its function as `this`, when there
        // is one.
        KivValue* self = timer.pContext->isUndefined() && owner != nullptr ? owner : timer.pContext;
        // The callback may clear this very timer, which drops the references in the slot. These
        // two keep the function and its `this` alive until the call is done.
        self->AddRef();
        function->AddRef();
        const int32_t base = gKivActionInterpreter.stackSize();
        // The first parameter ends on top; all of them or none (reported),
        // so the call takes only what was pushed for it.
        const int32_t count = gKivActionInterpreter.stack.HasRoomFor(timer.paramCount) ? timer.paramCount : 0;
        // Pushed from last to first: with two parameters pParams[1] goes down first and pParams[0]
        // ends on top.
        for (int32_t p = count; p-- > 0;) gKivActionInterpreter.stackPush(timer.pParams[p]);
        // Rearmed before the call, since the callback may free the slot or let a new timer take
        // it. Adding the interval keeps the overshoot: -20 becomes 80, not 100. After a long
        // update, -150 becomes -50 and the timer fires again in the next one.
        timer.remaining += timer.interval;
        {
            KivExecuteScope run("KivTimerFunc", function, KivRunKind::kTimer);
            CallFunction(self, function, count);
            // The stack may already hold values when timers run, so the check is against `base`,
            // and only what lies above it is popped afterwards.
            KIV_ASSERT_AS(gKivActionInterpreter.stackSize() == base + 1,
                          "gKivActionInterpreter.stack.GetSize() == 1");
            while (gKivActionInterpreter.stackSize() > base) gKivActionInterpreter.stackPop();
        }
        function->Release();
        self->Release();
    }
}

// Frees the timers whose script function belongs to the given clip. Timers with native callbacks
// are left running, and without the owner service nothing is cancelled.
void KivAnimationTarget::CancelTimersOf(KivValue* clip) {
    const KivClipServices& services = KivGetClipServices();
    if (services.functionOwner == nullptr) return;
    for (int32_t i = 0; i < miMaxIntervalTimers; ++i) {
        KivIntervalTimer& timer = maIntervalTimers[i];
        if (timer.inUse == 0 || !timer.pCBFunction->isScriptFunction()) continue;
        KivValue* owner = services.functionOwner(timer.pCBFunction);
        // A function that no longer has an owner loses its timer here as well, whichever clip was
        // passed.
        if (owner == nullptr || owner == clip) FreeTimer(timer);
    }
}

// --- action queue -------------------------------------------------------------

KivActionPool* KivAnimationTarget::Next(KivActionPool* at) const {
    // Steps around the ring: in a ring of 4 the slot after index 3 is index 0. The asserts catch
    // pointers into a block that MakeRoom has already replaced.
    KIV_ASSERT_AS(at >= &maActionPool[0], "pCur >= &maActionPool[0]");
    KIV_ASSERT_AS(at < &maActionPool[miActionPoolSize], "pCur < &maActionPool[ miActionPoolSize ]");
    return at + 1 == maActionPool + miActionPoolSize ? maActionPool : at + 1;
}

KivActionPool* KivAnimationTarget::Previous(KivActionPool* at) const {
    return at == maActionPool ? maActionPool + miActionPoolSize - 1 : at - 1;
}

// A full ring doubles: every frame script, clip event and handler a frame
// queues runs. Only a frame that queues without end meets the most the ring
// may take (the movie's call is told so by its false), reported once a pass.
bool KivAnimationTarget::MakeRoom() {
    if (maActionPool == nullptr) return false;
    // mpLast is the free slot behind the newest entry, and mpFirst == mpLast means empty. The last
    // free slot is therefore never filled: a ring of 4 is full with 3 entries.
    if (Next(mpLast) != mpFirst) return true;
    const int64_t capacity = int64_t{miActionPoolSize} * 2;
    KivActionPool* grown =
        capacity <= miMostActions ? AllocateCleared<KivActionPool>(static_cast<int32_t>(capacity)) : nullptr;
    // Reached at the growth limit as well as on a failed allocation. The ring and its entries are
    // untouched, so what was already queued still runs.
    if (grown == nullptr) {
        KivMoviePrintf("!!!!!!!!!!!!! KivAnimationPoolData:  Dequeue is full !!!!!!!!\n");
        if (!mbQueueFullReported) {
            mbQueueFullReported = true;
            KIV_ASSERT_AS(false, "nActions < nMostActions && \"a frame queued more actions than it may\"");
        }
        return false;
    }
    // The entries keep their order from the storage start; the positions
    // move with them.
    const int32_t count = GetQueuedCount();
    // Turns a ring position into its distance from mpFirst. In a ring of 4 with mpFirst at 3, slot
    // 1 gives -2 + 4 = 2. It uses the old block and size, so it has to be applied before they are
    // replaced.
    const auto indexOf = [this](const KivActionPool* at) {
        const auto delta = static_cast<int32_t>(at - mpFirst);
        return delta >= 0 ? delta : delta + miActionPoolSize;
    };
    const int32_t current = indexOf(mpCur);
    KivActionPool* from = mpFirst;
    // The references move with the copied entries; only the old storage is freed, without
    // releasing them.
    for (int32_t i = 0; i < count; ++i, from = Next(from)) grown[i] = *from;
    FreeBlock(maActionPool);
    maActionPool = grown;
    miActionPoolSize = static_cast<int32_t>(capacity);
    mpFirst = grown;
    mpLast = grown + count;
    // RunActions steps through mpCur, so it must point at the same entry in the new block. Outside
    // a run it may lie beyond the queued entries and is then limited to the end.
    mpCur = grown + (current <= count ? current : count);
    return true;
}

// The returned slot already counts as queued, so the caller has to fill it before anything walks
// the queue. Null means that the ring could not grow.
KivActionPool* KivAnimationTarget::PushBack() {
    if (!MakeRoom()) return nullptr;
    KivActionPool* slot = mpLast;
    mpLast = Next(mpLast);
    return slot;
}

KivActionPool* KivAnimationTarget::PushFront() {
    if (!MakeRoom()) return nullptr;
    // The held entries move one slot towards the front; the slot behind
    // them takes the new entry.
    const int32_t held = std::min(mFrontHeld, GetQueuedCount());
    // With entries [a, b, c] and two of them held, mpFirst steps back one slot, a and b move down
    // into it, and the new entry x lands behind them: [a, b, x, c].
    mpFirst = Previous(mpFirst);
    KivActionPool* slot = mpFirst;
    for (int32_t i = 0; i < held; ++i, slot = Next(slot)) *slot = *Next(slot);
    *slot = {};
    // Counted only between BeginInputWord and EndInputWords, so that the next word knows how many
    // front entries came before its own.
    if (mInputWords) ++mFrontQueued;
    return slot;
}

// Holds in place what earlier words put at the front. Within one word a later entry still goes
// ahead: word one queues a then b, giving [b, a]; word two queues c then d, giving [b, a, d, c].
void KivAnimationTarget::BeginInputWord() {
    mInputWords = true;
    mFrontHeld = mFrontQueued;
}

// From here on nothing is held, and a front entry goes to the very front again.
void KivAnimationTarget::EndInputWords() {
    mInputWords = false;
    mFrontQueued = mFrontHeld = 0;
}

// mpFirst does not move while the queue runs, so entries that have already run are still counted
// until ResetQueue.
int32_t KivAnimationTarget::GetQueuedCount() const {
    const auto delta = static_cast<int32_t>(mpLast - mpFirst);
    return delta >= 0 ? delta : delta + miActionPoolSize;
}

namespace {

// Passes on the null of a failed push as false, before any reference is taken. Only the pointer to
// the block is stored, so the action stream must live as long as the entry; the clip is kept alive
// by a reference.
bool FillAction(KivActionPool* slot, const KivActionStream* block, KivValue* clip, int32_t eventMask,
                uint32_t inputWord) {
    if (slot == nullptr) return false;
    const KivClipServices& services = KivGetClipServices();
    slot->eActionType = KivActionPool::Action;
    slot->eventMask = eventMask;
    slot->inputWord = inputWord;
    slot->action.frameMarker = services.actionMarker != nullptr ? services.actionMarker(clip) : 0;
    slot->action.block = block;
    slot->action.pCIH = clip;
    clip->AddRef();
    return true;
}

// Holds both the context and the function until the entry is released. The event code shares the
// field that actions use for their event mask, and RunEntry hands it to the execute scope.
bool FillFunction(KivActionPool* slot, KivValue* context, KivValue* function, int32_t argumentCount,
                  int32_t eventCode, uint32_t inputWord) {
    if (slot == nullptr) return false;
    slot->eActionType = KivActionPool::Function;
    slot->eventMask = eventCode;
    slot->inputWord = inputWord;
    slot->function.pContext = context;
    slot->function.pFuncDef = function;
    slot->function.argumentCount = argumentCount;
    context->AddRef();
    function->AddRef();
    return true;
}

}  // namespace

bool KivAnimationTarget::AddActionBack(const KivActionStream* block, KivValue* clip, int32_t eventMask,
                                       uint32_t inputWord) {
    KIV_ASSERT_AS(clip != nullptr && clip->getIsDefined(), "pCIH->getIsDefined()");
    // Checked before the push, because a slot taken from the ring would already count as queued.
    if (clip == nullptr || block == nullptr) return false;
    return FillAction(PushBack(), block, clip, eventMask, inputWord);
}

bool KivAnimationTarget::AddActionFront(const KivActionStream* block, KivValue* clip, int32_t eventMask,
                                        uint32_t inputWord) {
    KIV_ASSERT_AS(clip != nullptr && clip->getIsDefined(), "pCIH->getIsDefined()");
    if (clip == nullptr || block == nullptr) return false;
    return FillAction(PushFront(), block, clip, eventMask, inputWord);
}

bool KivAnimationTarget::AddFunctionBack(KivValue* context, KivValue* function, int32_t argumentCount,
                                         int32_t eventCode, uint32_t inputWord) {
    KIV_ASSERT_AS(context != nullptr && context->getIsDefined(), "pContext->getIsDefined()");
    if (context == nullptr || function == nullptr) return false;
    return FillFunction(PushBack(), context, function, argumentCount, eventCode, inputWord);
}

bool KivAnimationTarget::AddFunctionFront(KivValue* context, KivValue* function, int32_t argumentCount,
                                          int32_t eventCode, uint32_t inputWord) {
    KIV_ASSERT_AS(context != nullptr && context->getIsDefined(), "pContext->getIsDefined()");
    if (context == nullptr || function == nullptr) return false;
    return FillFunction(PushFront(), context, function, argumentCount, eventCode, inputWord);
}

// Copies the pointers out and clears the slot before releasing, so code reached by a release does
// not see a half-dead entry. An already empty slot yields null pointers.
void KivAnimationTarget::ReleaseEntry(KivActionPool& entry) {
    KivValue* first = nullptr;
    KivValue* second = nullptr;
    if (entry.eActionType == KivActionPool::Action) {
        first = entry.action.pCIH;
    } else if (entry.eActionType == KivActionPool::Function) {
        first = entry.function.pContext;
        second = entry.function.pFuncDef;
    }
    entry = {};
    KivRelease(first);
    KivRelease(second);
}

// Goes over every slot and not just the queued ones, which works because cleared slots hold
// nothing. A ring that has grown keeps its size, and the full-queue report may be given again.
void KivAnimationTarget::ResetQueue() {
    for (int32_t i = 0; i < miActionPoolSize; ++i) ReleaseEntry(maActionPool[i]);
    mpFirst = mpLast = mpCur = maActionPool;
    mbQueueFullReported = false;
}

// A mouse key word (a button released, the wheel turned) gives a handler
// that takes arguments the amount (the key type, negated for the wheel
// turned down) and, when it takes two, the topmost sprite: onMouseWheel
// (delta, target). The first argument ends on top; returns the count.
int32_t KivAnimationTarget::PushMouseArguments(const KivActionPool& entry) const {
    const uint32_t word = entry.inputWord;
    const int32_t state = KivInputStateOf(word);
    const int32_t wanted = entry.function.argumentCount;
    if (!KivInputIsKey(word) || KivInputDevice(word) != kKivDeviceMouse || state < 1 || state > 7 || wanted <= 0) {
        return 0;
    }
    int32_t pushed = 0;
    if (wanted > 1) {
        // The sprite is pushed first so that the amount ends on top of it. A handler that wants
        // more than two arguments still gets two.
        gKivActionInterpreter.stackPush(mpTopMost != nullptr ? mpTopMost : KivValueStatics::Undefined());
        ++pushed;
    }
    const int32_t amount = KivInputType(word);
    // A wheel turned down with a key type of 3 gives -3; the other accepted states give 3.
    gKivActionInterpreter.stackPush(KivInteger::Create(state == KivInputState_WheelDown ? -amount : amount));
    return pushed + 1;
}

// The entry is a copy: what it runs may grow the ring. Its slot keeps the
// references until the queue is reset.
void KivAnimationTarget::RunEntry(const KivActionPool entry) {
    const KivClipServices& services = KivGetClipServices();
    mCurrentInputWord = entry.inputWord;
    // Scripts read the word of the event the entry handles (Key.getCode),
    // not the frame's last dispatched one: a key listener runs after the
    // frame's later words were dispatched.
    if (services.setInputWord != nullptr) services.setInputWord(entry.inputWord);
    if (entry.eActionType == KivActionPool::Action) {
        KivValue* clip = entry.action.pCIH;
        const int32_t marker = entry.action.frameMarker;
        // A marker of zero or more does not tie the entry to a frame. A negative one does: with -5
        // the actions run only while the clip is still on frame 5.
        const bool onFrame = marker >= 0 || services.currentFrame == nullptr || services.currentFrame(clip) == -marker;
        if (clip->getIsDefined() && (services.canRunActions == nullptr || services.canRunActions(clip)) && onFrame) {
            KivExecuteScope run("KivRun-Actions", nullptr, static_cast<uint32_t>(entry.eventMask));
            gKivActionInterpreter.Execute(*entry.action.block, entry.action.block->start, clip, -1, nullptr);
        }
        // Done after each action entry, even when its actions were skipped, so clips it placed are
        // set up before the next entry runs.
        ProcessNewInstances();
    } else if (entry.eActionType == KivActionPool::Function) {
        KivValue* function = entry.function.pFuncDef;
        KivExecuteScope run("KivRun-Functions", function, static_cast<uint32_t>(entry.eventMask));
        CallFunction(entry.function.pContext, function, PushMouseArguments(entry));
    } else {
        KIV_ASSERT_AS(false, "0");
    }
    // A function leaves its result on the stack and nobody reads it. The next entry has to start
    // with an empty stack, which the assert checks.
    if (gKivActionInterpreter.stackSize() > 0) gKivActionInterpreter.stackPop();
    KIV_ASSERT_AS(gKivActionInterpreter.stackSize() == 0, "gKivActionInterpreter.stack.GetSize() == 0");
}

void KivAnimationTarget::RunActions() {
    FlushDelayedReleases();
    if (maActionPool != nullptr) {
        mRunning = true;
        // mpLast is read again at each step, so entries added at the back by a running entry run
        // in this same pass. The loop steps through the member mpCur so that MakeRoom can move it
        // to a new block.
        for (mpCur = mpFirst; mpCur != mpLast; mpCur = Next(mpCur)) RunEntry(*mpCur);
        mRunning = false;
    }
    // Clips still waiting after the last entry are released here without being processed.
    ProcessNewInstances([](KivValue*) {});
    // The queue lets go of its references before the second flush, so that entries which have run
    // do not make a removed clip look as if it were held elsewhere.
    ResetQueue();
    FlushDelayedReleases();
}

// Drops what is still due for a clip: its own action entries and the functions that have it as
// context. An entry that is running now stays in its slot until the queue is reset.
void KivAnimationTarget::RemoveActionsFor(KivValue* clip) {
    if (maActionPool == nullptr) return;
    const auto belongs = [clip](const KivActionPool& entry) {
        return (entry.eActionType == KivActionPool::Action && entry.action.pCIH == clip) ||
               (entry.eActionType == KivActionPool::Function && entry.function.pContext == clip);
    };
    // One entry at a time, the queue whole before each release: a release
    // may end a value whose end queues or removes more.
    for (;;) {
        // While the queue runs, only entries after the current one are still due.
        KivActionPool* at = mRunning ? Next(mpCur) : mpFirst;
        while (at != mpLast && !belongs(*at)) at = Next(at);
        if (at == mpLast) return;
        KivActionPool dropped = *at;
        // The distance from mpFirst, wrapped as in GetQueuedCount, tells whether the entry lies in
        // the counted front part.
        const int32_t index = static_cast<int32_t>(at >= mpFirst ? at - mpFirst : at - mpFirst + miActionPoolSize);
        // Both counts must follow the removal, or PushFront would hold back the wrong number of
        // entries. With 3 queued and 2 held, dropping index 2 leaves 2 and 2; dropping index 0
        // leaves 2 and 1.
        if (index < mFrontQueued) --mFrontQueued;
        if (index < mFrontHeld) --mFrontHeld;
        // Close the gap from the back.
        for (KivActionPool* move = at; Next(move) != mpLast; move = Next(move)) *move = *Next(move);
        mpLast = Previous(mpLast);
        *mpLast = {};
        // Released from the copy, after the gap is closed. The search then starts over, since the
        // release may have changed the queue and `at` may no longer be valid.
        ReleaseEntry(dropped);
    }
}

// --- input queue ----------------------------------------------------------------

bool KivAnimationTarget::QueueInput(uint32_t word) {
    // A full queue drops the new word and keeps the older ones. A word equal to the one just
    // before it is dropped too: A, A, B, A is kept as A, B, A.
    if (mnQueuedInputs >= miMaxQueuedInputs) return false;
    if (mnQueuedInputs > 0 && maQueuedInputs[mnQueuedInputs - 1] == word) return false;
    maQueuedInputs[mnQueuedInputs++] = word;
    return true;
}

bool KivAnimationTarget::QueueKeyInput(int32_t type, int32_t state, int32_t device) {
    return QueueInput(KivMakeKeyWord(type, state, device));
}

bool KivAnimationTarget::QueueMouseMove(int32_t x, int32_t y) { return QueueInput(KivMakeMouseWord(x, y)); }

// --- sets, focus, reset, references ----------------------------------------

void KivAnimationTarget::SetFocusButton(KivValue* button) {
    // The new value is referenced before the old one is released, so setting the same object again
    // cannot end it, and the slot already holds the new value when the release runs. The setters
    // below follow the same order.
    KivAddRef(button);
    KivRelease(std::exchange(mpFocusButton, button));
}

void KivAnimationTarget::SetInputMask(KivValue* mask) {
    KivAddRef(mask);
    KivRelease(std::exchange(mpInputMask, mask));
}

void KivAnimationTarget::SetDragClip(KivValue* clip) {
    KivAddRef(clip);
    KivRelease(std::exchange(mpDragClip, clip));
}
void KivAnimationTarget::SetOnPressObject(KivValue* clip) {
    KivAddRef(clip);
    KivRelease(std::exchange(mpPressed, clip));
}
void KivAnimationTarget::SetOnRollOverObject(KivValue* clip) {
    KivAddRef(clip);
    KivRelease(std::exchange(mpRolledOver, clip));
}
void KivAnimationTarget::SetTopMostSprite(KivValue* clip) {
    KivAddRef(clip);
    KivRelease(std::exchange(mpTopMost, clip));
}

// Clears each of the five single slots that points at the clip. The input mask, the sets, the
// timers and the queue are not touched here.
void KivAnimationTarget::ForgetClip(KivValue* clip) {
    if (clip == nullptr) return;
    if (mpDragClip == clip) SetDragClip(nullptr);
    if (mpPressed == clip) SetOnPressObject(nullptr);
    if (mpRolledOver == clip) SetOnRollOverObject(nullptr);
    if (mpTopMost == clip) SetTopMostSprite(nullptr);
    if (mpFocusButton == clip) SetFocusButton(nullptr);
}

// Clears the mouse state, the buttons, the listeners and the timers, but keeps the focus button,
// the input mask and the action queue, which the destructor handles itself.
void KivAnimationTarget::Reset() {
    SetDragClip(nullptr);
    SetOnPressObject(nullptr);
    SetOnRollOverObject(nullptr);
    SetTopMostSprite(nullptr);
    for (uint16_t i = 0; i < mButtonSet.GetCapacity(); ++i) {
        if (KivValue* button = mButtonSet.GetSlot(i)) mButtonSet.Remove(button);
    }
    for (int32_t i = 0; i < miMaxIntervalTimers; ++i) {
        if (maIntervalTimers[i].inUse != 0) FreeTimer(maIntervalTimers[i]);
    }
    for (KivValueSet* set : {&mListenerSet, &mMouseListenerSet}) {
        for (uint16_t i = 0; i < set->GetCapacity(); ++i) {
            if (KivValue* listener = set->GetSlot(i)) set->Remove(listener);
        }
    }
    // This list belongs to the process and not to the target, so resetting one target empties it
    // for all.
    ClearButtonInstances();
}

// Reports each reference the target owns by the address of its slot. A new member that holds a
// value has to be added here, or the collector's walk will miss it.
void KivAnimationTarget::TraverseReferences(KivReferenceVisitor& visitor) {
    if (mpFocusButton != nullptr) visitor.Visit(&mpFocusButton, "KivAnimationTarget::mpFocusButton");
    if (mpInputMask != nullptr) visitor.Visit(&mpInputMask, "KivAnimationTarget::mpInputMask");
    if (mpDragClip != nullptr) visitor.Visit(&mpDragClip, "KivAnimationTarget::mpDragMC");
    if (mpPressed != nullptr) visitor.Visit(&mpPressed, "KivAnimationTarget::mpOnPressObject");
    if (mpRolledOver != nullptr) visitor.Visit(&mpRolledOver, "KivAnimationTarget::mpOnRollOverObject");
    if (mpTopMost != nullptr) visitor.Visit(&mpTopMost, "KivAnimationTarget::mpTopMostSprite");
    mButtonSet.TraverseReferences(visitor, "KivAnimationTarget::mButtonSet.aElements");
    mListenerSet.TraverseReferences(visitor, "KivAnimationTarget::mListenerSet.aElements");
    mMouseListenerSet.TraverseReferences(visitor, "KivAnimationTarget::mMouseListenerSet.aElements");
    inputSet.TraverseReferences(visitor, "KivAnimationTarget::inputSet.aElements");
    mTextFieldSet.TraverseReferences(visitor, "KivAnimationTarget::mTextFieldSet.aElements");
    if (maActionPool != nullptr) {
        // Covers entries that have already run as well, because they keep their references until
        // the queue is reset.
        for (KivActionPool* at = mpFirst; at != mpLast; at = Next(at)) {
            if (at->eActionType == KivActionPool::Action) {
                visitor.Visit(&at->action.pCIH, "KivAnimationPoolData::action.pCIH");
            } else if (at->eActionType == KivActionPool::Function) {
                visitor.Visit(&at->function.pContext, "KivAnimationPoolData::function.pContext");
                visitor.Visit(&at->function.pFuncDef, "KivAnimationPoolData::function.pFuncDef");
            } else {
                KIV_ASSERT_AS(false, "Encountered invalid pActionPool->eActionType");
            }
        }
    }
    for (int32_t i = 0; i < miMaxIntervalTimers; ++i) {
        KivIntervalTimer& timer = maIntervalTimers[i];
        // Free slots hold null pointers and must not be visited; the stored parameters are never
        // null.
        if (timer.inUse == 0) continue;
        visitor.Visit(&timer.pCBFunction, "KivAnimationTarget::maIntervalTimers[i].pCBFunction");
        visitor.Visit(&timer.pContext, "KivAnimationTarget::maIntervalTimers[i].pContext");
        for (int32_t p = 0; p < timer.paramCount; ++p) {
            visitor.Visit(&timer.pParams[p], "KivAnimationTarget::maIntervalTimers[i].pParams");
        }
    }
}
