// Character instances: kinds, render item access and root movie instances.
#include "kiv/movie/instance/kiv_character_inst.h"

#include <new>
#include <type_traits>

#include "kiv/movie/data/kiv_character.h"
#include "kiv/movie/data/kiv_movie_image.h"
#include "kiv/movie/render/kiv_render_item.h"
#include "kiv/movie/render/kiv_render_ticks.h"
#include "kiv/movie/render/kiv_render_tree.h"
#include "kiv/script/core/kiv_assert.h"
#include "kiv/script/memory/kiv_runtime_pools.h"
#include "kiv/script/value/kiv_native_hash.h"
#include "kiv/script/value/kiv_value_runtime.h"
#include "kiv/script/value/kiv_value_statics.h"

// Ties a placed character to a reference-counted render item and an optional native hash of
// members. Create picks the class from the character's type, and the base constructor obtains the
// item. Setters go through GetRenderItemWritable, which moves the instance to the revision for the
// current update tick before the change, while getters read the item held now. DestroyGCPointers
// has to run before destruction, because the destructor asserts that the hash is gone. A root
// movie instance also takes references on the characters of its movie and resets the init actions
// when it ends.
void* KivCharacterInst::operator new(size_t size) noexcept { return KivGetGeneralPool()->Allocate(size); }
void KivCharacterInst::operator delete(void* block, size_t size) { KivGetGeneralPool()->Deallocate(block, size); }

// A null character is valid and gives a level, which has no render item. The result can be null
// for a supported type too: operator new is noexcept, so when the pool returns null the
// constructor is skipped and the new expression yields null.
KivCharacterInst* KivCharacterInst::Create(KivCharacter* character) {
    if (character == nullptr) return new KivCharacterPlainInst(nullptr, Kind_Level);
    switch (character->GetType()) {
        case KivCharacterType_Shape: return new KivCharacterPlainInst(character, Kind_Shape);
        case KivCharacterType_StaticText: return new KivCharacterPlainInst(character, Kind_StaticText);
        case KivCharacterType_Text: return new KivCharacterTextInst(character);
        case KivCharacterType_Button: return new KivCharacterButtonInst(character);
        case KivCharacterType_Sprite: return new KivCharacterSpriteInst(character);
        case KivCharacterType_Morph: return new KivCharacterMorphInst(character);
        default:
            KIV_ASSERT_AS(false, "NOT_REACHED");
            return nullptr;
    }
}

// Has to accept the same types as Create, so that a true answer means Create has a class for the
// character and does not reach its assertion.
bool KivCharacterInst::HasKind(const KivCharacter* character) {
    if (character == nullptr) return true;
    switch (character->GetType()) {
        case KivCharacterType_Shape:
        case KivCharacterType_StaticText:
        case KivCharacterType_Text:
        case KivCharacterType_Button:
        case KivCharacterType_Sprite:
        case KivCharacterType_Morph: return true;
        default: return false;
    }
}

// The kind takes the low six bits of mFlags, so kinds must stay within 0 to 63. The item can be
// missing even with a character, when the manager returns none, and the accessors allow for that.
KivCharacterInst::KivCharacterInst(KivCharacter* character, int32_t kind) : mFlags(static_cast<uint32_t>(kind) & 0x3Fu) {
    if (character != nullptr) {
        mpRenderItem = KivRenderTreeManager::CreateRenderItem(character, KivGetUpdateTick());
        if (mpRenderItem != nullptr) mpRenderItem->AddRef();
    }
}

KivCharacterInst::~KivCharacterInst() {
    KIV_ASSERT_AS(mpNativeHash == nullptr, "mpNativeHash == NULL");
    DestroyNativeHash();
    if (mpRenderItem != nullptr) mpRenderItem->Release();
}

void KivCharacterInst::DestroyNativeHash() {
    if (mpNativeHash == nullptr) return;
    mpNativeHash->Clear();
    mpNativeHash->~KivNativeHash();
    KivFreeSized(mpNativeHash);
    mpNativeHash = nullptr;
}

// The slot count matters only on the call that creates the hash; an existing one is returned
// unchanged. Null means the allocation failed, so callers test the result.
KivNativeHash* KivCharacterInst::GetOrCreateNativeHash(int32_t slots) {
    if (mpNativeHash != nullptr) return mpNativeHash;
    void* storage = KivAllocateSized(sizeof(KivNativeHash));
    if (storage != nullptr) mpNativeHash = new (storage) KivNativeHash(slots);
    return mpNativeHash;
}

