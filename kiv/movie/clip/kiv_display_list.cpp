// Display lists: the depth-sorted links, placement and removal, the frame
// walk over the items and their registration with the animation target.
#include "kiv/movie/clip/kiv_display_list.h"

#include "kiv/movie/clip/kiv_cih.h"
#include "kiv/movie/clip/kiv_clip_context.h"
#include "kiv/movie/clip/kiv_clip_visitors.h"
#include "kiv/movie/clip/kiv_text_field.h"
#include "kiv/movie/data/kiv_character.h"
#include "kiv/movie/data/kiv_movie_image.h"
#include "kiv/movie/render/kiv_matrix_ops.h"
#include "kiv/movie/render/kiv_render_item.h"
#include "kiv/movie/target/kiv_animation_target.h"
#include "kiv/script/colour/kiv_packed_colour.h"
#include "kiv/script/core/kiv_assert.h"
#include "kiv/script/core/kiv_debug_print.h"
#include "kiv/script/core/kiv_nesting.h"
#include "kiv/script/interp/kiv_interpreter.h"
#include "kiv/script/value/kiv_delayed_release.h"
#include "kiv/script/value/kiv_native_hash.h"

namespace {

KivRenderItem* RenderItemOf(const KivCIH* item) {
    if (item == nullptr || item->GetCharacterInst() == nullptr || !item->GetCharacterInst()->HasRenderItem()) return nullptr;
    return const_cast<KivRenderItem*>(item->GetCharacterInst()->GetRenderItem());
}

// The render item of `from` or of the nearest item after it that has one:
// levels and empty clips draw nothing and are passed over, so the siblings
// after them stay in the render tree.
KivRenderItem* RenderItemFrom(const KivCIH* from) {
    for (const KivCIH* at = from; at != nullptr; at = at->GetDisplayListNext()) {
        if (KivRenderItem* item = RenderItemOf(at)) return item;
    }
    return nullptr;
}

}  // namespace

int32_t KivClipActionCount(const KivMovieImage& movie, uint32_t clipActions) {
    if (clipActions == 0 || !movie.Bytes().Record(clipActions, 8)) return 0;
    const uint32_t count = movie.Bytes().U32(clipActions);
    const uint32_t records = movie.Bytes().U32(clipActions + 4);
    if (!movie.Bytes().Array(records, count, KivLayout::kClipActionRecordSize)) return 0;
    return static_cast<int32_t>(count);
}

KivClipActionRecord KivClipActionAt(const KivMovieImage& movie, uint32_t clipActions, int32_t index) {
    const uint32_t at = movie.Bytes().U32(clipActions + 4) + static_cast<uint32_t>(index) * KivLayout::kClipActionRecordSize;
    return {movie.Bytes().U32(at + KivLayout::kClipActionEvents), movie.Bytes().U32(at + KivLayout::kClipActionKey),
            movie.Bytes().U32(at + KivLayout::kClipActionStream)};
}

KivDisplayList::~KivDisplayList() {
    if (mCreated) Destroy();
}

void KivDisplayList::Create(KivCIH* owner) {
    mpOwner = owner;
    mpHead = nullptr;
    mCreated = true;
}

void KivDisplayList::Destroy() {
    KIV_ASSERT_AS(mpHead == nullptr, "pHead == NULL");
    mCreated = false;
}

// --- primitives ------------------------------------------------------------------

void KivDisplayList::Find(int32_t depth, const VyStringC* name, KivCIH*& previous, KivCIH*& item) const {
    KIV_ASSERT_AS(depth >= 0, "nDepth >= 0");
    previous = nullptr;
    item = nullptr;
    if (name != nullptr && !name->IsEmpty()) {
        for (KivCIH* at = mpHead; at != nullptr; at = at->GetDisplayListNext()) {
            if (at->isUndefined() && at->GetInstanceName().Equal(*name)) {
                previous = at->GetDisplayListPrevious();
                item = at;
                return;
            }
        }
    }
    for (KivCIH* at = mpHead; at != nullptr; at = at->GetDisplayListNext()) {
        if (at->GetDepth() < depth) {
            previous = at;
            continue;
        }
        if (at->GetDepth() == depth) item = at;
        break;
    }
}

