// Character-instance handles: construction, the value slots, the state
// word, binding, removal and unloading, masks and the tree walks.
#include "kiv/movie/clip/kiv_cih.h"

#include <cmath>

#include "kiv/movie/clip/kiv_clip_context.h"
#include "kiv/movie/clip/kiv_clip_operations.h"
#include "kiv/movie/containers/kiv_value_set.h"
#include "kiv/movie/data/kiv_character.h"
#include "kiv/movie/data/kiv_movie_image.h"
#include "kiv/movie/render/kiv_matrix_ops.h"
#include "kiv/movie/render/kiv_render_item.h"
#include "kiv/movie/target/kiv_animation_target.h"
#include "kiv/script/core/kiv_assert.h"
#include "kiv/script/core/kiv_debug_print.h"
#include "kiv/script/core/kiv_user_functions.h"
#include "kiv/script/gc/kiv_gc.h"
#include "kiv/script/gc/kiv_retarget.h"
#include "kiv/script/interp/kiv_interpreter.h"
#include "kiv/script/runtime/kiv_runtime.h"
#include "kiv/script/memory/kiv_runtime_pools.h"
#include "kiv/script/memory/kiv_value_types.h"
#include "kiv/script/value/kiv_delayed_release.h"
#include "kiv/script/value/kiv_native_hash.h"
#include "kiv/script/value/kiv_value_statics.h"
#include "kiv/script/value/kiv_value_vector.h"

namespace {

// A mask pair is linked through members in the two clips' native hashes: the masked clip keeps its
// mask under kMaskMaster, and the mask keeps the clip it masks under kMaskSlave. Each side is
// removed by its own helper, so both must be called to end a pair.
const char kMaskMaster[] = "#!MASKMASTER!#";
const char kMaskSlave[] = "#!MASKSLAVE!#";

// The instance kinds that may hold children. Both the creation of a display list and the decision
// to clear it after a swap of instances rest on this test.
bool HasOwnDisplayList(const KivCharacterInst* inst) {
    return inst != nullptr && (inst->IsSpriteInstBase() || inst->IsLevelInst() || inst->IsButtonInst() ||
                               inst->IsCustomControlInst());
}

KivRenderItem* WritableItem(KivCIH* clip) {
    KivCharacterInst* inst = clip->GetCharacterInst();
    return inst != nullptr && inst->HasRenderItem() ? inst->GetRenderItemWritable() : nullptr;
}

// The clip a mask masks.
KivCIH* MaskedClip(const KivCIH& mask) {
    // The link counts only while the clip is flagged as a mask. ClearMaskOf drops both the flag
    // and the key, so the masked clip has to be looked up before that call.
    KivNativeHash* hash = mask.IsMask() ? mask.GetNativeHash() : nullptr;
    return hash != nullptr ? KivAsCIH(hash->Lookup(kMaskSlave)) : nullptr;
}

// Reads the item through the const getter, without asking the instance for a writable one as
// WritableItem does. It serves to name a mask's item in a link.
KivRenderItem* CurrentItem(KivCIH* clip) {
    KivCharacterInst* inst = clip->GetCharacterInst();
    return inst != nullptr && inst->HasRenderItem() ? const_cast<KivRenderItem*>(inst->GetRenderItem()) : nullptr;
}

// The membership test lets an unloading clip be offered to every set of the target, including
// those it never joined.
void ReleaseIfSame(KivValueSet& set, KivValue* value) {
    if (set.Contains(value)) set.Remove(value);
}

}  // namespace

// The exact type index is compared, so the empty handle (KivVFT_CIHNone) gives null. A removed
// clip whose defined flag is off gives null too, which makes a mask link to it read as no link.
KivCIH* KivAsCIH(KivValue* value) {
    if (value == nullptr || value->getVtblIndex() != KivVFT_CharacterInstHandle || value->isUndefined()) return nullptr;
    return static_cast<KivCIH*>(value);
}

// The new clip holds a counted reference to its parent and is a collector root until it is
// unloaded. It is not put into the parent's display list here; that is left to the caller.
KivCIH::KivCIH(KivCharacter* character, KivCIH* parent)
    : KivGCValue(KivVFT_CharacterInstHandle, kNeverDeferred), mInstanceName("") {
    mpParent = parent;
    KivAddRef(parent);
    setGCRoot(1);
    mpCharacterInst = KivCharacterInst::Create(character);
    KIV_ASSERT_AS(mpCharacterInst != nullptr, "mpCharacterInst != NULL");
    if (HasOwnDisplayList(mpCharacterInst)) mDisplayList.Create(this);
    // A null character makes an empty clip, which starts dirty but not generalized. A sprite or
    // button starts with both, a text only generalized, a shape with neither.
    const int32_t type = character != nullptr ? character->GetType() : KivCharacterType_None;
    const bool dirty = character == nullptr || type == KivCharacterType_Sprite || type == KivCharacterType_Button ||
                       type == KivCharacterType_Morph || type == KivCharacterType_Animation ||
                       type == KivCharacterType_CustomControl;
    // Both calls walk up through mpParent, and the dirty one also asks the instance for its kind,
    // so they come after those two fields are set.
    SetDirtyState(dirty, true);
    const bool generalized =
        type == KivCharacterType_Text || type == KivCharacterType_Button || type == KivCharacterType_Sprite;
    if (generalized) SetGeneralizedProcessDirtyState(true);
}