// Only the hash goes here. The reference on the render item is kept until the destructor, so the
// instance can still be asked for its placement in between.
void KivCharacterInst::DestroyGCPointers() {
    // The mark goes on this tick's revision: the render side may still draw
    // the older one.
    if (mpRenderItem != nullptr) {
        if (KivRenderItem* writable = GetRenderItemWritable()) writable->SetDeletionMark(true);
    }
    DestroyNativeHash();
}

// Placement is copied but the hash is moved: clearing the pointer in the other instance leaves a
// single owner to destroy it. The placement copy needs an item on both sides, while the hash moves
// either way.
void KivCharacterInst::TakeOver(KivCharacterInst& from) {
    if (mpRenderItem != nullptr && from.mpRenderItem != nullptr) {
        GetPositionMatrixWritable() = from.GetPositionMatrixConst();
        GetColorMatrixWritable() = from.GetColorMatrixConst();
        SetDepth(from.GetDepth());
    }
    DestroyNativeHash();
    mpNativeHash = from.mpNativeHash;
    from.mpNativeHash = nullptr;
}

namespace {
// A wrong kind is reported. The base class goes on with the instance
// itself; a derived class is null then, since the instance is not one.
template <typename T>
T* Checked(KivCharacterInst* inst, bool ok, const char* text) {
    KIV_ASSERT_AS(ok, text);
    if constexpr (std::is_same_v<T, KivCharacterInst>) {
        return inst;
    } else {
        // static_cast does no checking of its own, so the kind test has to pass before the pointer
        // may be treated as the derived class.
        return ok ? static_cast<T*>(inst) : nullptr;
    }
}
}  // namespace

KivCharacterInst* KivCharacterInst::GetShapeInst() { return Checked<KivCharacterInst>(this, IsShapeInst(), "IsShapeInst()"); }
KivCharacterTextInst* KivCharacterInst::GetDynamicTextInst() {
    return Checked<KivCharacterTextInst>(this, IsDynamicTextInst(), "IsDynamicTextInst()");
}
KivCharacterInst* KivCharacterInst::GetButtonInst() { return Checked<KivCharacterInst>(this, IsButtonInst(), "IsButtonInst()"); }
KivCharacterSpriteInstBase* KivCharacterInst::GetSpriteInst() {
    return Checked<KivCharacterSpriteInstBase>(this, IsSpriteInst(), "IsSpriteInst()");
}
KivCharacterInst* KivCharacterInst::GetMorphInst() { return Checked<KivCharacterInst>(this, IsMorphInst(), "IsMorphInst()"); }
KivCharacterAnimationInst* KivCharacterInst::GetAnimationInst() {
    return Checked<KivCharacterAnimationInst>(this, IsAnimationInst(), "IsAnimationInst()");
}
KivCharacterSpriteInstBase* KivCharacterInst::GetSpriteInstBase() {
    return Checked<KivCharacterSpriteInstBase>(this, IsSpriteInstBase(), "IsSpriteInstBase()");
}
KivCharacterInst* KivCharacterInst::GetStaticTextInst() {
    return Checked<KivCharacterInst>(this, IsStaticTextInst(), "IsStaticTextInst()");
}
KivCharacterInst* KivCharacterInst::GetLevelInst() { return Checked<KivCharacterInst>(this, IsLevelInst(), "IsLevelInst()"); }

const KivRenderItem* KivCharacterInst::GetRenderItem() const {
    KIV_ASSERT_AS(mpRenderItem != nullptr, "mpRenderItem");
    return mpRenderItem;
}

// May replace the held item with another revision and release the old one. A pointer or reference
// obtained from a getter should therefore not be kept across a call to a setter.
KivRenderItem* KivCharacterInst::GetRenderItemWritable() {
    KIV_ASSERT_AS(mpRenderItem != nullptr, "mpRenderItem");
    if (mpRenderItem == nullptr) return nullptr;
    // The search starts from the newest revision, because the item held here may be an older one.
    KivRenderItem* writable = KivRenderTreeManager::GetWritableRevision(mpRenderItem->Newest(), KivGetUpdateTick());
    if (writable != nullptr && writable != mpRenderItem) SetRenderItem(writable);
    return mpRenderItem;
}

