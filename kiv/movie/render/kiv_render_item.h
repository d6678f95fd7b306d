// KivRenderItem: the drawable state of one character instance, versioned by
// update tick. An item may change only in the tick that made it (or while
// its subtree is hidden); to change an older one the simulation makes a new
// revision behind it, and the render thread, drawing an earlier tick, keeps
// seeing the older revision until it resolves the chain. Items link into a
// tree (first child, next sibling, mask), every link counted. Optional parts
// (matrix, colour transform, mask matrix, 3D record) are small pool blocks
// made on first write; without them the identity sentinels stand in.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "kiv/movie/render/kiv_rendering_context.h"
#include "kiv/script/string/vy_string.h"

class KivCharacter;
class KivRenderItemSprite;
struct KivTextFormatRecord;

class KivRenderItem {
  public:
    enum ItemType : int32_t {
        Type_Shape = 1,
        Type_DynamicText = 2,
        Type_Button = 4,
        Type_Sprite = 5,
        Type_Morph = 8,
        Type_Animation = 9,
        Type_StaticText = 10,
        Type_Generic = 15,
        Type_CustomControl = 16,
    };

    // The item class for the character (null: generic); null for a type
    // that draws nothing of its own kind.
    static KivRenderItem* Create(KivCharacter* character, int32_t tick);

    static void* operator new(size_t size) noexcept;
    static void operator delete(void* block, size_t size);

    void AddRef();
    void Release();
    int32_t GetRefCount() const { return mnReferenceCount.load(std::memory_order_relaxed); }
    static int32_t GetLiveCount();

    // Revisions.
    bool IsWritableForThisTick(int32_t tick) const;
    bool IsRenderableForThisTick(int32_t tick) const;
    bool IsHighestRevisionItem() const { return mpNextRevision == nullptr; }
    KivRenderItem* CreateFullRevision(int32_t tick);
    KivRenderItem* CreateEmptyRevision(int32_t tick);
    // Turns a sprite into a custom control: the new item becomes the
    // sprite's next revision (the sprite must have none yet).
    static KivRenderItem* CreateCustomControlRevision(KivRenderItemSprite* sprite, int32_t tick, bool copyLinks);
    static KivRenderItem* GetRevisionForRender(KivRenderItem* item, int32_t tick);
    // Follows the revisions to the newest.
    KivRenderItem* Newest();

    // Read side.
    int32_t GetType() const { return static_cast<int32_t>((mFlags.load(std::memory_order_relaxed) >> 8) & 0x3F); }
    KivCharacter* GetCharacterConst() const { return mpCharacter; }
    const KivMatrix& GetMatrixConst() const;
    const KivCXForm& GetCXFormConst() const;
    const KivMatrix* GetMaskPositionMatrixConst() const { return mpMaskMatrix; }
    float GetZPosition() const { return mp3D != nullptr ? mp3D->z : 0.0f; }
    float GetXRotation() const { return mp3D != nullptr ? mp3D->xRotation : 0.0f; }
    float GetYRotation() const { return mp3D != nullptr ? mp3D->yRotation : 0.0f; }
    int16_t GetDepth() const { return mnDepth; }
    int16_t GetClipDepth() const { return mnClipDepth; }
    bool GetIsVisible() const { return Flag(kVisible); }
    bool GetIsMask() const { return Flag(kIsMask); }
    bool GetHasMask() const { return Flag(kHasMask) && mpMask != nullptr; }
    bool Manager_IsDeletionMark() const { return Flag(kDeletionMark); }
    bool GetCreatedDynamic() const { return Flag(kCreatedDynamic); }
    bool IsHidden() const { return Flag(kHiddenByParent) || Flag(kHiddenByTree); }
    bool IsHiddenBySelf() const { return Flag(kHiddenBySelf); }
    int32_t Manager_GetCreatedOnTick() const { return mnCreatedOnTick; }
    KivRenderItem* Manager_GetNextRevision() const { return mpNextRevision; }
    KivRenderItem* Manager_GetNextSibling() const { return mpNextSibling; }
    KivRenderItem* Manager_GetFirstChild() const { return mpFirstChild; }
    KivRenderItem* Manager_GetMask() const { return mpMask; }
    // The newest revision behind a link, read under the render-item lock:
    // the render thread may shorten the link and free what it pointed at.
    KivRenderItem* NewestFirstChild() const;
    KivRenderItem* NewestNextSibling() const;
    // What the rendering context needs to push this item.
    KivItemTransform GetTransform() const;