KivCIH::~KivCIH() {
    // The instance is expected to be gone by now, through Unload or DestroyGCPointers. The call to
    // DeleteInstance below does nothing in that case.
    KIV_ASSERT_AS(mpCharacterInst == nullptr, "mpCharacterInst == NULL");
    KIV_ASSERT_AS(!GetInRemList(), "Deleting a CIH with references!");
    DeleteInstance();
    if (mDisplayList.HasState()) mDisplayList.Destroy();
    if (mpRotation != nullptr) KivFreeSized(mpRotation);
}

// --- value slots ---------------------------------------------------------------

void KivCIH::Release() {
    const int32_t count = getRefCount();
    KIV_ASSERT_AS(count > 0, "nRefCount > 0");
    // The zombie list owns the last reference of a zombie.
    if (GetCIHState() == KivCIHState_Zombie && count == 1) return;
    // Only the release that ends the clip must find it out of every list:
    // a saturated count (a clip held by thousands of children) never ends
    // by release, and its last counted reference is no last one.
    if (count == 1 && !GetMaxRefCountHit()) {
        KIV_ASSERT_AS(mpNext == nullptr && mpPrev == nullptr, "mpNext == NULL && mpPrev == NULL");
    }
    // A zombie at count 2 gets here and drops to 1; its next release returns above and leaves the
    // count at 1. Nothing may touch the clip after this call, as it may have ended it.
    KivValue::Release();
}

KivNativeHash* KivCIH::GetNativeHashVirtual() { return GetNativeHash(); }
bool KivCIH::ContainsNativeHashVirtual() const { return GetNativeHash() != nullptr; }

KivNativeHash* KivCIH::GetNativeHash() const {
    return mpCharacterInst != nullptr ? mpCharacterInst->GetNativeHash() : nullptr;
}

void KivCIH::PreDestroy() {
    // The host hears of the end before the base class starts its own teardown.
    if (gKivFuncs.pfnCIHDestroyed != nullptr) gKivFuncs.pfnCIHDestroyed(this);
    KivValue::PreDestroy();
}

void KivCIH::DestroyGCPointers() {
    KIV_ASSERT_AS(mpPrev == nullptr, "mpPrev == NULL");
    KIV_ASSERT_AS(mpNext == nullptr, "mpNext == NULL");
    // Children are collected with their parent: drop their links plainly.
    while (KivCIH* child = mDisplayList.GetFirstItem()) {
        // Unlinking first brings the next child to the front, which is what ends the loop, and it
        // clears the way for Release, which asserts null sibling links on a last reference.
        mDisplayList.Unlink(child);
        child->Release();
    }
    // The field is emptied before the release, so that whatever the parent's end sets off finds no
    // stale pointer in this clip.
    KivCIH* parent = mpParent;
    mpParent = nullptr;
    KivRelease(parent);
    KivValue::DestroyGCPointers();
    DeleteInstance();
}

void KivCIH::TraverseReferences(KivReferenceVisitor& visitor) {
    if (mpParent != nullptr) {
        // The visitor may rewrite the slot it is given, and it takes a plain value pointer. A
        // local copy lets the new value be checked for its type before it goes into mpParent.
        KivValue* parent = mpParent;
        visitor.Visit(&parent, "Parent");
        // A retargeting visitor moves the slot (and its reference): a parent
        // that is no clip any more leaves this clip without one.
        if (parent != mpParent) {
            if (parent != nullptr && parent->isCIH(false)) {
                mpParent = static_cast<KivCIH*>(parent);
            } else {
                mpParent = nullptr;
                // The reference moved with the slot, so the clip that refuses the new value must
                // still give that reference back.
                KivRelease(parent);
            }
        }
    }
    if (KivNativeHash* hash = GetNativeHash()) hash->TraverseReferences(visitor);
    mDisplayList.TraceReferences(visitor);
}

// May be called repeatedly: after the first call the pointer is null and the rest is skipped. The
// instance drops its own references before it is deleted.
void KivCIH::DeleteInstance() {
    if (mpCharacterInst == nullptr) return;
    mpCharacterInst->DestroyGCPointers();
    delete mpCharacterInst;
    mpCharacterInst = nullptr;
}

