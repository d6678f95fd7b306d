// KivCIH: the script value that stands for one placed character instance (a
// movie clip, a movie's root, a level, a button, a text field, a shape, a
// morph or a custom control). Scripts hold handles, never instances; the
// handle owns its character instance, and sprites, root movies, levels and
// buttons own the display list of their children. Simulation thread only.
#pragma once

#include <cstdint>

#include "kiv/movie/clip/kiv_display_list.h"
#include "kiv/movie/data/kiv_geometry.h"
#include "kiv/movie/instance/kiv_character_inst.h"
#include "kiv/script/string/vy_string.h"
#include "kiv/script/memory/kiv_value_types.h"
#include "kiv/script/value/kiv_object.h"
#include "kiv/script/value/kiv_simple_value.h"

class KivCharacter;
class KivCXForm;
class KivMovieImage;
class KivValueSet;

enum KivCIHState : uint32_t {
    KivCIHState_Active = 0,
    KivCIHState_Zombie = 1,
    KivCIHState_Dropped = 2,
    KivCIHState_Reloading = 3,
};

// Clip event bits (the stored clip-action bits, also used for handlers).
namespace KivClipEvent {
constexpr uint32_t kLoad = 0x1;
constexpr uint32_t kEnterFrame = 0x2;
constexpr uint32_t kUnload = 0x4;
constexpr uint32_t kMouseMove = 0x8;
constexpr uint32_t kMouseDown = 0x10;
constexpr uint32_t kMouseUp = 0x20;
constexpr uint32_t kKeyDown = 0x40;
constexpr uint32_t kKeyUp = 0x80;
constexpr uint32_t kData = 0x100;
constexpr uint32_t kInitialize = 0x200;
constexpr uint32_t kPress = 0x400;
constexpr uint32_t kRelease = 0x800;
constexpr uint32_t kReleaseOutside = 0x1000;
constexpr uint32_t kRollOver = 0x2000;
constexpr uint32_t kRollOut = 0x4000;
constexpr uint32_t kDragOver = 0x8000;
constexpr uint32_t kDragOut = 0x10000;
constexpr uint32_t kKeyPress = 0x20000;
constexpr uint32_t kConstruct = 0x40000;
constexpr uint32_t kMouseWheel = 0x80000;
// Events that make a clip a member of the target's input set.
constexpr uint32_t kInputRelated = 0xBFCF8;
constexpr uint32_t kMouseEvents = 0x9FC38;
// Clip actions whose bits are raised into the member table's event word.
constexpr uint32_t kRegistered = 0xBFDFF;
}  // namespace KivClipEvent

// Script depths are stored with this offset.
constexpr int32_t kKivScriptDepthOffset = 16384;
// The deepest stored depth: a clip and its render item keep it in 16 bits.
constexpr int32_t kKivMaxDepth = 32767;
inline bool KivIsDepth(int64_t depth) { return depth >= 0 && depth <= kKivMaxDepth; }
// The stored depth of a script depth, or -1 where no clip can be.
inline int32_t KivStoredDepth(int32_t scriptDepth) {
    const int64_t stored = int64_t{scriptDepth} + kKivScriptDepthOffset;
    return KivIsDepth(stored) ? static_cast<int32_t>(stored) : -1;
}

class KivCIH final : public KivGCValue {
  public:
    // Binds a new instance of `character` (null: an empty level instance)
    // under `parent` (referenced; may be null).
    KivCIH(KivCharacter* character, KivCIH* parent);
    ~KivCIH() override;

    // --- value slots -------------------------------------------------------
    void Release() override;
    KivNativeHash* GetNativeHashVirtual() override;
    bool ContainsNativeHashVirtual() const override;
    bool GetExtendsFlagVirtual() const override { return (mState & kExtends) != 0; }
    void SetExtendsFlagVirtual(bool on) override { SetBit(kExtends, on); }
    KivValue* GetMember(const VyStringC& name) override;
    bool SetMember(const VyStringC& name, KivValue* value) override;
    void PreDestroy() override;
    void DestroyGCPointers() override;
    void TraverseReferences(KivReferenceVisitor& visitor) override;