    // Write side (simulation thread, current update tick).
    void SetDepth(int16_t depth);
    void SetClipDepth(int16_t depth);
    void SetIsVisible(bool visible);
    void SetIsMask(bool isMask, const KivMatrix* matrix);
    void SetHasMask(bool hasMask, KivRenderItem* mask);
    void SetNextSibling(KivRenderItem* item);
    void SetFirstChild(KivRenderItem* item);
    void SetDeletionMark(bool mark);
    void SetCharacter(KivCharacter* character);
    void SetCreatedDynamic(bool on);
    KivMatrix& GetMatrixWritable();
    KivCXForm& GetCXFormWritable();
    void SetZPosition(float z);
    void SetXRotation(float degrees);
    void SetYRotation(float degrees);
    void CopyRevisionData(const KivRenderItem& other);

    // The links (sibling, child, mask) of revisions that no draw can reach
    // any more go: the render tick calls it. A revision is listed when a
    // newer one is made (the list holds no reference: a revision that dies
    // leaves it), and its links go once that one is renderable at
    // `renderTick`: the render side then always resolves to the newer one,
    // and the simulation writes only the newest. Links run from a revision
    // to the newest of their time, so a mask lying before the item it masks
    // (an earlier sibling, an ancestor, the item itself) and clips that swap
    // places tie revisions into cycles, which pass through such a
    // superseded revision's link; nothing else frees them once the clips are
    // gone.
    static void ReleaseDeadRevisionLinks(int32_t renderTick);
    // Every listed revision's links go (shut-down: nothing draws any more).
    static void ReleaseAllRevisionLinks();

    // Render side: link replacement under the render-item lock; a
    // deletion-marked target is stored as null.
    void Manager_SetNextRevision(KivRenderItem* item);
    void Manager_SetNextSibling(KivRenderItem* item);
    void Manager_SetFirstChild(KivRenderItem* item);
    void Manager_SetMask(KivRenderItem* item);

    // Drawing.
    virtual void BeginChildren(KivRenderingContext& context, int32_t maskOp, int32_t maskLevel);
    virtual void BeginMaskChildren(KivRenderingContext& context);
    virtual void EndChildren(KivRenderingContext& context, int32_t maskOp, int32_t maskLevel);
    virtual void Render(KivRenderingContext& context, int32_t maskOp, int32_t maskLevel);
    virtual ~KivRenderItem();

    KivRenderItem(const KivRenderItem&) = delete;
    KivRenderItem& operator=(const KivRenderItem&) = delete;

  protected:
    KivRenderItem(KivCharacter* character, int32_t tick, int32_t type);
    // The revision constructor: copies what every revision keeps, and the
    // links when `copyLinks`.
    KivRenderItem(const KivRenderItem& old, int32_t tick, bool copyLinks);
    virtual KivRenderItem* CreateRevision(int32_t tick, bool copyLinks) const = 0;
    bool CheckWritable() const;
    void SetType(int32_t type);

  private:
    friend struct KivRenderItemChains;
    static constexpr uint32_t kVisible = 1u << 0;
    static constexpr uint32_t kIsMask = 1u << 1;
    static constexpr uint32_t kHasMask = 1u << 2;
    static constexpr uint32_t kDeletionMark = 1u << 3;
    static constexpr uint32_t kCreatedDynamic = 1u << 4;
    static constexpr uint32_t kHiddenByParent = 1u << 5;
    static constexpr uint32_t kHiddenByTree = 1u << 6;
    static constexpr uint32_t kHiddenBySelf = 1u << 7;
    // Bits 8-13 hold the type.
    static constexpr uint32_t kListed = 1u << 14;
    // The item holds one count of its character. A revision takes over the
    // hold of the revision it copies (kHoldFromOlder), which holds it in
    // turn and so never outlives it: a character's count counts its items'
    // chains, not every revision a tick made.
    static constexpr uint32_t kHoldsCharacter = 1u << 15;
    static constexpr uint32_t kHoldFromOlder = 1u << 16;

    // Flags and links are read by the render thread while the simulation
    // changes the hidden state of published items and the render thread
    // shortens links: both are atomic words.
    using Link = std::atomic<KivRenderItem*>;
    bool Flag(uint32_t bit) const { return (mFlags.load(std::memory_order_relaxed) & bit) != 0; }
    void SetFlag(uint32_t bit, bool on) {
        if (on) {
            mFlags.fetch_or(bit, std::memory_order_relaxed);
        } else {
            mFlags.fetch_and(~bit, std::memory_order_relaxed);
        }
    }
    void SetHidden(bool hidden);
    // Hands this item's shown or hidden state down to its mask and children.
    void PropagateHiddenByTree(bool shown);
    void PropagateHiddenByTreeLocked(bool shown);
    void HandDown(KivRenderItem* item, bool shown);
    void ReplaceLink(Link& link, KivRenderItem* item);
    KivItem3D& Writable3D();
    // Lists this revision, which a newer one supersedes, for
    // ReleaseDeadRevisionLinks, and takes it off; the caller holds the
    // render-item lock.
    void ListSupersededLocked();
    void UnlistLocked();
    // A reference, unless the count already reached 0 (a dying item).
    bool TryAddRef();
    static void ReleaseRevisionLinks(bool all, int32_t renderTick);