// --- state word ----------------------------------------------------------------

void KivCIH::SetInRemList(bool on) {
    // The removal list and the sibling links exclude each other: a clip must be unlinked before it
    // is flagged, and the link setters assert that the flag is off.
    if (on) KIV_ASSERT_AS(mpNext == nullptr && mpPrev == nullptr, "mpNext == NULL && mpPrev == NULL");
    SetBit(kInRemList, on);
}

void KivCIH::SetDirtyState(bool on, bool propagate) {
    // Shapes, texts and clips without an instance never carry the dirty bit. Asking to set it on
    // one of them clears it and leaves the parents alone.
    const bool leaf = mpCharacterInst == nullptr || mpCharacterInst->IsShapeInst() ||
                      mpCharacterInst->IsDynamicTextInst() || mpCharacterInst->IsStaticTextInst();
    if (!on || leaf) {
        SetBit(kDirty, false);
        return;
    }
    SetBit(kDirty, true);
    if (!propagate) return;
    // The walk stops at the first dirty ancestor, taking those above it as marked already. With C
    // in B in A and only A dirty, marking C marks B and stops at A.
    for (KivCIH* up = mpParent; up != nullptr && !up->GetDirtyState(); up = up->mpParent) up->SetBit(kDirty, true);
}

void KivCIH::SetGeneralizedProcessDirtyState(bool on) {
    // The clip's own need is one bit and the need of something below it another, so a walk from
    // the root can find the clip. Switching off touches only the clip's own bit; the ancestors
    // keep theirs.
    SetBit(kGeneralized, on);
    if (!on) return;
    for (KivCIH* up = mpParent; up != nullptr && !up->GetChildGeneralizedProcessDirtyState(); up = up->mpParent) {
        up->SetBit(kChildGeneralized, true);
    }
}

// Counts down the outside functions that still refer to this movie. On a clip that is no zombie
// only the number changes; on a zombie with count 2 the first call leaves 1 and returns, and the
// second runs the teardown below.
void KivCIH::DecZombieCount() {
    SetZombieCount(GetZombieCount() - 1);
    if (GetZombieCount() > 0 || GetCIHState() != KivCIHState_Zombie) return;
    // The last outside function let go: the movie finally leaves, and the
    // zombie's own reference goes with it.
    if (KivValueVector* zombies = KivRuntime::ZombieVector()) {
        // Walks from the end, so that removing an entry does not shift those still to be looked
        // at.
        for (int32_t i = zombies->GetNumValues(); i-- > 0;) {
            if (zombies->GetAt(i) == this) zombies->RemoveAt(i);
        }
    }
    // The state must change before the Release below: a zombie at count 1 ignores its release and
    // would stay for good.
    SetCIHState(KivCIHState_Dropped);
    setGCRoot(0);
    setIsDefined(false);
    DeleteInstance();
    // Gives back the reference taken in RunZombieCheck. It may be the last, so nothing follows it.
    Release();
}

// --- instance ------------------------------------------------------------------