void KivCharacterInst::SetRenderItem(KivRenderItem* item) {
    // The new item is counted before the old one is released, so setting the item already held
    // cannot drop its last reference.
    if (item != nullptr) item->AddRef();
    if (KivRenderItem* old = mpRenderItem) old->Release();
    mpRenderItem = item;
}

// Placement: const reads fall back to the identities without an item.
const KivMatrix& KivCharacterInst::GetPositionMatrixConst() const {
    return mpRenderItem != nullptr ? mpRenderItem->GetMatrixConst() : kKivIdentityMatrix;
}
namespace {
// What a writable accessor hands out when there is no item (reported): edits
// go nowhere instead of through a null item.
KivMatrix sScratchMatrix;
KivCXForm sScratchCXForm;
}  // namespace

KivMatrix& KivCharacterInst::GetPositionMatrixWritable() {
    KivRenderItem* item = GetRenderItemWritable();
    // All instances without an item share the one scratch matrix. A write to it is not read back,
    // since GetPositionMatrixConst returns the identity in that case.
    return item != nullptr ? item->GetMatrixWritable() : sScratchMatrix;
}
const KivCXForm& KivCharacterInst::GetColorMatrixConst() const {
    return mpRenderItem != nullptr ? mpRenderItem->GetCXFormConst() : kKivIdentityCXForm;
}
KivCXForm& KivCharacterInst::GetColorMatrixWritable() {
    KivRenderItem* item = GetRenderItemWritable();
    return item != nullptr ? item->GetCXFormWritable() : sScratchCXForm;
}
// Unlike the matrix getters, this one goes through GetRenderItem, so a missing item is reported
// before -1 is returned. The getters below follow the same pattern with their own defaults.
int32_t KivCharacterInst::GetDepth() const { return GetRenderItem() != nullptr ? mpRenderItem->GetDepth() : -1; }
void KivCharacterInst::SetDepth(int32_t depth) {
    // The item stores depth in 16 bits, so the value must lie within -32768 to 32767.
    if (KivRenderItem* item = GetRenderItemWritable()) item->SetDepth(static_cast<int16_t>(depth));
}
int32_t KivCharacterInst::GetClipDepth() const { return GetRenderItem() != nullptr ? mpRenderItem->GetClipDepth() : -1; }
void KivCharacterInst::SetClipDepth(int32_t depth) {
    if (KivRenderItem* item = GetRenderItemWritable()) item->SetClipDepth(static_cast<int16_t>(depth));
}
bool KivCharacterInst::GetIsVisible() const { return GetRenderItem() != nullptr && mpRenderItem->GetIsVisible(); }
void KivCharacterInst::SetIsVisible(bool visible) {
    if (KivRenderItem* item = GetRenderItemWritable()) item->SetIsVisible(visible);
}
bool KivCharacterInst::GetIsMask() const { return GetRenderItem() != nullptr && mpRenderItem->GetIsMask(); }
void KivCharacterInst::SetIsMask(bool isMask) {
    if (KivRenderItem* item = GetRenderItemWritable()) item->SetIsMask(isMask, &item->GetMatrixConst());
}
float KivCharacterInst::GetXRot() const { return GetRenderItem() != nullptr ? mpRenderItem->GetXRotation() : 0.0f; }
void KivCharacterInst::SetXRot(float degrees) {
    if (KivRenderItem* item = GetRenderItemWritable()) item->SetXRotation(degrees);
}
float KivCharacterInst::GetYRot() const { return GetRenderItem() != nullptr ? mpRenderItem->GetYRotation() : 0.0f; }
void KivCharacterInst::SetYRot(float degrees) {
    if (KivRenderItem* item = GetRenderItemWritable()) item->SetYRotation(degrees);
}
float KivCharacterInst::GetZ() const { return GetRenderItem() != nullptr ? mpRenderItem->GetZPosition() : 0.0f; }
void KivCharacterInst::SetZ(float z) {
    if (KivRenderItem* item = GetRenderItemWritable()) item->SetZPosition(z);
}
// The instance keeps no character pointer of its own; the item holds it, and SetCharacter changes
// it there. Null means a level or an instance without an item.
KivCharacter* KivCharacterInst::GetCharacterConst() const {
    return mpRenderItem != nullptr ? mpRenderItem->GetCharacterConst() : nullptr;
}
void KivCharacterInst::SetCharacter(KivCharacter* character) {
    if (KivRenderItem* item = GetRenderItemWritable()) item->SetCharacter(character);
}

