// The per-tick walk over handles and handle geometry.
#include "kiv/movie/clip/kiv_clip_visitors.h"

#include "kiv/movie/clip/kiv_cih.h"
#include "kiv/movie/clip/kiv_text_field.h"
#include "kiv/movie/data/kiv_character.h"
#include "kiv/movie/render/kiv_matrix_ops.h"
#include "kiv/movie/render/kiv_render_item.h"
#include "kiv/movie/render/kiv_render_ticks.h"
#include "kiv/movie/target/kiv_animation_target.h"
#include "kiv/script/colour/kiv_packed_colour.h"
#include "kiv/script/core/kiv_assert.h"
#include "kiv/script/core/kiv_debug_print.h"
#include "kiv/script/core/kiv_user_functions.h"
#include "kiv/script/interp/kiv_variables.h"
#include "kiv/script/value/kiv_native_hash.h"
#include "kiv/script/value/kiv_value.h"

namespace {

// Largest float, used to seed rectangles inside out (minimum at +kFar, maximum at -kFar), so that
// a rectangle nothing was added to can be recognised afterwards.
constexpr float kFar = 3.4028235e38f;
// Lowest alpha byte VisitMask leaves on a mask: 51 of 255, or 20 percent.
constexpr uint32_t kLeastMaskAlpha = 51;

// The matrix of every ancestor of `clip`, root first, applied after `start`.
KivMatrix AncestorMatrix(const KivCIH* clip, KivMatrix start) {
    // Begins at the parent, so the clip's own matrix is left out; CalculateBounds applies that
    // itself. Ancestors without a render item add nothing.
    for (const KivCIH* at = clip->GetDisplayListParent(); at != nullptr; at = at->GetDisplayListParent()) {
        if (at->GetCharacterInst() == nullptr || !at->GetCharacterInst()->HasRenderItem()) continue;
        KivMatrix next;
        KivMatrixConcat(at->GetPositionMatrixConst(), start, next);
        start = next;
    }
    return start;
}

bool VisitText(KivCIH* clip) {
    if (!clip->IsDynamicTextInst()) return false;
    // A hidden field is not refreshed, but the function still returns true, so its ancestors stay
    // marked for processing.
    if (clip->IsVisibleInTree()) KivTextField::Refresh(clip);
    return true;
}

// Stored on the instance after the first look at its members; kUnknown means that look has not
// happened yet.
enum CustomControlKind : int32_t { kUnknown = 0, kByTypeName = 1, kNotAControl = 2, kHostObject = 3 };

KivValue* Member(KivCharacterInst* inst, const char* name) {
    KivNativeHash* hash = inst->GetNativeHash();
    return hash != nullptr ? hash->Lookup(VyStringC(name)) : nullptr;
}

// Every member whose name starts with an underscore (but the prototype
// link and the type), as name=value pairs joined by '&'.
// A text past the string's maximum is refused whole: the empty text.
VyStringC PropertiesText(KivCharacterInst* inst) {
    KivNativeHash* hash = inst->GetNativeHash();
    if (hash == nullptr) return VyStringC();
    VyTextBuilder text;
    // Stops as soon as the builder refuses, since no further pair could change the result.
    for (KivHashItem* item = hash->GetFirst(); item != nullptr && !text.Refused(); item = hash->GetNext(item)) {
        const VyStringC& name = item->mKey;
        KivValue* value = item->mValue;
        // Of the members _a = 1, b = 2 and _c = x, the text becomes _a=1&_c=x. Native functions
        // and null values are left out too.
        if (name.GetLength() == 0 || name.c_str()[0] != '_' || value == nullptr || value->isNativeFunction()) continue;
        if (name == VyStringC("__proto__") || name == VyStringC("_type")) continue;
        VyStringC shown;
        value->toString(shown);
        // The separator goes in front of each pair but the first, so none trails at the end.
        if (!text.Text().IsEmpty()) text.Add("&");
        text.Add(name).Add("=").Add(shown);
    }
    return text.Text();
}

// A sprite naming a host control in its members: "_type" is drawn by type
// name, "_CustomControlType" by a control object the host makes.
bool VisitCustomControl(KivCIH* clip) {
    // Works in stages: classify the sprite once, replace its render item by a control item once,
    // then refresh that item on each visit. True means the clip is a control, even when a stage
    // gives up early, and the next visit tries that stage again.
    KivCharacterInst* inst = clip->GetCharacterInst();
    if (!inst->IsSpriteInst()) return false;
    // Decided on the first visit only; a type member added later does not turn the sprite into a
    // control. With both members present, "_type" wins.
    if (inst->GetCustomControlKind() == kUnknown) {
        int32_t kind = kNotAControl;
        if (Member(inst, "_type") != nullptr) {
            kind = kByTypeName;
        } else if (Member(inst, "_CustomControlType") != nullptr) {
            kind = kHostObject;
        } else {
            // An ordinary sprite drops its own process flag here, so later walks reach it only if
            // something below it or a new change asks for it.
            clip->SetGeneralizedProcessDirtyState(false);
        }
        inst->SetCustomControlKind(kind);
    }
    const int32_t kind = inst->GetCustomControlKind();
    if (kind == kNotAControl) return false;
    // Raised on each visit, so that a walk with `skip` comes back to the control on the next tick.
    clip->SetGeneralizedProcessDirtyState(true);
    const int32_t tick = KivGetUpdateTick();
    if (!inst->IsCustomControlInst()) {
        KivRenderItem* original = const_cast<KivRenderItem*>(inst->GetRenderItem());
        KIV_ASSERT_AS(original != nullptr, "pOriginal");
        if (original == nullptr) return true;
        // The control is built from the newest revision, so changes already made to the sprite
        // carry over. The cast below relies on the type check that follows.
        original = original->Newest();
        KIV_ASSERT_AS(original->GetType() == KivRenderItem::Type_Sprite, "pOriginal->IsSprite()");
        if (original->GetType() != KivRenderItem::Type_Sprite) return true;
        KivRenderItem* control =
            KivRenderItem::CreateCustomControlRevision(static_cast<KivRenderItemSprite*>(original), tick, true);
        if (control == nullptr) return true;
        inst->SetRenderItem(control);
        inst->BecomeCustomControl();
    }
    // The control's first child has to be a shape: its character's handle is the host data passed
    // to the callbacks. Without it the item keeps its previous strings and control object.
    KivCIH* rectangle = clip->HasDisplayList() ? clip->GetDisplayList()->GetFirstItem() : nullptr;
    KIV_ASSERT_AS(rectangle != nullptr && rectangle->IsShapeInst(), "pRectObject->IsShapeInst()");
    if (rectangle == nullptr || !rectangle->IsShapeInst()) return true;
    KivCharacter* shape = rectangle->GetCharacter();
    void* hostData = shape != nullptr ? shape->GetHandle() : nullptr;
    VyStringC target;
    KivPaths::GetTargetPath(clip, false, target);
    if (target.IsEmpty()) target = "/";

    auto* current = static_cast<KivRenderItemCustomControl*>(const_cast<KivRenderItem*>(inst->GetRenderItem())->Newest());
    if (kind == kByTypeName) {
        auto* item = static_cast<KivRenderItemCustomControl*>(inst->GetRenderItemWritable());
        if (item == nullptr) return true;
        // The host may decline the property text, which saves building it; without that callback
        // it is always built.
        if (gKivFuncs.pfnCustomControlWantsProperties == nullptr || gKivFuncs.pfnCustomControlWantsProperties(hostData)) {
            item->SetCustomPropertiesStr(PropertiesText(inst));
        }
        VyStringC type;
        if (KivValue* value = Member(inst, "_type")) value->toString(type);
        item->SetTargetStr(target);
        item->SetTypeStr(type);
    } else if (KivRenderItemCustomControl::UsesControlObjects()) {
        KIV_ASSERT_AS(gKivFuncs.pfnCreateCustomControlZid != nullptr, "gKivFuncs.pfnCreateCustomControlZid != NULL");
        if (gKivFuncs.pfnCreateCustomControlZid == nullptr) return true;
        // The host may reuse the control it made before; with none it makes
        // a new one.
        void* previous = current->GetZId();
        void* made = gKivFuncs.pfnCreateCustomControlZid(hostData, target.c_str(), clip, previous,
                                                        previous == nullptr ? 1u : 0u);
        // A writable item is requested only when the control object really changed. A null result
        // keeps the previous one.
        if (made != nullptr && made != previous) {
            if (auto* item = static_cast<KivRenderItemCustomControl*>(inst->GetRenderItemWritable())) item->SetZId(made);
        }
    }
    return true;
}

// Lifts a faint mask to the least alpha, for example 0 to 51, and leaves 200 alone. The item then
// receives the matrix of the mask's ancestors, without the mask's own.
bool VisitMask(KivCIH* clip) {
    if (!clip->IsMask()) return false;
    KivCXForm& cx = clip->GetColorMatrixWritable();
    if ((cx.mMultiply.GetValue() >> 24) < kLeastMaskAlpha) {
        cx.mMultiply.SetValue((cx.mMultiply.GetValue() & 0x00FFFFFFu) | (kLeastMaskAlpha << 24));
    }
    const KivMatrix parentWorld = AncestorMatrix(clip, KivMatrix{});
    if (KivRenderItem* item = clip->GetCharacterInst()->GetRenderItemWritable()) item->SetIsMask(true, &parentWorld);
    return true;
}

// Adds the button with its world matrix to the list that Walk empties first, so buttons appear in
// walk order: a parent before its children.
bool VisitButton(KivCIH* clip) {
    if (!clip->IsButtonInst()) return false;
    const KivMatrix w = clip->GetWorldMatrix();
    const float matrix[6] = {w.a, w.b, w.c, w.d, w.tx, w.ty};
    KivAnimationTarget::AddButtonInstance(clip, matrix);
    return true;
}

}  // namespace