KivCIH* KivCIH::SetCharacterInst(KivCharacterInst* instance, bool copy) {
    // Null asks for an empty clip, which still gets an instance, made without a character. If that
    // cannot be made, the clip keeps the instance it has.
    if (instance == nullptr) {
        instance = KivCharacterInst::Create(nullptr);
        KIV_ASSERT_AS(instance != nullptr, "pData != NULL");
        if (instance == nullptr) return this;
    }
    // Going on with the same instance would install it and then delete it as the old one.
    if (instance == mpCharacterInst) return this;
    KivCharacterInst* old = mpCharacterInst;
    // The depth is the clip's: a new render item starts without one.
    const int32_t depth = GetDepth();
    // Done while the old instance is still in place, and only when the clip stops being a button;
    // from one button to another its registrations stay.
    if (old != nullptr && old->IsButtonInst() && !instance->IsButtonInst()) LeaveAsButton();
    // Masks, on either side, link the render items that go with the old
    // instance: they are undone while it is whole, and a move to another
    // character, which keeps the clip's members, sets them again on the new
    // one. The clips stay held across the swap, as its scripts may remove
    // them.
    KivCIH* master = nullptr;
    KivCIH* masked = nullptr;
    if (old != nullptr) {
        // Only a copying swap remembers the partners. Otherwise UnmaskBoth ends both relations and
        // nothing sets them again.
        if (copy) {
            master = GetMaskMaster();
            masked = MaskedClip(*this);
            KivAddRef(master);
            KivAddRef(masked);
        }
        UnmaskBoth();
    }
    // Clip actions are a sprite's: another kind of instance runs none.
    if (old != nullptr && old->IsSpriteInstBase() && !instance->IsSpriteInstBase()) SetClipActions(nullptr, 0);
    mpCharacterInst = instance;
    // The depth was read through the old instance, whose render item may have held it. A clip at
    // depth 5 is thus at 5 again on the new item.
    SetDepth(depth);
    if (old != nullptr) {
        // The new instance takes over while the old one is whole; the teardown below would leave
        // nothing to take.
        if (copy) instance->TakeOver(*old);
        if (old->IsAnimationInst() && KivClipContext::Target() != nullptr) KivClipContext::Target()->CancelTimersOf(this);
        old->DestroyGCPointers();
        delete old;
    }
    // An existing list is kept with its children, so a sprite that becomes another sprite or a
    // button does not lose them here.
    if (HasOwnDisplayList(instance) && !mDisplayList.HasState()) mDisplayList.Create(this);
    // Tell the render tree: the parent's links name the new render item.
    if (mpParent != nullptr && mpParent->HasDisplayList()) mpParent->GetDisplayList()->Relink();
    if (mDisplayList.HasState()) mDisplayList.Relink();
    // The two calls point opposite ways: the first makes `master` mask this clip, the second makes
    // this clip mask `masked`. SetMask turns down a clip that is leaving by now.
    if (master != nullptr) SetMask(master);
    if (masked != nullptr) masked->SetMask(this);
    KivRelease(master);
    KivRelease(masked);
    // A clip shown as a shape, a text or a morph now holds no children:
    // they are removed as by their parent's removal (their unload events
    // run, once the clip is whole again).
    if (mDisplayList.HasState() && !HoldsChildren()) mDisplayList.Clear(true);
    return this;
}

bool KivCIH::HoldsChildren() const { return HasOwnDisplayList(mpCharacterInst); }

// The target's button set, the buttons this tick's hit tests read (listed
// by the last walk) and its focus name buttons only.
void KivCIH::LeaveAsButton() {
    KivAnimationTarget::RemoveButtonInstance(this);
    if (KivAnimationTarget* target = KivClipContext::Target()) {
        ReleaseIfSame(target->GetButtonSet(), this);
        if (target->GetFocusButton() == this) target->SetFocusButton(nullptr);
    }
}

// Each test forwards to the instance's test of the same name. A missing instance asserts and
// answers false, so code that may meet such a clip uses the getters below, which return null
// without an assert.
#define KIV_CIH_KIND_TEST(name)                                       \
    bool KivCIH::name() const {                                        \
        KIV_ASSERT_AS(mpCharacterInst != nullptr, "mpCharacterInst != NULL"); \
        return mpCharacterInst != nullptr && mpCharacterInst->name();  \
    }
KIV_CIH_KIND_TEST(IsShapeInst)
KIV_CIH_KIND_TEST(IsDynamicTextInst)
KIV_CIH_KIND_TEST(IsButtonInst)
KIV_CIH_KIND_TEST(IsSpriteInst)
KIV_CIH_KIND_TEST(IsSpriteInstBase)
KIV_CIH_KIND_TEST(IsMorphInst)
KIV_CIH_KIND_TEST(IsAnimationInst)
KIV_CIH_KIND_TEST(IsStaticTextInst)
KIV_CIH_KIND_TEST(IsLevelInst)
KIV_CIH_KIND_TEST(IsCustomControlInst)
#undef KIV_CIH_KIND_TEST

bool KivCIH::IsNone() const { return getVtblIndex() == KivVFT_CIHNone; }

// In this and the next four getters the kind test guards the static_cast, so another kind of
// instance gives null rather than a wrong pointer.
KivCharacterSpriteInstBase* KivCIH::GetSpriteInstBase() const {
    return mpCharacterInst != nullptr && mpCharacterInst->IsSpriteInstBase()
               ? static_cast<KivCharacterSpriteInstBase*>(mpCharacterInst)
               : nullptr;
}
KivCharacterAnimationInst* KivCIH::GetAnimationInst() const {
    return mpCharacterInst != nullptr && mpCharacterInst->IsAnimationInst()
               ? static_cast<KivCharacterAnimationInst*>(mpCharacterInst)
               : nullptr;
}
KivCharacterButtonInst* KivCIH::GetButtonInst() const {
    return mpCharacterInst != nullptr && mpCharacterInst->IsButtonInst()
               ? static_cast<KivCharacterButtonInst*>(mpCharacterInst)
               : nullptr;
}
KivCharacterTextInst* KivCIH::GetDynamicTextInst() const {
    return mpCharacterInst != nullptr && mpCharacterInst->IsDynamicTextInst()
               ? static_cast<KivCharacterTextInst*>(mpCharacterInst)
               : nullptr;
}
KivCharacterMorphInst* KivCIH::GetMorphInst() const {
    return mpCharacterInst != nullptr && mpCharacterInst->IsMorphInst()
               ? static_cast<KivCharacterMorphInst*>(mpCharacterInst)
               : nullptr;
}