KivCIH* KivDisplayList::FindAtDepth(int32_t depth) const {
    for (KivCIH* at = mpHead; at != nullptr; at = at->GetDisplayListNext()) {
        if (at->GetDepth() == depth) return at;
        if (at->GetDepth() > depth) break;
    }
    return nullptr;
}

KivCIH* KivDisplayList::FindByName(const VyStringC& name) const {
    for (KivCIH* at = mpHead; at != nullptr; at = at->GetDisplayListNext()) {
        if (at->getIsDefined() && at->GetInstanceName().Equal(name)) return at;
    }
    return nullptr;
}

void KivDisplayList::CheckLinks(const KivCIH* item) const {
    bool found = false;
    for (KivCIH* p = mpHead; p != nullptr; p = p->GetDisplayListNext()) {
        if (p == item) found = true;
        if (p->GetDisplayListPrevious() != nullptr) {
            KIV_ASSERT_AS(p->GetDisplayListPrevious()->GetDisplayListNext() == p,
                          "p->GetDisplayListPrevious()->GetDisplayListNext() == p");
        }
        if (p->GetDisplayListNext() != nullptr) {
            KIV_ASSERT_AS(p->GetDisplayListNext()->GetDisplayListPrevious() == p,
                          "p->GetDisplayListNext()->GetDisplayListPrevious() == p");
        }
    }
    KIV_ASSERT_AS(item == nullptr || found, "bMyObjectFound");
}

void KivDisplayList::Insert(KivCIH* previous, KivCIH* item) {
    KIV_ASSERT_AS(item != nullptr && item->isCIH(true) && (previous == nullptr || previous->isCIH(true)),
                  "pNewItem->isCIH() && (pPrev == NULL ||pPrev->isCIH())");
    // A leaving clip is never linked again: its list let go of it, and
    // linking it back would keep it linked after it is freed.
    if (item == nullptr || item->IsLeaving()) return;
    KIV_ASSERT_AS(previous == nullptr || item->GetDisplayListParent() == previous->GetDisplayListParent(),
                  "pPrev == NULL || (pNewItem->GetDisplayListParent() == pPrev->GetDisplayListParent())");
    KIV_ASSERT_AS(item->GetCharacterInst() != nullptr, "pNewItem->GetCharacterInst() != NULL");
    KivCIH* next = previous != nullptr ? previous->GetDisplayListNext() : mpHead;
    item->SetDisplayListPrevious(previous);
    item->SetDisplayListNext(next);
    if (next != nullptr) next->SetDisplayListPrevious(item);
    if (previous != nullptr) {
        previous->SetDisplayListNext(item);
    } else {
        mpHead = item;
    }
    item->AddRef();
    Relink();
    CheckLinks(item);
}

void KivDisplayList::InsertAtDepth(int32_t depth, KivCIH* item) {
    KivCIH* previous = nullptr;
    KivCIH* old = nullptr;
    Find(depth, nullptr, previous, old);
    KIV_ASSERT_AS(old == nullptr || old->isUndefined(), "pOldItem == NULL || pOldItem->isUndefined()");
    item->SetDepth(depth);
    Insert(previous, item);
}

KivCIH* KivDisplayList::CreateAtDepth(int32_t depth, KivCharacter* character, KivCIH* parent) {
    KivCIH* previous = nullptr;
    KivCIH* old = nullptr;
    Find(depth, nullptr, previous, old);
    KIV_ASSERT_AS(old == nullptr || old->isUndefined(), "pItem == NULL || pItem->isUndefined()");
    KivCIH* item = new KivCIH(character, parent);
    if (item == nullptr) return nullptr;
    item->SetDepth(depth);
    Insert(previous, item);
    return item;
}