namespace KivClipVisitors {

// Runs the visitors on the clip, then on its children, and returns whether any of them asked for
// further processing. With `skip`, branches that are unmarked, hidden, undefined or reloading are
// cut off whole; without it each reachable clip is visited.
bool GeneralizedProcess(KivCIH* clip, bool skip) {
    // The outermost call is the walk: each field takes its variable once.
    const KivTextField::WalkScope walk;
    KivCharacterInst* inst = clip->GetCharacterInst();
    if (inst == nullptr) return false;
    if (skip) {
        const bool wanted = clip->GetGeneralizedProcessDirtyState() || clip->GetChildGeneralizedProcessDirtyState();
        // A mask is processed even when it is invisible; a clip without a render item counts as
        // shown, so its children are reached.
        const bool shown = !inst->HasRenderItem() || inst->GetIsVisible() || clip->IsMask();
        if (clip->isUndefined() || clip->GetCIHState() == KivCIHState_Reloading || !wanted || !shown) return false;
    }
    bool result = false;
    if (inst->HasRenderItem()) {
        // The combined assignment does not short-circuit: each visitor runs even after an earlier
        // one returned true, so a text field used as a mask gets both treatments.
        result |= VisitText(clip);
        result |= VisitCustomControl(clip);
        result |= VisitMask(clip);
        result |= VisitButton(clip);
    }
    if (clip->HasDisplayList() &&
        (clip->IsSpriteInstBase() || clip->IsCustomControlInst() || clip->IsButtonInst() || clip->IsLevelInst())) {
        KivCIH* child = clip->GetDisplayList()->GetFirstItem();
        while (child != nullptr) {
            // Taken before the visit, so the loop does not depend on the child once it has been
            // processed.
            KivCIH* next = child->GetDisplayListNext();
            result |= GeneralizedProcess(child, skip);
            child = next;
        }
    }
    // Written on false as well, which lets the next walk with `skip` pass over a quiet branch. The
    // result includes the clip's own visitors, not just its children.
    clip->SetChildGeneralizedProcessDirtyState(result);
    return result;
}

// The button list is emptied even for a null root. After a walk with `skip`, buttons in branches
// that were cut off are not in it.
bool Walk(KivCIH* root, bool skip) {
    KivAnimationTarget::ClearButtonInstances();
    return root != nullptr && GeneralizedProcess(root, skip);
}

// Adds the clip's area to `bounds` and recurses through the display lists, handing each child the
// matrix built so far. Callers seed the rectangle; levels, morphs and clips without a render item
// leave it as it was.
void CalculateBounds(KivCIH* clip, const KivMatrix& parent, KivRect& bounds) {
    KivCharacterInst* inst = clip->GetCharacterInst();
    if (inst == nullptr || clip->IsLevelInst() || !inst->HasRenderItem()) return;
    KivMatrix m;
    KivMatrixConcat(parent, clip->GetPositionMatrixConst(), m);
    // Custom controls are sprites too: their children are their area.
    if (clip->IsSpriteInstBase() || clip->IsSpriteInst() || clip->IsButtonInst()) {
        if (clip->HasDisplayList()) clip->GetDisplayList()->CalculateBounds(m, bounds);
        return;
    }
    if (clip->IsMorphInst()) {
        KivDebugPrintf(4,
                       " [KIV] Attempting to get the bounding box or shape morphed object\n [KIV] bounding box "
                       "calculation on morphs is not supported...\n");
        return;
    }
    if (clip->IsDynamicTextInst()) {
        // A text field is measured by its own bounds, not by its character's.
        KivMatrixTransformBounds(KivTextField::Bounds(clip), m, bounds);
        return;
    }
    const KivCharacter* c = clip->GetCharacter();
    if (c != nullptr && (c->GetType() == KivCharacterType_Shape || c->GetType() == KivCharacterType_StaticText)) {
        c->GetBounds(m, bounds);
    }
}

// In the parent's space, since the start matrix is the identity. A rectangle still holding all
// four seeds means nothing was found and becomes zeros.
KivRect GetBounds(KivCIH* clip) {
    KivRect bounds = {kFar, kFar, -kFar, -kFar};
    CalculateBounds(clip, KivMatrix{}, bounds);
    if (bounds.xMin == kFar && bounds.yMin == kFar && bounds.xMax == -kFar && bounds.yMax == -kFar) bounds = {0, 0, 0, 0};
    return bounds;
}

KivRect GetBoundsOrPosition(KivCIH* clip) {
    KivRect bounds = {kFar, kFar, -kFar, -kFar};
    CalculateBounds(clip, KivMatrix{}, bounds);
    // Minimum above maximum means nothing was added. The rectangle then collapses to the clip's
    // position, which gives Width and Height a 0 instead of the huge seeds.
    if (bounds.xMin > bounds.xMax) {
        const KivMatrix& m = clip->GetPositionMatrixConst();
        bounds = {m.tx, m.ty, m.tx, m.ty};
    }
    return bounds;
}

// Unlike the two functions above, this one leaves the inside-out seeds in place for a clip without
// content, so the caller can tell by xMin being above xMax.
KivRect GetWorldBounds(KivCIH* clip) {
    KivRect bounds = {kFar, kFar, -kFar, -kFar};
    CalculateBounds(clip, AncestorMatrix(clip, KivMatrix{}), bounds);
    return bounds;
}

void GetWorldTranslation(KivCIH* clip, float& x, float& y) {
    const KivMatrix w = clip->GetWorldMatrix();
    x = w.tx;
    y = w.ty;
}

// Counts the parents: a root is level 0, its child level 1.
int32_t GetTreeLevel(const KivCIH* clip) {
    int32_t n = 0;
    for (const KivCIH* at = clip->GetDisplayListParent(); at != nullptr; at = at->GetDisplayListParent()) ++n;
    return n;
}

// Gives the depth of the ancestor, or of the clip itself, that sits at `level`. For a clip at
// level 3 and `level` 1 it climbs two parents. A negative level, or one below the clip, gives -1.
int32_t GetAncestorDepth(const KivCIH* clip, int32_t level) {
    KIV_ASSERT_AS(level >= 0, "nLvl >= 0");
    const int32_t up = GetTreeLevel(clip) - level;
    if (level < 0 || up < 0) return -1;
    const KivCIH* at = clip;
    // Cannot run past the root, because `up` is at most the number of parents just counted.
    for (int32_t i = 0; i < up; ++i) at = at->GetDisplayListParent();
    return at->GetDepth();
}

}  // namespace KivClipVisitors