KivCharacter* KivCIH::GetCharacter() const {
    return mpCharacterInst != nullptr ? mpCharacterInst->GetCharacterConst() : nullptr;
}

// An empty clip has no character and therefore gives no movie.
KivMovieImage* KivCIH::GetMovie() const {
    KivCharacter* character = GetCharacter();
    return character != nullptr ? character->GetParentAnim() : nullptr;
}

// Levels and empty clips have no render item: their depth stays here.
int32_t KivCIH::GetDepth() const {
    if (mpCharacterInst == nullptr || !mpCharacterInst->HasRenderItem()) return mnDepth;
    return mpCharacterInst->GetDepth();
}
void KivCIH::SetDepth(int32_t depth) {
    // Kept even when a render item holds the depth, so the number survives a later change to an
    // instance without one. Depths are 16-bit: values outside -32768 to 32767 do not come back as
    // they were given.
    mnDepth = static_cast<int16_t>(depth);
    if (mpCharacterInst != nullptr && mpCharacterInst->HasRenderItem()) {
        mpCharacterInst->SetDepth(static_cast<int16_t>(depth));
    }
}

bool KivCIH::GetIsPlaying() const {
    const KivCharacterSpriteInstBase* sprite = GetSpriteInstBase();
    return sprite != nullptr && sprite->IsPlaying();
}

void KivCIH::SetEventHandler(uint32_t mask) {
    // The handler bits live in the native hash. Without one the request asserts and is dropped; no
    // hash is created for it.
    KivNativeHash* hash = GetNativeHash();
    KIV_ASSERT_AS(hash != nullptr, "GetNativeHash() != NULL");
    if (hash != nullptr) hash->SetEventHandler(mask);
}

void KivCIH::RemoveEventHandler(uint32_t mask) {
    KivNativeHash* hash = GetNativeHash();
    KIV_ASSERT_AS(hash != nullptr, "GetNativeHash() != NULL");
    if (hash != nullptr) hash->RemoveEventHandler(mask);
}

bool KivCIH::HasMouseEvent() const { return HasEvent(KivClipEvent::kMouseEvents); }

// --- names and links -----------------------------------------------------------

void KivCIH::SetDisplayListParent(KivCIH* parent) {
    if (parent == mpParent) return;
    // The new parent is held before the old one is let go, since releasing the old one could
    // otherwise end the new one as well.
    KivAddRef(parent);
    KivCIH* old = mpParent;
    mpParent = parent;
    KivRelease(old);
}

void KivCIH::SetDisplayListNext(KivCIH* next) {
    KIV_ASSERT_AS(!GetInRemList(), "mbInRemList == false");
    mpNext = next;
}

void KivCIH::SetDisplayListPrevious(KivCIH* previous) {
    KIV_ASSERT_AS(!GetInRemList(), "mbInRemList == false");
    mpPrev = previous;
}

KivDisplayList* KivCIH::GetDisplayList() {
    // Kinds without children have no list, and asking for it asserts. Code that does not know the
    // kind asks HasDisplayList first, as SetCharacterInst does for the parent.
    if (!mDisplayList.HasState()) {
        KIV_ASSERT_AS(false, "Attempting to operate on Display list of object with none!");
        return nullptr;
    }
    return &mDisplayList;
}

// --- life ------------------------------------------------------------------------

bool KivCIH::JoinSet(KivValueSet& set) {
    // A clip already in the set counts as joined even while it leaves, but a leaving clip is not
    // added anew: its unload handlers run after it was taken out of the target's sets, and would
    // otherwise put it back.
    if (set.Contains(this)) return true;
    return !IsLeaving() && set.Add(this);
}

// Unlinks the clip, withdraws it from the target's drag, its queued actions and the button list,
// unloads it, and finally gives up the reference the display list held. Links go first, since
// Release asserts that they are null at the end.
void KivCIH::RemoveFromDisplayList(bool keepInstance) {
    KivClipOps::RemoveLink(this);
    KivAnimationTarget* target = KivClipContext::Target();
    if (target != nullptr) {
        if (target->GetDragClip() == this) target->SetDragClip(nullptr);
        target->RemoveActionsFor(this);
    }
    KivAnimationTarget::RemoveButtonInstance(this);
    Unload(keepInstance);
    // Someone else still holds the clip. It lives on as an undefined value, which KivAsCIH reads
    // as null. A zombie is not in the active state and so stays defined until its count of
    // functions ends.
    if (getRefCount() > 1) {
        KIV_ASSERT_AS(mpNext == nullptr && mpPrev == nullptr, "mpNext == NULL && mpPrev == NULL");
        if (GetCIHState() == KivCIHState_Active) setIsDefined(false);
    }
    Release();
}