    KivCharacter* mpCharacter = nullptr;
    KivMatrix* mpMatrix = nullptr;
    KivCXForm* mpCXForm = nullptr;
    KivMatrix* mpMaskMatrix = nullptr;
    KivItem3D* mp3D = nullptr;
    int16_t mnDepth = -1;
    int16_t mnClipDepth = -1;
    std::atomic<uint32_t> mFlags{kVisible};
    Link mpMask{nullptr};
    int32_t mnCreatedOnTick = 0;
    std::atomic<int32_t> mnReferenceCount{0};
    Link mpNextRevision{nullptr};
    Link mpNextSibling{nullptr};
    Link mpFirstChild{nullptr};
    // The neighbours in the list of superseded revisions (render-item lock).
    KivRenderItem* mpNextListed = nullptr;
    KivRenderItem* mpPreviousListed = nullptr;
};

// Items without children of their own: nothing (generic), a shape.
class KivRenderItemGeneric final : public KivRenderItem {
  public:
    KivRenderItemGeneric(KivCharacter* character, int32_t tick) : KivRenderItem(character, tick, Type_Generic) {}
    KivRenderItemGeneric(const KivRenderItemGeneric& old, int32_t tick, bool copyLinks)
        : KivRenderItem(old, tick, copyLinks) {}

  protected:
    KivRenderItem* CreateRevision(int32_t tick, bool copyLinks) const override;
};

class KivRenderItemShape final : public KivRenderItem {
  public:
    KivRenderItemShape(KivCharacter* character, int32_t tick) : KivRenderItem(character, tick, Type_Shape) {}
    KivRenderItemShape(const KivRenderItemShape& old, int32_t tick, bool copyLinks)
        : KivRenderItem(old, tick, copyLinks) {}
    void Render(KivRenderingContext& context, int32_t maskOp, int32_t maskLevel) override;

  protected:
    KivRenderItem* CreateRevision(int32_t tick, bool copyLinks) const override;
};

// Sprites, buttons and movies: render flags and the item transform around
// their children.
class KivRenderItemSprite : public KivRenderItem {
  public:
    KivRenderItemSprite(KivCharacter* character, int32_t tick, int32_t type) : KivRenderItem(character, tick, type) {}
    KivRenderItemSprite(const KivRenderItemSprite& old, int32_t tick, bool copyLinks)
        : KivRenderItem(old, tick, copyLinks), mRenderProperties(old.mRenderProperties) {}
    const VyStringC& GetRenderPropertiesStr() const { return mRenderProperties; }
    void SetRenderPropertiesStr(const VyStringC& text);
    void BeginChildren(KivRenderingContext& context, int32_t maskOp, int32_t maskLevel) override;
    void BeginMaskChildren(KivRenderingContext& context) override;
    void EndChildren(KivRenderingContext& context, int32_t maskOp, int32_t maskLevel) override;
    void Render(KivRenderingContext&, int32_t, int32_t) override {}

  protected:
    KivRenderItem* CreateRevision(int32_t tick, bool copyLinks) const override;

  protected:
    void PushRenderFlags() const;
    void PopRenderFlags() const;

  private:
    VyStringC mRenderProperties;
};

// A host control drawn in place of a sprite: the host gets the control's
// type, target and properties (or its own control object) and the
// rectangle shape that is the control's first child.
class KivRenderItemCustomControl final : public KivRenderItemSprite {
  public:
    // From the sprite item it replaces: no type, target, properties or
    // control object yet.
    KivRenderItemCustomControl(const KivRenderItemSprite& sprite, int32_t tick, bool copyLinks);
    // A revision: the texts and the control object are kept.
    KivRenderItemCustomControl(const KivRenderItemCustomControl& old, int32_t tick, bool copyLinks);
    ~KivRenderItemCustomControl() override;

    // Whether the host makes control objects (the runtime's custom-control
    // option): they are updated when drawn and freed with the item.
    static void SetControlObjects(bool on);
    static bool UsesControlObjects();

    const VyStringC& GetTypeStr() const { return mType; }
    const VyStringC& GetTargetStr() const { return mTarget; }
    const VyStringC& GetCustomPropertiesStr() const { return mCustomProperties; }
    void* GetZId() const { return mpZId.load(); }
    void SetTypeStr(const VyStringC& text);
    void SetTargetStr(const VyStringC& text);
    void SetCustomPropertiesStr(const VyStringC& text);
    // Takes the control object; one this item held before is freed.
    void SetZId(void* control);

