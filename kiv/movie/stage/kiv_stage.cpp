// The movie layer's parts of a runtime target and its steps of the ticks.
#include "kiv/movie/stage/kiv_stage.h"

#include <new>
#include <utility>

#include "kiv/movie/clip/kiv_cih.h"
#include "kiv/movie/clip/kiv_clip_context.h"
#include "kiv/movie/clip/kiv_clip_input.h"
#include "kiv/movie/clip/kiv_clip_layer.h"
#include "kiv/movie/clip/kiv_clip_operations.h"
#include "kiv/movie/clip/kiv_clip_visitors.h"
#include "kiv/movie/data/kiv_free_textures.h"
#include "kiv/movie/data/kiv_movie_image.h"
#include "kiv/movie/loader/kiv_linker.h"
#include "kiv/movie/loader/kiv_loader.h"
#include "kiv/movie/render/kiv_render_item.h"
#include "kiv/movie/render/kiv_render_ticks.h"
#include "kiv/movie/render/kiv_render_tree.h"
#include "kiv/movie/render/kiv_rendering_context.h"
#include "kiv/movie/stage/kiv_stage_characters.h"
#include "kiv/movie/stage/kiv_stage_names.h"
#include "kiv/movie/target/kiv_animation_target.h"
#include "kiv/movie/target/kiv_input_word.h"
#include "kiv/script/core/kiv_debug_print.h"
#include "kiv/script/gc/kiv_gc.h"
#include "kiv/script/memory/kiv_runtime_pools.h"
#include "kiv/script/natives/xml/kiv_xml_dom.h"
#include "kiv/script/natives/xml/kiv_xml_impl.h"
#include "kiv/script/runtime/kiv_movie_layer.h"
#include "kiv/script/runtime/kiv_runtime.h"
#include "kiv/script/runtime/kiv_runtime_calls.h"
#include "kiv/script/runtime/kiv_target.h"
#include "kiv/script/value/kiv_value_runtime.h"

