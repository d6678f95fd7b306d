// KivCharacterInst: the per-placement object through which a movie clip
// shows one character. Its placement (matrix, colour transform, depth, clip
// depth, visibility, mask, 3D rotation) lives in its render item, so the
// render thread can draw an older revision while the simulation changes the
// newest: const accessors read the current item, setters go to the item
// writable in the current update tick (a new revision when needed). The
// render item reference is the instance's only hold on the character.
// Simulation thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kiv/movie/data/kiv_file.h"
#include "kiv/movie/data/kiv_geometry.h"

class KivCharacter;
class KivCXForm;
class KivNativeHash;
class KivRenderItem;

class KivCharacterInst {
  public:
    enum Kind : int32_t {
        Kind_Shape = 1,
        Kind_DynamicText = 2,
        Kind_Button = 4,
        Kind_Sprite = 5,
        Kind_Morph = 8,
        Kind_Animation = 9,
        Kind_StaticText = 10,
        Kind_Level = 15,
        Kind_CustomControl = 16,
    };

    // The kind for the character's type; null gives a level instance. A
    // type without an instance kind is reported and gives null.
    static KivCharacterInst* Create(KivCharacter* character);
    // True when Create gives the character an instance.
    static bool HasKind(const KivCharacter* character);
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* block, size_t size);
    virtual ~KivCharacterInst();
    KivCharacterInst(const KivCharacterInst&) = delete;
    KivCharacterInst& operator=(const KivCharacterInst&) = delete;

    int32_t GetKind() const { return static_cast<int32_t>(mFlags & 0x3Fu); }
    bool IsShapeInst() const { return GetKind() == Kind_Shape; }
    bool IsDynamicTextInst() const { return GetKind() == Kind_DynamicText; }
    bool IsButtonInst() const { return GetKind() == Kind_Button; }
    bool IsSpriteInst() const { return GetKind() == Kind_Sprite || GetKind() == Kind_CustomControl; }
    bool IsMorphInst() const { return GetKind() == Kind_Morph; }
    bool IsAnimationInst() const { return GetKind() == Kind_Animation; }
    bool IsSpriteInstBase() const { return GetKind() == Kind_Sprite || GetKind() == Kind_Animation; }
    bool IsStaticTextInst() const { return GetKind() == Kind_StaticText; }
    bool IsLevelInst() const { return GetKind() == Kind_Level; }
    bool IsCustomControlInst() const { return GetKind() == Kind_CustomControl; }
    // A sprite that the per-tick walk made a custom control.
    void BecomeCustomControl() { mFlags = (mFlags & ~0x3Fu) | Kind_CustomControl; }
    // How the walk treats a sprite as a custom control, found once: 0 not
    // yet known, 1 drawn by type name, 2 not a control, 3 a host object.
    int32_t GetCustomControlKind() const { return static_cast<int32_t>((mFlags >> 6) & 3u); }
    void SetCustomControlKind(int32_t kind) { mFlags = (mFlags & ~(3u << 6)) | ((static_cast<uint32_t>(kind) & 3u) << 6); }
    // Typed getters: report a wrong kind; those returning a derived class
    // then answer null, the others go on with this instance.
    KivCharacterInst* GetShapeInst();
    class KivCharacterTextInst* GetDynamicTextInst();
    KivCharacterInst* GetButtonInst();
    class KivCharacterSpriteInstBase* GetSpriteInst();
    KivCharacterInst* GetMorphInst();
    class KivCharacterAnimationInst* GetAnimationInst();
    class KivCharacterSpriteInstBase* GetSpriteInstBase();
    KivCharacterInst* GetStaticTextInst();
    KivCharacterInst* GetLevelInst();

    // Render item access (levels and empty clips have none).
    bool HasRenderItem() const { return mpRenderItem != nullptr; }
    const KivRenderItem* GetRenderItem() const;
    KivRenderItem* GetRenderItemWritable();
    void SetRenderItem(KivRenderItem* item);

    // Placement.
    const KivMatrix& GetPositionMatrixConst() const;
    KivMatrix& GetPositionMatrixWritable();
    const KivCXForm& GetColorMatrixConst() const;
    KivCXForm& GetColorMatrixWritable();
    int32_t GetDepth() const;
    void SetDepth(int32_t depth);
    int32_t GetClipDepth() const;
    void SetClipDepth(int32_t depth);
    bool GetIsVisible() const;
    void SetIsVisible(bool visible);
    bool GetIsMask() const;
    void SetIsMask(bool isMask);
    float GetXRot() const;
    void SetXRot(float degrees);
    float GetYRot() const;
    void SetYRot(float degrees);
    float GetZ() const;
    void SetZ(float z);
    KivCharacter* GetCharacterConst() const;
    void SetCharacter(KivCharacter* character);

    // The clip's script members (null until made).
    KivNativeHash* GetNativeHash() const { return mpNativeHash; }
    // Made with `slots` when missing; null when the pool refuses.
    KivNativeHash* GetOrCreateNativeHash(int32_t slots);
    // Marks the render item deleted and empties and frees the members.
    void DestroyGCPointers();
    // Takes the other instance's matrix, colour transform, depth and
    // members (its own members go).
    void TakeOver(KivCharacterInst& from);

  protected:
    KivCharacterInst(KivCharacter* character, int32_t kind);
    void DestroyNativeHash();

  private:
    KivRenderItem* mpRenderItem = nullptr;
    uint32_t mFlags = 0;
    KivNativeHash* mpNativeHash = nullptr;
};