    void BeginChildren(KivRenderingContext& context, int32_t maskOp, int32_t maskLevel) override;
    void BeginMaskChildren(KivRenderingContext& context) override;
    void EndChildren(KivRenderingContext& context, int32_t maskOp, int32_t maskLevel) override;
    void Render(KivRenderingContext& context, int32_t maskOp, int32_t maskLevel) override;

  protected:
    KivRenderItem* CreateRevision(int32_t tick, bool copyLinks) const override;

  private:
    static void FreeControl(void* control);

    VyStringC mType;
    VyStringC mTarget;
    VyStringC mCustomProperties;
    std::atomic<void*> mpZId{nullptr};
    // An older revision holds the same control object (and frees it unless
    // this one still holds it then).
    std::atomic<bool> mbSharedWithOlder{false};
};

// Cross-fades the morph's start and end shapes by its ratio.
class KivRenderItemMorph final : public KivRenderItem {
  public:
    KivRenderItemMorph(KivCharacter* character, int32_t tick) : KivRenderItem(character, tick, Type_Morph) {}
    KivRenderItemMorph(const KivRenderItemMorph& old, int32_t tick, bool copyLinks)
        : KivRenderItem(old, tick, copyLinks), mRatio(old.mRatio) {}
    float GetRatio() const { return mRatio; }
    void SetRatio(float ratio);
    void Render(KivRenderingContext& context, int32_t maskOp, int32_t maskLevel) override;

  protected:
    KivRenderItem* CreateRevision(int32_t tick, bool copyLinks) const override;

  private:
    float mRatio = 0;
};

// Draws the glyphs of a static text's records.
class KivRenderItemStaticText final : public KivRenderItem {
  public:
    KivRenderItemStaticText(KivCharacter* character, int32_t tick) : KivRenderItem(character, tick, Type_StaticText) {}
    KivRenderItemStaticText(const KivRenderItemStaticText& old, int32_t tick, bool copyLinks)
        : KivRenderItem(old, tick, copyLinks) {}
    void Render(KivRenderingContext& context, int32_t maskOp, int32_t maskLevel) override;

  protected:
    KivRenderItem* CreateRevision(int32_t tick, bool copyLinks) const override;
};

// A dynamic text field's state; the host draws its text object.
struct KivTextFieldState {
    VyStringC textValue;
    VyStringC varValue;
    void* zid = nullptr;
    uint32_t textColor = 0;
    int32_t scroll = 1;
    uint32_t backgroundColor = 0xFFFFFF;
    bool drawsBackground = false;
    int32_t alignment = 0;
    uint32_t borderColor = 0;
    bool drawsBorder = false;
    bool mouseWheelEnabled = false;
    int32_t boxAlignment = 3;
    bool wordWrap = false;
    bool multiline = false;
    KivRect bounds{0, 0, 0, 0};
    float fontSize = 0;
    int32_t fontId = 0;
    // The format the scripts gave the field (owned by the item; each
    // revision has its own copy).
    KivTextFormatRecord* textFormat = nullptr;
    int32_t stateFlags = 4;
};

class KivRenderItemDynamicText final : public KivRenderItem {
  public:
    static inline bool sDefaultMouseWheel = false;

    KivRenderItemDynamicText(KivCharacter* character, int32_t tick);
    KivRenderItemDynamicText(const KivRenderItemDynamicText& old, int32_t tick, bool copyLinks);
    ~KivRenderItemDynamicText() override;
    const KivTextFieldState& GetStateConst() const { return mState; }
    // Asserts the tick; the host text object is replaced through SetZID.
    KivTextFieldState& GetStateWritable();
    void SetZID(void* text);
    // Stores what pfnAllocateString answered when it was handed the current
    // object as the previous one. With `hostReleasedPrevious` (the record
    // asked for a new object) the host released that one itself; otherwise
    // it answered the same one with a reference more, which is dropped here.
    // (A new object may sit at the freed one's address, so the pointers
    // cannot tell.)
    void TakeLaidOutZID(void* text, bool hostReleasedPrevious);
    // The field's format record, made all unset when it has none (null
    // only when the pool refuses).
    KivTextFormatRecord* GetTextFormatWritable();
    void Render(KivRenderingContext& context, int32_t maskOp, int32_t maskLevel) override;

  protected:
    KivRenderItem* CreateRevision(int32_t tick, bool copyLinks) const override;

  private:
    KivTextFieldState mState;
};