    // --- state word ----------------------------------------------------------
    bool GetASChanged() const { return (mState & kASChanged) != 0; }
    void SetASChanged(bool on) { SetBit(kASChanged, on); }
    KivCIHState GetCIHState() const { return static_cast<KivCIHState>((mState >> 1) & 3u); }
    void SetCIHState(KivCIHState state) { mState = (mState & ~(3u << 1)) | (static_cast<uint32_t>(state) << 1); }
    bool IsInCtor() const { return (mState & kInCtor) != 0; }
    void SetInCtor(bool on) { SetBit(kInCtor, on); }
    bool GetInRemList() const { return (mState & kInRemList) != 0; }
    void SetInRemList(bool on);
    bool GetDirtyState() const { return (mState & kDirty) != 0; }
    void SetDirtyState(bool on, bool propagate);
    bool GetGeneralizedProcessDirtyState() const { return (mState & kGeneralized) != 0; }
    bool GetChildGeneralizedProcessDirtyState() const { return (mState & kChildGeneralized) != 0; }
    void SetGeneralizedProcessDirtyState(bool on);
    void ClearChildGeneralizedProcessDirtyState() { SetBit(kChildGeneralized, false); }
    void SetChildGeneralizedProcessDirtyState(bool on) { SetBit(kChildGeneralized, on); }
    int32_t GetZombieCount() const { return static_cast<int16_t>((mState >> 9) & 0xFFFFu); }
    void IncZombieCount() { SetZombieCount(GetZombieCount() + 1); }
    void DecZombieCount();
    int32_t GetCreatedOnFrame() const { return mnCreatedOnFrame; }
    // Keeps the signed 14-bit field of the stored word.
    void SetCreatedOnFrame(int32_t frame) { mnCreatedOnFrame = static_cast<int16_t>(frame << 2) >> 2; }

    // --- instance ------------------------------------------------------------
    KivCharacterInst* GetCharacterInst() const { return mpCharacterInst; }
    // Rebinds (null: a new empty instance); with `copy` the old instance's
    // placement and members move over. Rebound to another kind of instance
    // (a move that places another character, a movie loaded into it), the
    // clip leaves what holds it for the old kind: a button the target's
    // button lists and focus, a sprite its clip actions, and a clip that can
    // hold no children now (a shape, a text, a morph) its children. Returns
    // this handle.
    KivCIH* SetCharacterInst(KivCharacterInst* instance, bool copy);
    bool IsNone() const;
    bool IsShapeInst() const;
    bool IsDynamicTextInst() const;
    bool IsButtonInst() const;
    bool IsSpriteInst() const;
    bool IsSpriteInstBase() const;
    bool IsMorphInst() const;
    bool IsAnimationInst() const;
    bool IsStaticTextInst() const;
    bool IsLevelInst() const;
    bool IsCustomControlInst() const;
    KivCharacterSpriteInstBase* GetSpriteInstBase() const;
    KivCharacterAnimationInst* GetAnimationInst() const;
    KivCharacterButtonInst* GetButtonInst() const;
    KivCharacterTextInst* GetDynamicTextInst() const;
    KivCharacterMorphInst* GetMorphInst() const;
    // The character the instance shows (null for levels).
    KivCharacter* GetCharacter() const;
    // The movie the clip's timeline reads its characters from.
    KivMovieImage* GetMovie() const;

    int32_t GetDepth() const;
    void SetDepth(int32_t depth);
    // Whether the clip has a placement of its own (a render item): levels
    // and empty clips have none, so what would move, mask or copy one
    // (placement properties, a drag, setMask, duplicateMovieClip) does
    // nothing to them.
    bool HasPlacement() const { return mpCharacterInst != nullptr && mpCharacterInst->HasRenderItem(); }
    bool GetIsPlaying() const;
    const KivMatrix& GetPositionMatrixConst() const { return mpCharacterInst->GetPositionMatrixConst(); }
    KivMatrix& GetPositionMatrixWritable() { return mpCharacterInst->GetPositionMatrixWritable(); }
    const KivCXForm& GetColorMatrixConst() const { return mpCharacterInst->GetColorMatrixConst(); }
    KivCXForm& GetColorMatrixWritable() { return mpCharacterInst->GetColorMatrixWritable(); }
    KivNativeHash* GetNativeHash() const;
    void SetEventHandler(uint32_t mask);
    void RemoveEventHandler(uint32_t mask);
    bool HasMouseEvent() const;

