// The target list, the current targets and the emptying of a target.
#include "kiv/script/runtime/kiv_target.h"

#include <new>
#include <thread>

#include "kiv/script/core/kiv_assert.h"
#include "kiv/script/core/kiv_spin_lock.h"
#include "kiv/script/core/kiv_threads.h"
#include "kiv/script/memory/kiv_runtime_pools.h"
#include "kiv/script/runtime/kiv_runtime.h"
#include "kiv/script/runtime/kiv_runtime_calls.h"

namespace {

KivTargetContentHooks sHooks = {};

// Guards the list, the two current targets, the target a render tick draws
// and the targets' being-emptied marks.
KivSpinLock sTargetLock;
KivTarget* sHead = nullptr;
KivTarget* sSimulation = nullptr;
KivTarget* sRender = nullptr;
KivTarget* sRendering = nullptr;
int32_t sCreated = 0;
thread_local KivTarget* tTarget = nullptr;

// Render-tree managers of targets destroyed off the render thread: appended
// by the simulation thread, emptied by the render tick.
struct ReleaseNode {
    KivRenderTreeManager* manager;
    ReleaseNode* next;
};
KivSpinLock sReleaseLock;
ReleaseNode* sReleaseHead = nullptr;
ReleaseNode* sReleaseTail = nullptr;

KivTarget* NewTarget(const KivAnimationTargetSizes& sizes) {
    FERUL_PoolManager* pool = KivGetGeneralPool();
    void* block = pool != nullptr ? pool->MemAlloc(sizeof(KivTarget)) : nullptr;
    return block != nullptr ? new (block) KivTarget(sizes) : nullptr;
}

void FreeTarget(KivTarget* target) {
    target->~KivTarget();
    if (FERUL_PoolManager* pool = KivGetGeneralPool()) pool->MemFree(target, sizeof(KivTarget));
}

void Build(KivTarget& target) {
    if (sHooks.build != nullptr) sHooks.build(target);
}

void DestroyRenderManager(KivRenderTreeManager* manager) {
    if (manager != nullptr && sHooks.destroyRenderManager != nullptr) sHooks.destroyRenderManager(manager);
}

void QueueRenderManager(KivRenderTreeManager* manager) {
    FERUL_PoolManager* pool = KivGetGeneralPool();
    void* block = pool != nullptr ? pool->MemAlloc(sizeof(ReleaseNode)) : nullptr;
    if (block == nullptr) {
        DestroyRenderManager(manager);  // no room to defer: better now than never
        return;
    }
    ReleaseNode* node = new (block) ReleaseNode{manager, nullptr};
    KivSpinLockScope lock(sReleaseLock);
    if (sReleaseTail != nullptr) {
        sReleaseTail->next = node;
    } else {
        sReleaseHead = node;
    }
    sReleaseTail = node;
}

// The current targets change only under the target lock.
KivTarget* SwapCurrent(KivTarget*& current, KivTarget* target) {
    KivSpinLockScope lock(sTargetLock);
    KivTarget* previous = current;
    current = target;
    return previous;
}

// Marks the target as being emptied and waits until no render tick draws
// it: from here on the render thread leaves it alone.
void TakeFromRender(KivTarget* target) {
    for (;;) {
        {
            KivSpinLockScope lock(sTargetLock);
            target->SetBeingEmptied(true);
            if (sRendering != target) return;
        }
        std::this_thread::yield();
    }
}

void GiveToRender(KivTarget* target) {
    KivSpinLockScope lock(sTargetLock);
    target->SetBeingEmptied(false);
}

// Empties a target: its parts go, its render-tree manager now or later.
void Empty(KivTarget* target) {
    TakeFromRender(target);
    KivTargetScope simulation(target, false);
    KivTargetScope render(target, true);
    const bool wasShuttingDown = KivRuntime::IsShuttingDown();
    KivRuntime::SetShuttingDown(true);
    KivTargets::ReleaseReferences(target);
    KivReleaseZombies(true);
    if (sHooks.destroyParts != nullptr) sHooks.destroyParts(*target);
    KivRenderTreeManager* manager = target->GetRenderManager();
    target->SetParts(nullptr, nullptr, nullptr, nullptr);
    target->SetRootDisplayList(nullptr);
    KivRuntime::SetShuttingDown(wasShuttingDown);
    if (manager != nullptr) {
        if (wasShuttingDown || KivIsRenderThread()) {
            DestroyRenderManager(manager);
        } else {
            QueueRenderManager(manager);
        }
    }
}

void Unlink(KivTarget* target) {
    KivTarget* next = target->GetNext();
    KivTarget* previous = target->GetPrevious();
    if (previous != nullptr) previous->SetNext(next);
    if (next != nullptr) next->SetPrevious(previous);
    if (sHead == target) sHead = next;
    if (sSimulation == target) sSimulation = next;
    if (sRender == target) sRender = next;
    target->SetNext(nullptr);
    target->SetPrevious(nullptr);
}

void Append(KivTarget* target) {
    if (sHead == nullptr) {
        sHead = target;
        return;
    }
    KivTarget* last = sHead;
    while (last->GetNext() != nullptr) last = last->GetNext();
    last->SetNext(target);
    target->SetPrevious(last);
}

}  // namespace

void KivSetTargetContentHooks(const KivTargetContentHooks& hooks) { sHooks = hooks; }

KivTarget* KivCreateTarget(const KivAnimationTargetSizes& sizes) {
    KivTarget* target = NewTarget(sizes);
    if (target == nullptr) return nullptr;
    Build(*target);
    KivSpinLockScope lock(sTargetLock);
    ++sCreated;
    Append(target);
    return target;
}