namespace {

// A movie without a stored frame duration plays at 30 frames a second.
constexpr int32_t kDefaultFrameDurationMs = 33;

template <class T, class... Args>
T* PoolNew(Args&&... args) {
    FERUL_PoolManager* pool = KivGetGeneralPool();
    void* block = pool != nullptr ? pool->Allocate(sizeof(T)) : nullptr;
    return block != nullptr ? new (block) T(std::forward<Args>(args)...) : nullptr;
}

template <class T>
void PoolDelete(T* object) {
    if (object == nullptr) return;
    object->~T();
    KivGetGeneralPool()->Deallocate(object, sizeof(T));
}

KivCIH* AnyClip(KivValue* value) {
    return value != nullptr && value->getVtblIndex() == KivVFT_CharacterInstHandle ? static_cast<KivCIH*>(value)
                                                                                    : nullptr;
}

KivAnimationTarget* AnimationOf(KivTarget* target) {
    return target != nullptr ? target->GetAnimationTarget() : nullptr;
}

// The main root: the lowest level of the root display list.
KivCIH* MainRoot(KivTarget& target) {
    KivDisplayList* list = target.GetRootDisplayList();
    return list != nullptr ? list->GetFirstItem() : nullptr;
}

KivCharacterSpriteInstBase* MainSprite(KivTarget& target) {
    KivCIH* root = MainRoot(target);
    if (root == nullptr || root->GetCharacterInst() == nullptr || !root->IsSpriteInstBase()) return nullptr;
    return root->GetSpriteInstBase();
}

// --- the linker's clip operations ------------------------------------------------

KivValue* ResolveTarget(const char* path) {
    KivCIH* level0 = KivStage::Level(0, true);
    const KivInterpreterHooks& hooks = KivGetInterpreterHooks();
    if (level0 == nullptr || path == nullptr || hooks.lookupVariable == nullptr) return nullptr;
    // A clip that is leaving (its unload events asking for a movie, or a
    // zombie that a path still names) gets none: it would run detached.
    KivCIH* clip = AnyClip(hooks.lookupVariable(level0, VyStringC(path)));
    return clip != nullptr && !clip->IsLeaving() ? clip : nullptr;
}

bool IsZombie(KivValue* target) {
    KivCIH* clip = AnyClip(target);
    return clip != nullptr && clip->GetCIHState() == KivCIHState_Zombie;
}

bool IsLevelInst(KivValue* target) {
    KivCIH* clip = AnyClip(target);
    return clip != nullptr && clip->GetCharacterInst() != nullptr && clip->IsLevelInst();
}

void PrepareForLoad(KivValue* target) {
    KivCIH* clip = AnyClip(target);
    if (clip == nullptr) return;
    clip->setIsDefined(true);
    clip->SetCIHState(KivCIHState_Reloading);
    clip->SetDirtyState(false, false);
}

// A zombie keeps its movie while outside functions hold it; a fresh empty
// clip takes its place (name, depth, list position) so the target can be
// loaded again. A zombie that its unload events removed from the list has
// no place to give (and the list no reference to drop): it stays as it is.
KivCIH* SwapZombie(KivCIH* zombie) {
    KivCIH* parent = zombie->GetDisplayListParent();
    KivDisplayList* list = parent != nullptr && parent->HasDisplayList() ? parent->GetDisplayList()
                                                                         : KivStage::RootList(GetTargetSim());
    if (list == nullptr || !list->Contains(zombie)) return zombie;
    KivCIH* fresh = new KivCIH(nullptr, parent);
    if (fresh == nullptr) return zombie;
    const int32_t depth = zombie->GetDepth();
    fresh->SetInstanceName(zombie->GetInstanceName());
    list->Unlink(zombie);
    list->InsertAtDepth(depth, fresh);
    KivDebugPrintf(3, "Swapped zombie clip 0x%p (references %d) for 0x%p (references %d)\n",
                   static_cast<void*>(zombie), zombie->getRefCount(), static_cast<void*>(fresh), fresh->getRefCount());
    zombie->Release();  // the list's reference
    return fresh;
}

void UnloadToEmpty(KivValue* target) {
    KivCIH* clip = AnyClip(target);
    if (clip == nullptr) return;
    const int32_t depth = clip->GetDepth();
    clip->SetCIHState(KivCIHState_Active);
    clip->Unload(false);
    if (clip->GetCIHState() == KivCIHState_Zombie) {
        SwapZombie(clip)->SetDepth(depth);
        return;
    }
    clip->SetCharacterInst(nullptr, false);
    clip->SetDepth(depth);
}

void PlaceMovie(KivValue* target, KivFile* file) {
    KivCIH* clip = AnyClip(target);
    if (clip == nullptr || file == nullptr || file->GetMainCharacter() == nullptr) return;
    if (clip->IsLeaving()) return;  // removed since the load was asked for
    auto* instance = new KivCharacterAnimationInst(file->GetMainCharacter(), file);
    if (KivGetScriptVersion() == 0 && file->GetImage() != nullptr) {
        KivSetScriptVersion(file->GetImage()->GetScriptVersion());
    }
    const int32_t depth = clip->GetDepth();
    // What the old movie left (members, children) goes first. Its unload
    // events may remove the clip from its parent: a removed clip gets no
    // movie. An old movie whose functions others still hold stays with its
    // clip as a zombie, and the new one goes into the fresh clip that takes
    // the zombie's place.
    if (clip->GetCharacterInst() != nullptr && (clip->GetNativeHash() != nullptr || !clip->IsLevelInst())) {
        clip->Unload(false);
        // What the old movie queued on the clip (a button's action of this
        // frame's click) is the old movie's: it does not run on the new one.
        if (KivAnimationTarget* animation = KivClipContext::Target()) animation->RemoveActionsFor(clip);
        if (clip->GetCIHState() == KivCIHState_Zombie) {
            KivCIH* fresh = SwapZombie(clip);
            if (fresh == clip) {
                instance->DestroyGCPointers();
                delete instance;
                return;
            }
            clip = fresh;
        }
        KivCIH* parent = clip->GetDisplayListParent();
        if (clip->isUndefined() || (parent != nullptr && parent->HasDisplayList() &&
                                    !parent->GetDisplayList()->Contains(clip))) {
            instance->DestroyGCPointers();
            delete instance;
            return;
        }
    }
    clip->SetCIHState(KivCIHState_Active);
    clip->SetCharacterInst(instance, false);
    clip->setIsDefined(true);
    clip->SetDepth(depth);
    instance->mnFrame = -1;
    if (file->GetImage() != nullptr) file->GetImage()->RearmInitActions();
    instance->SetFirstFramePending(true);
    clip->SetDirtyState(true, false);
    clip->ProcessFrame();
    // Its first frame's init actions may have removed, unloaded or reloaded it.
    if (clip->GetCharacterInst() == instance && clip->getIsDefined()) clip->SetDirtyState(true, true);
}

void InstanceName(KivValue* target, VyStringC& out) {
    if (KivCIH* clip = AnyClip(target)) out = clip->GetInstanceName();
}

void RunLinkedActions() {
    if (KivAnimationTarget* target = KivClipContext::Target()) {
        KivAnimationTarget::ProcessNewInstances();
        target->RunActions();
    }
}

KivLinkTargetOps LinkOps() {
    KivLinkTargetOps ops = {};
    ops.resolveTarget = ResolveTarget;
    ops.isZombie = IsZombie;
    ops.isLevelInst = IsLevelInst;
    ops.prepareForLoad = PrepareForLoad;
    ops.unloadToEmpty = UnloadToEmpty;
    ops.placeMovie = PlaceMovie;
    ops.instanceName = InstanceName;
    return ops;
}

// --- target contents ---------------------------------------------------------------

void Build(KivTarget& target) {
    const KivAnimationTargetSizes& sizes = target.GetSizes();
    KivAnimationTargetCapacities capacities;
    capacities.maxIntervalTimers = sizes.iMaxIntervalTimers;
    capacities.maxQueuedInputs = sizes.iMaxQueuedInputs;
    capacities.listenerCapacity = sizes.iListenerSetSize;
    capacities.inputSetCapacity = sizes.iInputSetSize;
    capacities.buttonSetCapacity = sizes.iButtonSetSize;
    capacities.actionPoolSize = sizes.iActionQueueSize;
    auto* animation = PoolNew<KivAnimationTarget>(capacities);
    auto* list = PoolNew<KivDisplayList>();
    auto* loader = PoolNew<KivLoader>();
    KivLinker* linker = loader != nullptr ? PoolNew<KivLinker>(*loader, LinkOps(), RunLinkedActions) : nullptr;
    auto* manager = PoolNew<KivRenderTreeManager>();
    if (list != nullptr) list->Create(nullptr);
    target.SetParts(animation, loader, linker, manager);
    target.SetRootDisplayList(list);
}

// Everything the target holds of script values goes while the values still
// live: clips, links and, with them, the movie files and their constants,
// and the entries still queued (the clip, or the context and function, of
// each), which nothing else takes out for a zombie or a plain object.
void ReleaseReferences(KivTarget& target) {
    KivAnimationTarget* animation = target.GetAnimationTarget();
    if (animation == nullptr) return;
    KivAnimationTarget* previous = KivClipContext::Target();
    KivClipContext::SetTarget(animation);
    const bool wasShuttingDown = KivClipContext::ShuttingDown();
    KivClipContext::SetShuttingDown(true);
    animation->Reset();
    if (KivDisplayList* list = target.GetRootDisplayList()) list->Clear(true);
    if (target.GetLinker() != nullptr) target.GetLinker()->ReleaseLinks();
    KivAnimationTarget::ProcessNewInstances([](KivValue*) {});
    animation->ResetQueue();
    KivAnimationTarget::FlushDelayedReleases();
    animation->Reset();
    KivClipContext::SetShuttingDown(wasShuttingDown);
    KivClipContext::SetTarget(previous == animation ? nullptr : previous);
}

void DestroyParts(KivTarget& target) {
    KivAnimationTarget* animation = target.GetAnimationTarget();
    PoolDelete(target.GetLinker());
    PoolDelete(target.GetLoader());
    if (KivDisplayList* list = target.GetRootDisplayList()) {
        list->Destroy();
        PoolDelete(list);
    }
    if (KivClipContext::Target() == animation) KivClipContext::SetTarget(nullptr);
    PoolDelete(animation);
}

void DestroyRenderManager(KivRenderTreeManager* manager) { PoolDelete(manager); }

// The collector's roots: every target's levels and the clips its links
// wait to load into.
void WalkRootLists(KivReferenceVisitor& visitor) {
    for (KivTarget* target = KivGetHeadTarget(); target != nullptr; target = target->GetNext()) {
        if (KivDisplayList* list = target->GetRootDisplayList()) list->TraceReferences(visitor);
        if (KivLinker* linker = target->GetLinker()) linker->TraceReferences(visitor);
    }
}

// --- start-up ----------------------------------------------------------------------

void InitStatics(const KivInitParmsT& params) {
    KivAnimationStaticSizes sizes;
    sizes.buttonInstanceListSize = params.iButtonInstanceListSize;
    sizes.maxNewMovieClips = params.iMaxNewMovieClips;
    KivAnimationTarget::InitStatics(sizes);
    KivCreateFreeTextureQueue();
    KivSetUpdateTick(KivGetPublishedSimulationTime());
    KivSetRenderTick(KivGetPublishedSimulationTime() - 1);
    KivAddRootWalker(WalkRootLists);
}

void FreeStatics() {
    KivRenderItem::ReleaseAllRevisionLinks();
    KivRemoveRootWalker(WalkRootLists);
    KivStageCharacters::Release();
    KivDestroyFreeTextureQueue();
    KivAnimationTarget::FreeStatics();
}

void LoadFromClip(const char* movieName, const char* targetPath);
void RemoveClipLink(KivCIH* clip);

KivValue* LevelRoot(int32_t level) { return KivStage::Level(level, true); }
KivValue* LevelZero() { return KivStage::Level(0, true); }

void InstallLayer(const KivInitParmsT& params) {
    KivClipLayer::Install();
    KivMovieHooks movie = KivGetMovieHooks();
    movie.levelRoot = LevelRoot;
    movie.levelZeroClip = LevelZero;
    KivSetMovieHooks(movie);
    KivClipOps::SetMovieLoader(LoadFromClip);
    KivClipOps::SetLinkRemover(RemoveClipLink);
    KivClipOps::SetSharedCharacters(KivStageCharacters::EmptyMovie, KivStageCharacters::DynamicText);
    KivClipContext::SetTextInput(params.bInteractiveTextFields != 0);
    KivRenderItemDynamicText::sDefaultMouseWheel = params.bInteractiveTextFields != 0;
    KivStageCharacters::SetCustomControls(params.bCustomControls != 0);
    // Scripts' XML objects parse into the runtime's own DOM unless the host
    // installed another implementation before start-up.
    if (gpKivXmlImpl == nullptr) KivSetXmlImpl(KivGetDomXmlImpl());
    // A new runtime's first movie gives its stage the background colour,
    // as the first one of the process did.
    KivClipContext::ResetBackgroundColourTurn();
}

void UninstallLayer() {
    KivClipOps::SetMovieLoader(nullptr);
    KivClipOps::SetLinkRemover(nullptr);
    KivClipOps::SetSharedCharacters(nullptr, nullptr);
    KivClipLayer::Uninstall();
    KivClipContext::SetTarget(nullptr);
}

// --- the update tick --------------------------------------------------------------

void BeginUpdate(KivTarget* target, int32_t updateTick) {
    KivSetUpdateTick(updateTick);
    KivClipContext::SetTarget(AnimationOf(target));
}

int32_t FrameDuration(KivTarget& target) {
    KivCharacterSpriteInstBase* sprite = MainSprite(target);
    if (sprite == nullptr) return 0;
    const KivMovieImage* movie = MainRoot(target)->GetMovie();
    const int32_t stored = movie != nullptr ? movie->GetFrameDuration() : 0;
    return stored > 0 ? stored : kDefaultFrameDurationMs;
}

int32_t GetRemainder(KivTarget& target) {
    KivCIH* root = MainRoot(target);
    KivCharacterAnimationInst* anim =
        root != nullptr && root->GetCharacterInst() != nullptr && root->IsAnimationInst() ? root->GetAnimationInst()
                                                                                            : nullptr;
    return anim != nullptr ? static_cast<int32_t>(anim->mTimeAccumulator) : 0;
}

void SetRemainder(KivTarget& target, int32_t ms) {
    KivCIH* root = MainRoot(target);
    if (root != nullptr && root->GetCharacterInst() != nullptr && root->IsAnimationInst()) {
        root->GetAnimationInst()->mTimeAccumulator = static_cast<float>(ms);
    }
}

void SimulateFrame(KivTarget& target, int32_t ms, uint32_t levelMask) {
    KivAnimationTarget* animation = target.GetAnimationTarget();
    if (animation == nullptr) return;
    KivAnimationTarget::BeginFrameWork();
    animation->UpdateIntervalTimers(static_cast<float>(ms));
    if (KivDisplayList* list = target.GetRootDisplayList()) list->ProcessFrames(levelMask, true);
    KivAnimationTarget::ProcessNewInstances();
    animation->RunActions();
    // Input meets the buttons as the scripts left them: a pop-up shown since
    // the last frame was drawn takes this frame's click.
    if (KivDisplayList* list = target.GetRootDisplayList()) KivClipInput::RebuildButtonInstances(*list, levelMask);
    animation->ProcessInput();
    if (target.GetLinker() != nullptr) target.GetLinker()->Update();
}

// The per-tick walk over the selected levels, then the render tree's root:
// the render item of the lowest level that draws (its siblings are the
// higher levels).
void FinishFrames(KivTarget& target, uint32_t levelMask) {
    KivAnimationTarget::ClearButtonInstances();
    KivDisplayList* list = target.GetRootDisplayList();
    if (list == nullptr) return;
    for (KivCIH* level = list->GetFirstItem(); level != nullptr; level = level->GetDisplayListNext()) {
        if ((levelMask & (1u << (static_cast<uint32_t>(level->GetDepth()) & 31u))) == 0) continue;
        KivClipVisitors::GeneralizedProcess(level, true);
    }
    list->Relink();
    KivRenderTreeManager* manager = target.GetRenderManager();
    if (manager == nullptr) return;
    for (KivCIH* level = list->GetFirstItem(); level != nullptr; level = level->GetDisplayListNext()) {
        KivCharacterInst* instance = level->GetCharacterInst();
        if (instance == nullptr || !instance->HasRenderItem()) continue;
        manager->AddRoot(const_cast<KivRenderItem*>(instance->GetRenderItem()));
        return;
    }
    manager->AddEmptyRoot(KivGetUpdateTick());
}

// An update while no movie plays is a frame of its own.
void ProcessLoader(KivTarget& target) {
    KivAnimationTarget::BeginFrameWork();
    if (target.GetLinker() != nullptr) target.GetLinker()->Update();
}

void ClearInput(KivTarget& target) {
    if (KivAnimationTarget* animation = target.GetAnimationTarget()) animation->ClearQueuedInputs();
}

bool QueueInput(KivTarget& target, uint32_t word) {
    KivAnimationTarget* animation = target.GetAnimationTarget();
    return animation != nullptr && animation->QueueInput(word);
}

bool QueuePointer(KivTarget& target, int32_t x, int32_t y, uint32_t* word) {
    *word = KivMakeMouseWord(x, y);
    return QueueInput(target, *word);
}

bool QueueEvent(KivTarget& target, int32_t code, int32_t first, int32_t second, uint32_t* word) {
    *word = KivMakeKeyWord(code, first, second);
    return QueueInput(target, *word);
}

void AdvanceTimers(KivTarget& target, int32_t ms) {
    if (KivAnimationTarget* animation = target.GetAnimationTarget()) animation->UpdateIntervalTimers(static_cast<float>(ms));
}

bool IsFileResolved(KivTarget& target, const char* name) {
    return target.GetLoader() != nullptr && target.GetLoader()->FindResolved(name) != nullptr;
}

// --- the render tick ----------------------------------------------------------------

void FlushRenderQueues() { KivFlushFreeTextures(); }

void Render(KivTarget& target, int32_t renderTick, uint32_t levelMask) {
    KivSetRenderTick(renderTick);
    KivRenderTreeManager* manager = target.GetRenderManager();
    KivRenderItem* root = manager != nullptr ? manager->GetRootForRender(renderTick) : nullptr;
    if (root != nullptr) {
        KivRenderingContext context;
        KivRenderSiblings(root, renderTick, context, 0, 0, levelMask, true);
    }
    KivRenderItem::ReleaseDeadRevisionLinks(renderTick);
}

// --- loading from clips -------------------------------------------------------------

void LoadFromClip(const char* movieName, const char* targetPath) {
    KivTarget* target = GetTargetSim();
    if (target == nullptr || target->GetLinker() == nullptr) return;
    char name[KivStageNames::kMaxMovieName];
    target->GetLinker()->Load(KivStageNames::WithoutSwf(movieName, name, sizeof name), targetPath);
}

void RemoveClipLink(KivCIH* clip) {
    KivTarget* target = GetTargetSim();
    if (target != nullptr && target->GetLinker() != nullptr) target->GetLinker()->RemoveTarget(clip);
}

}  // namespace