    // --- names and links -----------------------------------------------------
    const VyStringC& GetInstanceName() const { return mInstanceName; }
    void SetInstanceName(const VyStringC& name) { mInstanceName = name; }
    KivCIH* GetDisplayListParent() const { return mpParent; }
    KivCIH* GetDisplayListNext() const { return mpNext; }
    KivCIH* GetDisplayListPrevious() const { return mpPrev; }
    // Replaces the counted parent.
    void SetDisplayListParent(KivCIH* parent);
    void SetDisplayListNext(KivCIH* next);
    void SetDisplayListPrevious(KivCIH* previous);
    // The children of a sprite, root movie, level or button; null otherwise
    // (reported).
    KivDisplayList* GetDisplayList();
    bool HasDisplayList() const { return mDisplayList.HasState(); }
    // Whether its instance is of a kind that holds children (a sprite, a
    // movie, a level, a button, a custom control); a clip given a shape, a
    // text or a morph in place keeps its list, empty, and takes none.
    bool HoldsChildren() const;

    // --- life ----------------------------------------------------------------
    // Whether the clip is leaving: being removed from its list (from the
    // first step of the removal on, for good), being unloaded, kept as a
    // zombie (its movie gone but for the functions others hold), or gone. A
    // leaving clip is not linked into a list again, moved, swapped, masked
    // or made a member of the target's sets, and gets no new movie: each
    // such call does nothing, as on a removed clip. The display list and the
    // few entries below check it, so its scripts (unload events, onUnload)
    // cannot tie it back into what is letting it go.
    bool IsLeaving() const {
        return (mState & (kUnloading | kLeaving)) != 0 || GetCIHState() == KivCIHState_Zombie || isUndefined();
    }
    // Marks the clip as leaving its list for good.
    void SetLeaving() { SetBit(kLeaving, true); }
    // Adds the clip to one of the target's sets (input, buttons, listeners,
    // text fields) unless it is there or leaving; whether it is there now.
    bool JoinSet(KivValueSet& set);
    void RemoveFromDisplayList(bool keepInstance);
    // The unload events it runs may ask for it again: a clip being unloaded
    // is not unloaded a second time.
    void Unload(bool keepInstance);

    // --- timeline ------------------------------------------------------------
    // Zero-based; frames outside the timeline and the current one are ignored.
    void GotoFrame(int32_t frame);
    void SetPlaying(bool on);
    int32_t GetCurrentFrame() const;
    int32_t GetFrameCount() const;
    // Advances one frame; whether the handle stays dirty.
    bool ProcessFrame();

    // --- events ----------------------------------------------------------------
    bool HasEvent(uint32_t mask) const;
    bool ExecuteClipEvent(uint32_t mask, uint32_t inputWord, bool runHandlers);
    bool RegisterAvailableEvents();
    void RunConstructor();
    // After a script set its __proto__: the events its chain now handles
    // become its own, as after its class's constructor, and an inherited
    // onEnterFrame keeps it processed at every frame as an own one does.
    void TakeEventsOfChain();
    // The function to call for this clip's event or as its listener: a
    // script function that another clip defined is cloned for this clip, so
    // its unqualified timeline actions act here and it runs while this clip
    // lives; the clone keeps the defining movie as its root (that root's
    // zombie count, not this clip's). Other values come back as they are.
    // The result holds no reference of the caller's.
    KivValue* HandlerFor(KivValue* function);

    // --- masks -------------------------------------------------------------------
    void SetMask(KivCIH* mask);
    KivCIH* GetMaskMaster() const;
    bool HasMask() const;
    bool IsMask() const;

