// A target: one independent stage of the runtime with its own display list,
// input queue, focus, file loader and render trees (the movie layer's parts),
// sharing the one interpreter, value heap and string pool. The runtime keeps
// a doubly linked list of targets, a current simulation target and a current
// render target (guarded by one spin lock, under which they are also read),
// and each thread's own current target in a thread-local slot. The render
// thread draws the target it took under that lock; a target being emptied is
// never taken, and its emptying waits for a render tick that holds it.
//
// The movie layer builds and tears down a target's parts through
// KivTargetContentHooks; without them a target carries its sizes and list
// links only.
#pragma once

#include <cstdint>

class KivAnimationTarget;
class KivDisplayList;
class KivLoader;
class KivLinker;
class KivRenderTreeManager;

struct KivAnimationTargetSizes {
    int32_t iMaxIntervalTimers = 64;
    int32_t iMaxQueuedInputs = 64;
    int32_t iListenerSetSize = 64;
    int32_t iInputSetSize = 512;
    int32_t iButtonSetSize = 512;
    int32_t iActionQueueSize = 256;
};

class KivTarget;

struct KivTargetContentHooks {
    // Builds the animation target, loader, linker and render-tree manager.
    void (*build)(KivTarget& target);
    // Releases the animation target's input and listener references and runs
    // its delayed releases.
    void (*releaseReferences)(KivTarget& target);
    // Destroys the loader, linker, root display list and animation target.
    void (*destroyParts)(KivTarget& target);
    // Destroys a render-tree manager (on the render thread or at shut-down).
    void (*destroyRenderManager)(KivRenderTreeManager* manager);
};
void KivSetTargetContentHooks(const KivTargetContentHooks& hooks);

class KivTarget {
  public:
    explicit KivTarget(const KivAnimationTargetSizes& sizes) : mSizes(sizes) {}

    const KivAnimationTargetSizes& GetSizes() const { return mSizes; }
    KivAnimationTarget* GetAnimationTarget() const { return mpAnimationTarget; }
    KivLoader* GetLoader() const { return mpLoader; }
    KivLinker* GetLinker() const { return mpLinker; }
    KivRenderTreeManager* GetRenderManager() const { return mpRenderManager; }
    // The root display list: one root clip per level, by depth.
    KivDisplayList* GetRootDisplayList() const { return mpRootList; }
    void SetRootDisplayList(KivDisplayList* list) { mpRootList = list; }
    void SetParts(KivAnimationTarget* animation, KivLoader* loader, KivLinker* linker, KivRenderTreeManager* render) {
        mpAnimationTarget = animation;
        mpLoader = loader;
        mpLinker = linker;
        mpRenderManager = render;
    }

    KivTarget* GetNext() const { return mpNext; }
    KivTarget* GetPrevious() const { return mpPrevious; }
    void SetNext(KivTarget* next) { mpNext = next; }
    void SetPrevious(KivTarget* previous) { mpPrevious = previous; }
    // Set while the target is emptied (destruction, reset): a render tick
    // never picks it up then. Under the target lock.
    bool IsBeingEmptied() const { return mbBeingEmptied; }
    void SetBeingEmptied(bool on) { mbBeingEmptied = on; }

  private:
    KivAnimationTargetSizes mSizes;
    KivAnimationTarget* mpAnimationTarget = nullptr;
    KivLoader* mpLoader = nullptr;
    KivLinker* mpLinker = nullptr;
    KivRenderTreeManager* mpRenderManager = nullptr;
    KivDisplayList* mpRootList = nullptr;
    KivTarget* mpNext = nullptr;
    KivTarget* mpPrevious = nullptr;
    bool mbBeingEmptied = false;
};

KivTarget* KivCreateTarget(const KivAnimationTargetSizes& sizes);
void KivDestroyTarget(KivTarget* target);
void KivSetTarget(KivTarget* target);
void KivSetSimulationTarget(KivTarget* target);
void KivSetRenderTarget(KivTarget* target);
void KivResetCurrentTargets();
void KivResetTarget(KivTarget* target);

// The runtime-wide target state, read under the target lock.
KivTarget* GetTargetSim();
KivTarget* GetTargetRender();
KivTarget* GetTarget();  // the calling thread's
void SetTLSTarget(KivTarget* target);
KivTarget* KivGetHeadTarget();
int32_t KivCountCreatedTargets();

// Makes `target` current on the simulation side (runtime-wide and for the
// calling thread) for one scope, then restores both.
class KivTargetScope {
  public:
    KivTargetScope(KivTarget* target, bool renderSide);
    ~KivTargetScope();
    KivTargetScope(const KivTargetScope&) = delete;
    KivTargetScope& operator=(const KivTargetScope&) = delete;

  private:
    KivTarget* mPreviousShared;
    KivTarget* mPreviousThread;
    bool mRenderSide;
};

// Start-up and shut-down of the target state (runtime internal).
namespace KivTargets {
// The default target from the init parameters, made head and current.
KivTarget* CreateDefault(const KivAnimationTargetSizes& sizes);
// Destroys the head target and clears the current ones; reports targets
// made by KivCreateTarget and never destroyed.
void DestroyAll();
// Destroys the render-tree managers queued by targets destroyed off the
// render thread (the render tick).
void ReleaseQueuedRenderManagers();
// At shutdown: the render trees of targets their owners never destroyed.
void ReleaseForgottenRenderTrees();
// Releases the references of `target`'s animation target (shut-down).
void ReleaseReferences(KivTarget* target);
// The render tick's hold on the current render target: none while that
// target is being emptied. Emptying a target waits until no render tick
// holds it.
KivTarget* BeginRender();
void EndRender();
// Empties `target` and frees it; it leaves the list first (reset).
void DestroyUncounted(KivTarget* target);
}  // namespace KivTargets