namespace KivStage {

void Install() {
    KivMovieLayerHooks layer = {};
    layer.registerValueSizes = KivClipLayer::RegisterValueSizes;
    layer.initStatics = InitStatics;
    layer.freeStatics = FreeStatics;
    layer.install = InstallLayer;
    layer.uninstall = UninstallLayer;
    layer.beginUpdate = BeginUpdate;
    layer.frameDuration = FrameDuration;
    layer.getRemainder = GetRemainder;
    layer.setRemainder = SetRemainder;
    layer.simulateFrame = SimulateFrame;
    layer.finishFrames = FinishFrames;
    layer.processLoader = ProcessLoader;
    layer.clearInput = ClearInput;
    layer.queueInput = QueueInput;
    layer.queuePointer = QueuePointer;
    layer.queueEvent = QueueEvent;
    layer.advanceTimers = AdvanceTimers;
    layer.isFileResolved = IsFileResolved;
    layer.flushRenderQueues = FlushRenderQueues;
    layer.render = Render;
    KivSetMovieLayerHooks(layer);

    KivTargetContentHooks content = {};
    content.build = Build;
    content.releaseReferences = ReleaseReferences;
    content.destroyParts = DestroyParts;
    content.destroyRenderManager = DestroyRenderManager;
    KivSetTargetContentHooks(content);
}

void Uninstall() {
    KivSetMovieLayerHooks({});
    KivSetTargetContentHooks({});
}

KivDisplayList* RootList(KivTarget* target) { return target != nullptr ? target->GetRootDisplayList() : nullptr; }

KivCIH* Level(int32_t level, bool create) {
    KivTarget* target = GetTargetSim();
    KivDisplayList* list = RootList(target);
    if (list == nullptr || target->GetAnimationTarget() == nullptr) return nullptr;
    KivCIH* found = list->FindAtDepth(level);
    if (found != nullptr || !create) return found;
    KivCIH* holder = new KivCIH(nullptr, nullptr);
    if (holder == nullptr) return nullptr;
    list->InsertAtDepth(level, holder);
    return holder;
}

}  // namespace KivStage