    // --- tree ---------------------------------------------------------------------
    KivCIH* GetAnimationRoot();
    bool IsVisibleInTree() const;
    bool IsDescendantOf(const KivCIH* ancestor) const;
    // The clip's matrix composed with every ancestor's.
    KivMatrix GetWorldMatrix() const;

    // The clip actions of the placement: the movie whose data holds them and
    // their offset (0: none).
    void SetClipActions(const KivMovieImage* movie, uint32_t offset) {
        mpClipActionMovie = movie;
        mClipActions = offset;
    }
    const KivMovieImage* GetClipActionMovie() const { return mpClipActionMovie; }
    uint32_t GetClipActions() const { return mClipActions; }

    // The rotation last set by script, or null.
    float* GetRotationCell() const { return mpRotation; }
    // Stores `degrees` in the rotation cell (allocated on first use).
    void StoreRotation(float degrees);

  private:
    static constexpr uint32_t kASChanged = 1u << 0;
    static constexpr uint32_t kExtends = 1u << 3;
    static constexpr uint32_t kInCtor = 1u << 4;
    static constexpr uint32_t kInRemList = 1u << 5;
    static constexpr uint32_t kDirty = 1u << 6;
    static constexpr uint32_t kGeneralized = 1u << 7;
    static constexpr uint32_t kChildGeneralized = 1u << 8;
    // Above the zombie count (bits 9-24): set while Unload runs.
    static constexpr uint32_t kUnloading = 1u << 25;
    // Set when the clip starts leaving its display list; never cleared.
    static constexpr uint32_t kLeaving = 1u << 26;

    void SetBit(uint32_t bit, bool on) { mState = on ? (mState | bit) : (mState & ~bit); }
    void SetZombieCount(int32_t count) {
        mState = (mState & ~(0xFFFFu << 9)) | ((static_cast<uint32_t>(count) & 0xFFFFu) << 9);
    }
    void DeleteInstance();
    void LeaveAsButton();
    void UnloadHeld(bool keepInstance);
    void UnmaskBoth();
    bool ProcessFrameHeld();
    // Queues `frame`'s own actions with the marker that ties them to it.
    void QueueOwnFrameActions(KivCharacterSpriteInstBase& sprite, int32_t frame);
    bool RunZombieCheck();
    bool QueueHandler(uint32_t mask);

    VyStringC mInstanceName;
    uint32_t mState = 0;
    int32_t mnCreatedOnFrame = -1;
    int16_t mnDepth = 0;
    KivCIH* mpPrev = nullptr;
    KivCIH* mpNext = nullptr;
    KivCIH* mpParent = nullptr;
    KivCharacterInst* mpCharacterInst = nullptr;
    float* mpRotation = nullptr;
    const KivMovieImage* mpClipActionMovie = nullptr;
    uint32_t mClipActions = 0;
    KivDisplayList mDisplayList;
};

// Holds a clip for a scope. Whatever calls out on a clip (a script run, an
// event, a button transition, a walk) holds it, so a script that removes it
// frees it after the call, never during.
class KivClipPin {
  public:
    explicit KivClipPin(KivCIH* clip) : mClip(clip) {
        if (mClip != nullptr) mClip->AddRef();
    }
    ~KivClipPin() {
        if (mClip != nullptr) mClip->Release();
    }
    KivClipPin(const KivClipPin&) = delete;
    KivClipPin& operator=(const KivClipPin&) = delete;

  private:
    KivCIH* mClip;
};

// The handle behind a value, or null when it is not a defined handle.
KivCIH* KivAsCIH(KivValue* value);

// The one empty handle (value type 37): a clip reference that names no clip.
// Its count is pinned; every member reads as undefined.
class KivCIHNone final : public KivPinnedValue {
  public:
    KivCIHNone() : KivPinnedValue(KivVFT_CIHNone) {}
    KivValue* GetMember(const VyStringC& name) override;
    // The shared instance (the value statics' empty-handle factory).
    static KivValue* Create();
};