void KivCIH::Unload(bool keepInstance) {
    // The third test stops re-entry: the unload handlers run inside this call, and a script in
    // them may remove the same clip again.
    if (GetCIHState() == KivCIHState_Zombie || isUndefined() || (mState & kUnloading) != 0) return;
    // Held across the unload, because its scripts may drop the other references and the flag is
    // still written afterwards.
    AddRef();
    SetBit(kUnloading, true);
    UnloadHeld(keepInstance);
    SetBit(kUnloading, false);
    Release();
}

void KivCIH::UnloadHeld(bool keepInstance) {
    SetDirtyState(false, false);
    // The target forgets the clip before any script runs, so nothing more is delivered to a clip
    // that is halfway gone.
    if (KivAnimationTarget* target = KivClipContext::Target()) {
        ReleaseIfSame(target->GetButtonSet(), this);
        ReleaseIfSame(target->GetInputSet(), this);
        ReleaseIfSame(target->GetListenerSet(), this);
        ReleaseIfSame(target->GetMouseListenerSet(), this);
        ReleaseIfSame(target->GetTextFieldSet(), this);
        target->ForgetClip(this);
        if (mpCharacterInst != nullptr && mpCharacterInst->IsAnimationInst()) target->CancelTimersOf(this);
    }
    KivAnimationTarget::RemoveButtonInstance(this);
    KivAnimationTarget::ForgetNewInstance(this);
    UnmaskBoth();
    // Once either the clip context or the script runtime shuts down, no unload script is run and
    // no zombie is kept.
    const bool shuttingDown = KivClipContext::ShuttingDown() || KivRuntime::IsShuttingDown();
    if (mpCharacterInst != nullptr && !shuttingDown) {
        if (KivCharacterSpriteInstBase* sprite = GetSpriteInstBase()) {
            // The clip action placed on the sprite runs first, then the onUnload member below; a
            // clip that has both runs both.
            if (sprite->HasClipAction(KivClipEvent::kUnload)) ExecuteClipEvent(KivClipEvent::kUnload, 0, false);
        }
        if (KivNativeHash* hash = GetNativeHash()) {
            KivValue* handler = hash->Lookup("onUnload");
            if (handler != nullptr && handler->isScriptFunction()) {
                // The script may overwrite or delete its own onUnload member, so the function is
                // held while it runs.
                handler->AddRef();
                {
                    KivExecuteScope run("onUnload", handler, KivRunKind::kHandler);
                    gKivActionInterpreter.CallFunction(this, handler, 0, nullptr, nullptr);
                    // The call's result is left on the interpreter's stack and nobody reads it.
                    if (gKivActionInterpreter.stackSize() > 0) gKivActionInterpreter.stackPop();
                }
                handler->Release();
            }
        }
    }
    // Members are cleared only after the handlers, which may read them. The hash is fetched again,
    // as a script may have changed the clip's instance.
    if (KivNativeHash* hash = GetNativeHash()) hash->Clear();
    // The children go with their parent.
    if (mDisplayList.HasState()) mDisplayList.Clear(true);
    // A clip that stays as a zombie leaves here, before the root flag is taken and the instance
    // deleted, because the functions held elsewhere still depend on them. Its members and children
    // are gone all the same.
    if (!shuttingDown && GetZombieCount() > 0 && RunZombieCheck()) return;
    setGCRoot(0);
    // A kept instance is replaced by an empty one that has taken over its state, so the handle
    // still has something to answer with. If none can be made, the old instance stays.
    if (keepInstance && mpCharacterInst != nullptr) {
        KivCharacterInst* empty = KivCharacterInst::Create(nullptr);
        if (empty != nullptr) {
            empty->TakeOver(*mpCharacterInst);
            KivCharacterInst* old = mpCharacterInst;
            mpCharacterInst = empty;
            old->DestroyGCPointers();
            delete old;
        }
    } else {
        DeleteInstance();
    }
    SetASChanged(false);
    SetExtendsFlagVirtual(false);
}