void KivDestroyTarget(KivTarget* target) {
    if (target == nullptr) return;
    {
        KivSpinLockScope lock(sTargetLock);
        --sCreated;
        Unlink(target);
    }
    if (tTarget == target) tTarget = nullptr;
    Empty(target);
    FreeTarget(target);
}

void KivSetTarget(KivTarget* target) {
    KIV_ASSERT_AS(target != nullptr, "(KivTarget *)Target != NULL");
    KivSpinLockScope lock(sTargetLock);
    sSimulation = target;
    sRender = target;
}

void KivSetSimulationTarget(KivTarget* target) {
    KIV_ASSERT_AS(target != nullptr, "(KivTarget *)Target != NULL");
    KivSpinLockScope lock(sTargetLock);
    sSimulation = target;
}

void KivSetRenderTarget(KivTarget* target) {
    KIV_ASSERT_AS(target != nullptr, "(KivTarget *)Target != NULL");
    KivSpinLockScope lock(sTargetLock);
    sRender = target;
}

void KivResetCurrentTargets() {
    KivSpinLockScope lock(sTargetLock);
    sSimulation = sHead;
    sRender = sHead;
}

void KivResetTarget(KivTarget* target) {
    if (target == nullptr) return;
    KivTarget* previous = SwapCurrent(sSimulation, target);
    Empty(target);
    Build(*target);
    GiveToRender(target);
    // Restored only when nothing replaced it meanwhile.
    KivSpinLockScope lock(sTargetLock);
    if (sSimulation == target) sSimulation = previous;
}

KivTarget* GetTargetSim() {
    KivSpinLockScope lock(sTargetLock);
    return sSimulation;
}
KivTarget* GetTargetRender() {
    KivSpinLockScope lock(sTargetLock);
    return sRender;
}
KivTarget* GetTarget() { return tTarget; }
void SetTLSTarget(KivTarget* target) { tTarget = target; }
KivTarget* KivGetHeadTarget() { return sHead; }
int32_t KivCountCreatedTargets() { return sCreated; }

KivTargetScope::KivTargetScope(KivTarget* target, bool renderSide)
    : mPreviousShared(SwapCurrent(renderSide ? sRender : sSimulation, target)),
      mPreviousThread(tTarget),
      mRenderSide(renderSide) {
    tTarget = target;
}

KivTargetScope::~KivTargetScope() {
    SwapCurrent(mRenderSide ? sRender : sSimulation, mPreviousShared);
    tTarget = mPreviousThread;
}

namespace KivTargets {

KivTarget* CreateDefault(const KivAnimationTargetSizes& sizes) {
    KivTarget* target = NewTarget(sizes);
    if (target == nullptr) return nullptr;
    Build(*target);
    KivSpinLockScope lock(sTargetLock);
    target->SetNext(sHead);
    if (sHead != nullptr) sHead->SetPrevious(target);
    sHead = target;
    sSimulation = target;
    sRender = target;
    tTarget = target;
    return target;
}

void DestroyAll() {
    ReleaseForgottenRenderTrees();
    KivTarget* head = nullptr;
    {
        KivSpinLockScope lock(sTargetLock);
        head = sHead;
        if (head != nullptr) Unlink(head);
        sHead = nullptr;
        sSimulation = nullptr;
        sRender = nullptr;
    }
    if (head != nullptr) {
        Empty(head);
        FreeTarget(head);
    }
    KIV_ASSERT_AS(sCreated == 0, "nTargetsCreated == 0 && \"Forgot to remove some KivTargetInstance's\"");
    sCreated = 0;  // forgotten targets die with the pools; the next run starts counting afresh
    tTarget = nullptr;
    ReleaseQueuedRenderManagers();
}

void ReleaseForgottenRenderTrees() {
    // The rest of a forgotten target dies with the pools (its values are
    // gone already), but its render tree holds host text objects that
    // outlive them: that tree goes now. The head is the default target,
    // emptied in full by DestroyAll.
    for (;;) {
        KivRenderTreeManager* manager = nullptr;
        {
            KivSpinLockScope lock(sTargetLock);
            KivTarget* target = sHead != nullptr ? sHead->GetNext() : nullptr;
            while (target != nullptr && target->GetRenderManager() == nullptr) target = target->GetNext();
            if (target == nullptr) return;
            manager = target->GetRenderManager();
            target->SetParts(target->GetAnimationTarget(), target->GetLoader(), target->GetLinker(), nullptr);
        }
        DestroyRenderManager(manager);
    }
}

void ReleaseQueuedRenderManagers() {
    ReleaseNode* node = nullptr;
    {
        KivSpinLockScope lock(sReleaseLock);
        node = sReleaseHead;
        sReleaseHead = nullptr;
        sReleaseTail = nullptr;
    }
    while (node != nullptr) {
        ReleaseNode* next = node->next;
        DestroyRenderManager(node->manager);
        KivGetGeneralPool()->MemFree(node, sizeof(ReleaseNode));
        node = next;
    }
}

void DestroyUncounted(KivTarget* target) {
    if (target == nullptr) return;
    {
        KivSpinLockScope lock(sTargetLock);
        Unlink(target);
    }
    if (tTarget == target) tTarget = nullptr;
    Empty(target);
    FreeTarget(target);
}

KivTarget* BeginRender() {
    KivSpinLockScope lock(sTargetLock);
    sRendering = sRender != nullptr && !sRender->IsBeingEmptied() ? sRender : nullptr;
    return sRendering;
}

void EndRender() {
    KivSpinLockScope lock(sTargetLock);
    sRendering = nullptr;
}

void ReleaseReferences(KivTarget* target) {
    if (target != nullptr && target->GetAnimationTarget() != nullptr && sHooks.releaseReferences != nullptr) {
        sHooks.releaseReferences(*target);
    }
}

}  // namespace KivTargets