void KivDisplayList::Unlink(KivCIH* item) {
    if (item == nullptr) return;
    KivCIH* previous = item->GetDisplayListPrevious();
    KivCIH* next = item->GetDisplayListNext();
    if (previous != nullptr) previous->SetDisplayListNext(next);
    if (next != nullptr) next->SetDisplayListPrevious(previous);
    if (mpHead == item) mpHead = next;
    item->SetDisplayListPrevious(nullptr);
    item->SetDisplayListNext(nullptr);
    if (KivRenderItem* own = RenderItemOf(item)) {
        if (own->Manager_GetNextSibling() != nullptr) {
            if (KivRenderItem* writable = item->GetCharacterInst()->GetRenderItemWritable()) writable->SetNextSibling(nullptr);
        }
    }
    Relink();
    CheckLinks(nullptr);
}

void KivDisplayList::MoveToDepth(int32_t depth, KivCIH* item) {
    if (!Moves(item) || !KivIsDepth(depth)) return;
    item->AddRef();  // the unlink must not free it
    Unlink(item);
    item->Release();
    KivCIH* previous = nullptr;
    KivCIH* old = nullptr;
    Find(depth, nullptr, previous, old);
    item->SetDepth(depth);
    // Insert takes the list's reference again.
    Insert(previous, item);
    item->Release();
}

void KivDisplayList::SwapDepths(KivCIH* a, KivCIH* b) {
    if (a == b || !Moves(a) || !Moves(b)) return;
    const int32_t depthA = a->GetDepth();
    const int32_t depthB = b->GetDepth();
    a->AddRef();
    b->AddRef();
    Unlink(a);
    Unlink(b);
    a->Release();
    b->Release();
    KivCIH* previous = nullptr;
    KivCIH* old = nullptr;
    Find(depthA, nullptr, previous, old);
    b->SetDepth(depthA);
    Insert(previous, b);
    b->Release();
    Find(depthB, nullptr, previous, old);
    a->SetDepth(depthB);
    Insert(previous, a);
    a->Release();
}

bool KivDisplayList::Moves(const KivCIH* item) const { return Contains(item) && !item->IsLeaving(); }

int32_t KivDisplayList::Count() const {
    int32_t n = 0;
    for (KivCIH* at = mpHead; at != nullptr; at = at->GetDisplayListNext()) ++n;
    return n;
}

bool KivDisplayList::Contains(const KivCIH* item) const {
    if (item == nullptr || item->GetDisplayListParent() != mpOwner) return false;
    // Unlinking clears both links, so a linked item either has a previous
    // item that leads back to it or is the head.
    const KivCIH* previous = item->GetDisplayListPrevious();
    return previous != nullptr ? previous->GetDisplayListNext() == item : mpHead == item;
}

KivCIH* KivDisplayList::NextInWalk(const KivCIH* item, int32_t depth) const {
    if (Contains(item) && item->GetDepth() == depth) return item->GetDisplayListNext();
    KivCIH* at = mpHead;
    while (at != nullptr && at->GetDepth() <= depth) at = at->GetDisplayListNext();
    return at;
}

KivCIH* KivDisplayList::GetAt(int32_t index) const {
    KivCIH* at = mpHead;
    for (int32_t i = 0; at != nullptr && i < index; ++i) at = at->GetDisplayListNext();
    return index >= 0 ? at : nullptr;
}

void KivDisplayList::TraceReferences(KivReferenceVisitor& visitor) {
    for (KivCIH* at = mpHead; at != nullptr; at = at->GetDisplayListNext()) {
        KivValue* value = at;
        visitor.Visit(&value, "KivDisplayListState::DisplayListItem");
    }
}