// A removed movie root whose functions other movies still hold stays as a
// zombie until they let go. True when it stays.
bool KivCIH::RunZombieCheck() {
    // Only a movie's own root can stay; for a sprite or any other clip the unload goes on as
    // usual.
    if (mpCharacterInst == nullptr || !mpCharacterInst->IsAnimationInst()) return false;
    KivCharacterAnimationInst* anim = GetAnimationInst();
    const KivFilePtr& file = anim->GetFile();
    const char* fileName = file ? file->GetName().c_str() : "";
    KivDebugPrintf(3,
                   "WARNING :: ANIMATION[name = %s  file = %s.swf  size = %d bytes] HAS %d EXTERNAL FUNCTION "
                   "REFERENCES, THEREFORE IT WILL NOT BE REMOVED FROM MEMORY UNTIL THEY ARE REMOVED\n",
                   mInstanceName.c_str(), fileName, file ? static_cast<int32_t>(file->GetDataSize()) : 0,
                   GetZombieCount());
    // Kept or dropped, the host may want to know who still holds its functions.
    if (KivRuntime::Params().bDumpExternalReferences != 0) KivDumpExternalReferences(this);
    KivValueVector* zombies = KivRuntime::ZombieVector();
    // A full list means the clip cannot be tracked: it is marked dropped and false lets the unload
    // delete the instance. Having no list at all does not count as full, and the clip then stays
    // until its count ends.
    if (zombies != nullptr && zombies->IsVectorFull()) {
        KivDebugPrintf(3,
                       "WARNING :: ANIMATION[name = %s  file = %s.swf  size = %d bytes] HAS %d EXTERNAL FUNCTION "
                       "REFERENCES.  THERE IS NO SPACE IS LEFT TO KEEP TRACK THEREFOR IT WILL BE REMOVED FROM MEMORY\n",
                       mInstanceName.c_str(), fileName, file ? static_cast<int32_t>(file->GetDataSize()) : 0,
                       GetZombieCount());
        SetCIHState(KivCIHState_Dropped);
        return false;
    }
    SetASChanged(false);
    SetExtendsFlagVirtual(false);
    // The zombie's own hold, given back when its count ends; the runtime's
    // zombie list (when there is one) can also force it out.
    AddRef();
    if (zombies != nullptr) zombies->PushValue(this);
    // From here on Release refuses to take the last reference, and a second Unload returns at
    // once.
    SetCIHState(KivCIHState_Zombie);
    if (file) file->SetState(KivFile::Zombie);
    KivRequestGarbageCollect();
    return true;
}

// --- masks ----------------------------------------------------------------------

bool KivCIH::HasMask() const {
    const KivRenderItem* item =
        mpCharacterInst != nullptr && mpCharacterInst->HasRenderItem() ? mpCharacterInst->GetRenderItem() : nullptr;
    return item != nullptr && item->GetHasMask();
}

// Asks the instance's flag, where HasMask asks the render item. A mask is flagged in both places,
// and ClearMaskOf resets both.
bool KivCIH::IsMask() const {
    return mpCharacterInst != nullptr && mpCharacterInst->HasRenderItem() && mpCharacterInst->GetIsMask();
}

KivCIH* KivCIH::GetMaskMaster() const {
    KivNativeHash* hash = GetNativeHash();
    if (hash == nullptr) return nullptr;
    return KivAsCIH(hash->Lookup(kMaskMaster));
}

namespace {

// Undoes the mask's side only: the flags on instance and item, the processing bit and the link to
// the masked clip.
void ClearMaskOf(KivCIH* mask) {
    if (mask == nullptr || mask->GetCharacterInst() == nullptr) return;
    mask->GetCharacterInst()->SetIsMask(false);
    if (KivRenderItem* item = WritableItem(mask)) item->SetIsMask(false, nullptr);
    mask->SetGeneralizedProcessDirtyState(false);
    if (KivNativeHash* hash = mask->GetNativeHash()) hash->Remove(kMaskSlave);
}

// The other half of the pair: drops the masked clip's link to its mask, and then the mask from its
// render item.
void ClearMaskedFlag(KivCIH* masked) {
    if (masked == nullptr || masked->GetCharacterInst() == nullptr) return;
    if (KivNativeHash* hash = masked->GetNativeHash()) hash->Remove(kMaskMaster);
    if (KivRenderItem* item = WritableItem(masked)) item->SetHasMask(false, nullptr);
}

}  // namespace

// A clip can be masked and be a mask for another at the same time, so both relations are looked at
// in turn.
void KivCIH::UnmaskBoth() {
    if (KivCIH* myMask = GetMaskMaster()) {
        ClearMaskOf(myMask);
        ClearMaskedFlag(this);
    } else if (HasMask()) {
        // The item can be flagged while the link yields no clip, for example when the mask has
        // become undefined. Then only this side is left to clear.
        ClearMaskedFlag(this);
    }
    if (IsMask()) {
        // Looked up first, since ClearMaskOf below removes the link it is found by.
        KivCIH* masked = MaskedClip(*this);
        KIV_ASSERT_AS(masked != nullptr, "pMaskedItem != NULL");
        ClearMaskedFlag(masked);
        ClearMaskOf(this);
    }
}