// Shapes, static text and level instances need nothing more.
class KivCharacterPlainInst final : public KivCharacterInst {
  public:
    KivCharacterPlainInst(KivCharacter* character, int32_t kind) : KivCharacterInst(character, kind) {}
};

class KivCharacterTextInst final : public KivCharacterInst {
  public:
    explicit KivCharacterTextInst(KivCharacter* character) : KivCharacterInst(character, Kind_DynamicText) {}
    int32_t GetMaxScroll() const { return mnMaxScroll; }
    void SetMaxScroll(int32_t n) { mnMaxScroll = n; }
    float GetTextWidth() const { return mTextWidth; }
    void SetTextWidth(float w) { mTextWidth = w; }
    float GetTextHeight() const { return mTextHeight; }
    void SetTextHeight(float h) { mTextHeight = h; }
    float GetLength() const { return mLength; }
    void SetLength(float l) { mLength = l; }
    // The per-tick walk in which the field last took its variable's value,
    // and whether it is taking it now (the variable may read fields).
    uint32_t GetBoundTakenIn() const { return mnBoundTakenIn; }
    void SetBoundTakenIn(uint32_t walk) { mnBoundTakenIn = walk; }
    bool IsTakingBound() const { return mbTakingBound; }
    void SetTakingBound(bool on) { mbTakingBound = on; }

  private:
    int32_t mnMaxScroll = 0;
    float mTextWidth = 0, mTextHeight = 0, mLength = 0;
    uint32_t mnBoundTakenIn = 0;
    bool mbTakingBound = false;
};

class KivCharacterButtonInst final : public KivCharacterInst {
  public:
    explicit KivCharacterButtonInst(KivCharacter* character);
    int32_t GetButtonState() const { return mnState; }
    void SetButtonState(int32_t state) { mnState = state; }

  private:
    int32_t mnState = 0;
};

class KivCharacterMorphInst final : public KivCharacterInst {
  public:
    explicit KivCharacterMorphInst(KivCharacter* character) : KivCharacterInst(character, Kind_Morph) {}
    float GetRatio() const { return mRatio; }
    void SetRatio(float ratio);

  private:
    float mRatio = 0;
};

// Sprites and root movies: a timeline position and clip events.
class KivCharacterSpriteInstBase : public KivCharacterInst {
  public:
    static constexpr uint32_t kClipEventMask = 0x00FFFFFF;
    static constexpr uint32_t kFirstFramePending = 1u << 24;
    static constexpr uint32_t kPlaying = 1u << 25;

    KivCharacterSpriteInstBase(KivCharacter* character, int32_t kind);
    int32_t mnFrame = -1;
    // The queued-action marker: minus the frame while that frame's own
    // actions are being queued, the frame otherwise (0 before the first).
    // Action entries carry it: only a frame's own actions are tied to the
    // frame; an action queued by input or an event runs wherever the clip is.
    int32_t mnSecondFrame = 0;
    uint32_t GetSpriteFlags() const { return mSpriteFlags; }
    void SetClipAction(uint32_t events) { mSpriteFlags |= events & kClipEventMask; }
    bool HasClipAction(uint32_t events) const { return (mSpriteFlags & events & kClipEventMask) != 0; }
    void RemoveClipAction(uint32_t events) { mSpriteFlags &= ~(events & kClipEventMask); }
    bool IsFirstFramePending() const { return (mSpriteFlags & kFirstFramePending) != 0; }
    void SetFirstFramePending(bool on);
    bool IsPlaying() const { return (mSpriteFlags & kPlaying) != 0; }
    void SetPlaying(bool on);
    // The PlaceObject2 clip actions (offset in the movie data; 0 for none).
    uint32_t GetClipActions() const { return mClipActions; }
    void SetClipActions(uint32_t offset) { mClipActions = offset; }

  private:
    uint32_t mSpriteFlags = 0;
    uint32_t mClipActions = 0;
};

class KivCharacterSpriteInst final : public KivCharacterSpriteInstBase {
  public:
    explicit KivCharacterSpriteInst(KivCharacter* character) : KivCharacterSpriteInstBase(character, Kind_Sprite) {}
};

// A loaded movie placed into a clip: it holds its file, and every character
// of its movie holds a reference while it lives.
class KivCharacterAnimationInst final : public KivCharacterSpriteInstBase {
  public:
    KivCharacterAnimationInst(KivCharacter* mainCharacter, KivFile* file);
    ~KivCharacterAnimationInst() override;
    const KivFilePtr& GetFile() const { return mFile; }
    int32_t GetScriptVersion() const;
    float mTimeAccumulator = 0;

  private:
    KivFilePtr mFile;
};