void KivDisplayList::Relink() {
    KivRenderItem* first = RenderItemFrom(mpHead);
    if (KivRenderItem* owner = RenderItemOf(mpOwner)) {
        if (owner->NewestFirstChild() != first) {
            if (KivRenderItem* writable = mpOwner->GetCharacterInst()->GetRenderItemWritable()) writable->SetFirstChild(first);
        }
    }
    for (KivCIH* at = mpHead; at != nullptr; at = at->GetDisplayListNext()) {
        KivRenderItem* own = RenderItemOf(at);
        if (own == nullptr) continue;
        KivRenderItem* next = RenderItemFrom(at->GetDisplayListNext());
        if (own->NewestNextSibling() != next) {
            if (KivRenderItem* writable = at->GetCharacterInst()->GetRenderItemWritable()) writable->SetNextSibling(next);
        }
    }
}

// --- placement ---------------------------------------------------------------------

namespace {
// Clips nest no deeper than the runtime's bound, so every walk down a tree
// of them (drawing, frames, removal, the collector) ends.
bool TakesChildren(const KivCIH* parent) {
    int32_t depth = 0;
    for (const KivCIH* c = parent; c != nullptr && depth < kKivMaxNesting; c = c->GetDisplayListParent()) ++depth;
    return KivNestingAllows(depth);
}
}  // namespace

bool KivDisplayList::TakesNewItems() const {
    if (mClearing) return false;
    return mpOwner == nullptr || (mpOwner->HoldsChildren() && !mpOwner->IsLeaving());
}

KivCIH* KivDisplayList::PlaceCharacter(const KivPlacement& p, bool& isNew) {
    isNew = false;
    KIV_ASSERT_AS(p.parent != nullptr, "pParent");
    if (p.parent == nullptr) return nullptr;
    const VyStringC name(p.name != nullptr ? p.name : "");
    KivCIH* previous = nullptr;
    KivCIH* found = nullptr;
    Find(p.depth, p.name != nullptr ? &name : nullptr, previous, found);
    KivCIH* item = nullptr;
    bool revived = false;
    if (found != nullptr && p.replace) {
        // Its unload events may have placed something at the depth: that
        // stays, and this placement gives way (replacing it in turn could
        // go on without end).
        const bool sameDepth = found->GetDepth() == p.depth;
        RemoveItem(found);
        if (sameDepth && FindAtDepth(p.depth) != nullptr) return nullptr;
    } else if (found != nullptr && found->isUndefined()) {
        if (!name.IsEmpty() && name.Equal(found->GetInstanceName())) {
            item = found;
            revived = true;
        }
    } else if (found != nullptr) {
        item = found;  // a move
    }
    if (item == nullptr || revived) {
        // Damaged movie data can name a character nothing shows (a font, a
        // sound): an instance without its character part is never placed.
        if (!KivCharacterInst::HasKind(p.character) || !TakesNewItems() || !TakesChildren(p.parent) ||
            (p.character != nullptr && !p.character->TakesInstance())) {
            return nullptr;
        }
        // A movie that places clips inside themselves would nest without
        // end: past the frame's limit of new clips nothing more is placed.
        const int32_t type = p.character != nullptr ? p.character->GetType() : KivCharacterType_None;
        if ((type == KivCharacterType_Sprite || type == KivCharacterType_Button) &&
            !KivAnimationTarget::HasNewInstanceRoom()) {
            KIV_ASSERT_AS(false,
                          "GetTargetSim()->GetAnimationTarget()->GetNewInstSize() < "
                          "GetTargetSim()->GetAnimationTarget()->GetMaxNewMovieClips()");
            return nullptr;
        }
        isNew = true;
        if (revived) {
            item->setIsDefined(true);
            if (item->GetDepth() != p.depth) MoveToDepth(p.depth, item);
            item->SetCharacterInst(KivCharacterInst::Create(p.character), false);
        } else {
            item = CreateAtDepth(p.depth, p.character, p.parent);
            if (item == nullptr) return nullptr;
        }
        item->SetCreatedOnFrame(p.parent->IsSpriteInstBase() ? p.parent->GetCurrentFrame() : -1);
        if (!name.IsEmpty()) {
            item->SetInstanceName(name);
            if (KivNativeHash* members = p.parent->GetNativeHash()) {
                KivValue* there = members->Lookup(name);
                if (there == nullptr || !there->isCIH(true)) members->Set(name, item);
            }
        }
        if (item->IsSpriteInstBase() || item->IsButtonInst()) KivAnimationTarget::AddNewInstance(item);
        if (item->IsDynamicTextInst()) KivTextField::InitFromCharacter(item, p.parent);
    } else {
        if (item->GetDisplayListParent() != p.parent) item->SetDisplayListParent(p.parent);
        // A character without room for another instance leaves the item
        // as it was.
        if (p.character != nullptr && item->GetCharacter() != p.character && p.character->TakesInstance()) {
            item->SetCharacterInst(KivCharacterInst::Create(p.character), true);
        }
    }
    if (isNew && p.character != nullptr && item->GetCharacter() != p.character && item->GetCharacterInst() != nullptr) {
        item->GetCharacterInst()->SetCharacter(p.character);
    }
    if (item->GetCharacterInst() != nullptr) item->GetCharacterInst()->SetClipDepth(p.clipDepth);
    return item;
}