void KivCIH::SetMask(KivCIH* mask) {
    // A leaving clip's unmasking has run or is running: a mask set now on
    // either side would outlive it.
    if (mask == nullptr || !mask->HasPlacement() || !HasPlacement()) return;
    if (IsLeaving() || mask->IsLeaving()) return;
    // A clip has one mask and a mask has one clip, so older pairs end first. If M1 masks this clip
    // and M2 masks C, setting M2 here frees M1 and then C.
    if (KivCIH* old = GetMaskMaster()) {
        ClearMaskOf(old);
        ClearMaskedFlag(this);
    }
    if (mask->IsMask()) {
        ClearMaskedFlag(MaskedClip(*mask));
        ClearMaskOf(mask);
    }
    // The mask's item gets the world matrix of the masked clip's parent, not of its own; without a
    // parent it gets the default matrix.
    const KivMatrix parentWorld = mpParent != nullptr ? mpParent->GetWorldMatrix() : KivMatrix{};
    mask->GetCharacterInst()->SetIsMask(true);
    if (KivRenderItem* item = WritableItem(mask)) item->SetIsMask(true, &parentWorld);
    mask->SetGeneralizedProcessDirtyState(true);
    KivNativeHash* maskHash = mask->GetCharacterInst()->GetOrCreateNativeHash(4);
    KivNativeHash* myHash = mpCharacterInst->GetOrCreateNativeHash(4);
    if (maskHash != nullptr) maskHash->Set(kMaskSlave, this);
    if (myHash != nullptr) myHash->Set(kMaskMaster, mask);
    if (KivRenderItem* item = WritableItem(this)) {
        // The mask's item is read only now, after the writable request above, so the link names
        // the item the mask holds once that request is done.
        item->SetHasMask(true, CurrentItem(mask));
    }
}

// --- tree ------------------------------------------------------------------------

KivCIH* KivCIH::GetAnimationRoot() {
    // Starts at the clip itself, so a movie root or a level returns itself. A clip detached from
    // both gives null.
    for (KivCIH* at = this; at != nullptr; at = at->mpParent) {
        if (at->mpCharacterInst != nullptr && (at->mpCharacterInst->IsAnimationInst() || at->mpCharacterInst->IsLevelInst())) {
            return at;
        }
    }
    return nullptr;
}

// One hidden clip on the way up hides everything below it. Clips without a render item, such as
// levels, have no say and are passed over.
bool KivCIH::IsVisibleInTree() const {
    KIV_ASSERT_AS(!isUndefined(), "!this->isUndefined()");
    for (const KivCIH* at = this; at != nullptr; at = at->mpParent) {
        const KivCharacterInst* inst = at->mpCharacterInst;
        if (inst != nullptr && inst->HasRenderItem() && !inst->GetIsVisible()) return false;
    }
    return true;
}

bool KivCIH::IsDescendantOf(const KivCIH* ancestor) const {
    KIV_ASSERT_AS(!isUndefined(), "!this->isUndefined()");
    // Starts at the parent, so a clip is no descendant of itself. A null ancestor gives false, as
    // the loop ends before it could compare equal.
    for (const KivCIH* at = mpParent; at != nullptr; at = at->mpParent) {
        if (at == ancestor) return true;
    }
    return false;
}

// Concatenates from the clip outwards, each ancestor's matrix with the result so far. With plain
// shifts, a clip at 10 in a parent at 100 gives 10 and then 110.
KivMatrix KivCIH::GetWorldMatrix() const {
    KivMatrix world;
    for (const KivCIH* at = this; at != nullptr; at = at->mpParent) {
        if (at->mpCharacterInst == nullptr || !at->mpCharacterInst->HasRenderItem()) continue;
        // The result goes into a separate matrix, so that it does not overwrite `world` while that
        // is still being read.
        KivMatrix next;
        KivMatrixConcat(at->GetPositionMatrixConst(), world, next);
        world = next;
    }
    return world;
}

void KivCIH::StoreRotation(float degrees) {
    // The space is allocated on the first rotation stored, so clips that never get one carry just
    // a pointer. If allocation fails the value is dropped; the destructor frees the space.
    if (mpRotation == nullptr) mpRotation = static_cast<float*>(KivAllocateSized(sizeof(float)));
    if (mpRotation != nullptr) *mpRotation = degrees;
}

// --- the empty handle ------------------------------------------------------------

KivValue* KivCIHNone::GetMember(const VyStringC&) { return KivValueStatics::Undefined(); }

// Every call returns the same object, built on the first call and kept until the program ends, so
// no caller owns it.
KivValue* KivCIHNone::Create() {
    static KivCIHNone none;
    return &none;
}