KivCharacterButtonInst::KivCharacterButtonInst(KivCharacter* character) : KivCharacterInst(character, Kind_Button) {
    // The member hash exists from construction here, while plain instances get one only on
    // request.
    GetOrCreateNativeHash(4);
}

void KivCharacterMorphInst::SetRatio(float ratio) {
    // The ratio is kept in the instance even when there is no item to receive it. The type test
    // below guards the cast, as only a morph item has SetRatio.
    mRatio = ratio;
    if (KivRenderItem* item = GetRenderItemWritable()) {
        if (item->GetType() == KivRenderItem::Type_Morph) static_cast<KivRenderItemMorph*>(item)->SetRatio(ratio);
    }
}

// A new sprite starts out playing with its first frame still pending. If the hash cannot be
// allocated, the instance is still built, but without the movie clip prototype.
KivCharacterSpriteInstBase::KivCharacterSpriteInstBase(KivCharacter* character, int32_t kind)
    : KivCharacterInst(character, kind), mSpriteFlags(kFirstFramePending | kPlaying) {
    if (KivNativeHash* members = GetOrCreateNativeHash(8)) members->Set__Proto__(KivValueStatics::MovieClipPrototype());
}

void KivCharacterSpriteInstBase::SetFirstFramePending(bool on) {
    mSpriteFlags = on ? (mSpriteFlags | kFirstFramePending) : (mSpriteFlags & ~kFirstFramePending);
}

void KivCharacterSpriteInstBase::SetPlaying(bool on) {
    mSpriteFlags = on ? (mSpriteFlags | kPlaying) : (mSpriteFlags & ~kPlaying);
}

KivCharacterAnimationInst::KivCharacterAnimationInst(KivCharacter* mainCharacter, KivFile* file)
    : KivCharacterSpriteInstBase(mainCharacter, Kind_Animation), mFile(file) {
    // Without a main character the instance only holds the file. With one, its parent image must
    // already be set, as it is used below without a test.
    if (mainCharacter == nullptr) return;
    mainCharacter->SetAnimFile(file);
    KivMovieImage* movie = mainCharacter->GetParentAnim();
    // The first root movie decides the runtime's script version.
    if (KivGetScriptVersion() == 0) KivSetScriptVersion(movie->GetScriptVersion());
    // The walk covers imported entries as well as the movie's own, starts at 1 and passes over
    // entries left empty.
    for (int32_t i = 1; i < movie->GetCharacterCount(); ++i) {
        KivCharacter* c = movie->GetCharacter(i);
        if (c == nullptr) continue;
        // Only a missing file is filled in, so a character that already has one, such as an import
        // from another movie, keeps it.
        if (!c->GetAnimFile()) c->SetAnimFile(file);
        c->AddRef();
    }
}

KivCharacterAnimationInst::~KivCharacterAnimationInst() {
    // The base destructor, which releases the render item, runs after this body, so the main
    // character can still be reached through the item here.
    KivCharacter* main = GetCharacterConst();
    if (main != nullptr) {
        KivMovieImage* movie = main->GetParentAnim();
        for (int32_t i = 1; i < movie->GetCharacterCount(); ++i) {
            KivCharacter* c = movie->GetCharacter(i);
            // Every character referenced at creation lets go again; the
            // ones of this movie drop the file when their count ends.
            if (c != nullptr && c->GetType() != KivCharacterType_Animation) c->Release();
        }
        // Init actions and package exports count as not run again, so the next root instance of
        // this image runs them afresh.
        movie->RearmInitActions();
    }
    // The file handle is held until this point, after the last use of the movie and its characters
    // above.
    mFile.Reset();
}

int32_t KivCharacterAnimationInst::GetScriptVersion() const {
    const KivCharacter* main = GetCharacterConst();
    // The fallback of 6 matches the version a movie image starts with.
    return main != nullptr ? main->GetParentAnim()->GetScriptVersion() : 6;
}