KivCIH* KivDisplayList::PlaceObject(const KivPlacement& p) {
    // The scripts a placement runs may remove this list's owner: it stays
    // until the placement is done. A placed item holds it too, so releasing
    // it frees the list only when the item is gone.
    if (!KivIsDepth(p.depth)) {
        KivDebugPrintf(4, "No clip can be placed at depth %d\n", p.depth);
        return nullptr;
    }
    // Placing a clip runs its first frame and its constructor, which may
    // place clips in turn: a movie that does so without end is stopped at
    // the runtime's bound.
    const KivNestingScope level;
    if (!level.Entered()) return nullptr;
    if (p.character != nullptr) p.character->KeepFile();
    KivCIH* owner = mpOwner;
    KivAddRef(owner);
    KivCIH* item = PlaceObjectHeld(p);
    KivRelease(owner);
    return item;
}

KivCIH* KivDisplayList::PlaceObjectHeld(const KivPlacement& p) {
    KIV_ASSERT_AS(p.character != nullptr || p.item != nullptr, "pCharacter || pItem");
    bool isNew = false;
    KivCIH* item = p.item;
    if (item == nullptr) item = PlaceCharacter(p, isNew);
    if (item == nullptr || item->GetCharacterInst() == nullptr) return item;
    if (p.parent != nullptr) p.parent->SetGeneralizedProcessDirtyState(true);
    if (p.cxform != nullptr) item->GetColorMatrixWritable() = *p.cxform;
    if (p.matrix != nullptr) item->GetPositionMatrixWritable() = *p.matrix;
    if (p.clipActions != 0) {
        KIV_ASSERT_AS(item->IsSpriteInstBase(), "pItem->IsSpriteInstBase()");
        if (item->IsSpriteInstBase()) item->SetClipActions(p.clipActionMovie, p.clipActions);
    }
    if (KivCharacterMorphInst* morph = item->GetMorphInst()) morph->SetRatio(p.ratio);
    if (!isNew) return item;
    // Its initialize and construct events and its class's constructor run
    // at once and may remove it, its parent or this list's owner.
    item->AddRef();
    RegisterInstance(item, true);
    if (Contains(item) && item->IsSpriteInstBase() && p.initObject != nullptr && p.initObject->getIsDefined()) {
        if (KivNativeHash* from = p.initObject->GetNativeHashVirtual()) {
            for (KivHashItem* entry = from->GetFirst(); entry != nullptr; entry = from->GetNext(entry)) {
                const VyStringC& key = entry->mKey;
                if (key.EqualNoCase("__proto__") || key.EqualNoCase("prototype")) continue;
                if (KivNativeHash* to = item->GetCharacterInst()->GetOrCreateNativeHash(8)) {
                    to->Set(key, KivNativeHash::GetAt(entry));
                }
            }
        }
    }
    // A registered class applies to every new sprite, placed by a frame or
    // by a script.
    if (Contains(item) && item->IsSpriteInstBase()) item->RunConstructor();
    // The list's reference keeps a placed item; a removed one may go now.
    const bool placed = Contains(item) && item->getIsDefined();
    item->Release();
    return placed ? item : nullptr;
}

void KivDisplayList::PlaceControl(const KivMovieImage& movie, uint32_t control, KivCIH* parent) {
    const KivMovieBytes& bytes = movie.Bytes();
    const uint32_t flags = bytes.U32(control + KivLayout::kPlaceFlags);
    const int32_t depth = bytes.I32(control + KivLayout::kPlaceDepth);
    const int32_t characterId = bytes.I32(control + KivLayout::kPlaceCharacter);
    const KivMatrix matrix = KivReadMatrix(bytes, control + KivLayout::kPlaceMatrix);
    const uint32_t colours[2] = {bytes.U32(control + KivLayout::kPlaceColourMul),
                                 bytes.U32(control + KivLayout::kPlaceColourAdd)};
    const KivCXForm cxform(colours);
    KivPlacement p;
    p.depth = depth;
    p.parent = parent;
    p.clipDepth = bytes.I32(control + KivLayout::kPlaceClipDepth);
    p.cxform = (flags & 0x08) != 0 ? &cxform : nullptr;
    p.matrix = (flags & 0x04) != 0 ? &matrix : nullptr;
    p.clipActionMovie = &movie;
    p.clipActions = (flags & 0x80) != 0 ? bytes.U32(control + KivLayout::kPlaceClipActions) : 0;
    p.ratio = bytes.F32(control + KivLayout::kPlaceRatio);
    auto placeCharacter = [&]() {
        KIV_ASSERT_AS(characterId >= 0 && characterId < movie.GetCharacterCount(),
                      "pPlaceObject2->nCharacterID >= 0 && pPlaceObject2->nCharacterID < "
                      "pParent->GetCharacterInst()->GetCharacterConst()->pParentAnim->animation.nCharacters");
        p.character = movie.GetCharacter(characterId);
        KIV_ASSERT_AS(p.character != nullptr, "pCharacter");
        if (p.character == nullptr) return;
        p.name = (flags & 0x20) != 0 ? bytes.Text(bytes.U32(control + KivLayout::kPlaceName)) : nullptr;
        PlaceObject(p);
    };
    if ((flags & 0x02) != 0) {
        placeCharacter();
    } else if ((flags & 0x01) != 0) {
        KivCIH* item = FindAtDepth(depth);
        if (item == nullptr) {
            placeCharacter();
        } else if (!item->GetASChanged()) {
            p.item = item;
            PlaceObject(p);
        }
    }
}

// --- removal ---------------------------------------------------------------------

void KivDisplayList::RemoveItem(KivCIH* item) {
    // An unload event may remove again what is being removed.
    if (!Contains(item)) return;
    // From here on it is leaving, also while its unload events run.
    item->SetLeaving();
    KivNativeHash* members = nullptr;
    if (item->getIsDefined() && mpOwner != nullptr && !item->GetInstanceName().IsEmpty()) {
        members = mpOwner->GetNativeHash();
        if (members != nullptr && members->Lookup(item->GetInstanceName()) == item)
            members->Remove(item->GetInstanceName());
        else
            members = nullptr;
    }
    Unlink(item);
    // A clip of the same name placed while this one still bore it (a frame
    // that moves a named clip to another depth places the new one first)
    // takes the name over: else the script could not reach it at all.
    if (members != nullptr) {
        if (KivCIH* heir = FindByName(item->GetInstanceName())) members->Set(item->GetInstanceName(), heir);
    }
    item->AddRef();  // handed on below when others still hold it
    item->RemoveFromDisplayList(false);
    // Scripts may still hold it: it lets go of what it holds at the target's
    // next flush (a zombie stays whole for the references to its movie).
    if (item->getRefCount() > 1 && item->GetCIHState() != KivCIHState_Zombie) {
        KivAnimationTarget::AddToDelayedRelease(item);
    }
    item->Release();
}

void KivDisplayList::RemoveAtDepth(int32_t depth) { RemoveItem(FindAtDepth(depth)); }

void KivDisplayList::Clear(bool unload) {
    // The removed items' unload events may place more; this list takes
    // none meanwhile, so the clear ends.
    const bool wasClearing = mClearing;
    mClearing = true;
    while (KivCIH* item = mpHead) {
        if (unload) {
            RemoveItem(item);
        } else {
            item->SetLeaving();
            Unlink(item);
            if (item->getRefCount() > 1 && item->GetCIHState() == KivCIHState_Active) item->setIsDefined(false);
            item->Release();
        }
        if (gKivActionInterpreter.stackSize() == 0) KivDelayedRelease::Flush();
    }
    mClearing = wasClearing;
}

// --- frames ------------------------------------------------------------------------

bool KivDisplayList::ProcessFrames(uint32_t levelMask, bool useMask) {
    bool dirty = false;
    KivCIH* item = mpHead;
    if (item != nullptr) item->AddRef();
    while (item != nullptr) {
        const int32_t depth = item->GetDepth();
        const bool eligible = item->GetCharacterInst() != nullptr &&
                              (item->IsSpriteInstBase() || item->IsButtonInst() || item->IsCustomControlInst());
        const bool selected = useMask ? (levelMask & (1u << (item->GetDepth() & 31))) != 0
                                      : item->GetCIHState() != KivCIHState_Reloading;
        if (eligible && selected && item->getIsDefined() && item->ProcessFrame()) dirty = true;
        KivCIH* next = NextInWalk(item, depth);
        if (next != nullptr) next->AddRef();
        item->Release();
        item = next;
    }
    return dirty;
}

void KivDisplayList::RegisterInstance(KivCIH* item, bool isNew) {
    KivAnimationTarget* target = KivClipContext::Target();
    if (item->IsButtonInst()) {
        if (target != nullptr && isNew) item->JoinSet(target->GetButtonSet());
        return;
    }
    if (item->IsSpriteInstBase()) {
        const KivMovieImage* movie = item->GetClipActionMovie();
        const int32_t count = movie != nullptr ? KivClipActionCount(*movie, item->GetClipActions()) : 0;
        bool input = false;
        KivCharacterSpriteInstBase* sprite = item->GetSpriteInstBase();
        for (int32_t i = 0; i < count; ++i) {
            const KivClipActionRecord r = KivClipActionAt(*movie, item->GetClipActions(), i);
            sprite->SetClipAction(r.events);
            if ((r.events & KivClipEvent::kRegistered) != 0 && item->GetNativeHash() != nullptr) {
                item->SetEventHandler(r.events & KivClipEvent::kRegistered);
            }
            if ((r.events & KivClipEvent::kInputRelated) != 0) input = true;
        }
        if (input && target != nullptr) item->JoinSet(target->GetInputSet());
        if (isNew && sprite->HasClipAction(KivClipEvent::kInitialize | KivClipEvent::kConstruct)) {
            // Each may remove the clip, and with it its sprite instance.
            item->ExecuteClipEvent(KivClipEvent::kInitialize, 0, false);
            if (item->GetSpriteInstBase() == sprite) item->ExecuteClipEvent(KivClipEvent::kConstruct, 0, false);
            if (item->GetSpriteInstBase() == sprite) {
                sprite->RemoveClipAction(KivClipEvent::kInitialize | KivClipEvent::kConstruct);
            }
        }
        return;
    }
    if (item->IsDynamicTextInst() && target != nullptr && KivClipContext::TextInput()) {
        item->JoinSet(target->GetTextFieldSet());
        item->JoinSet(target->GetInputSet());
    }
}

void KivDisplayList::CalculateBounds(const KivMatrix& matrix, KivRect& bounds) const {
    for (KivCIH* at = mpHead; at != nullptr; at = at->GetDisplayListNext()) {
        if (!at->getIsDefined() || at->GetCharacterInst() == nullptr || at->IsLevelInst() || at->IsMask()) continue;
        KivClipVisitors::CalculateBounds(at, matrix, bounds);
    }
}
