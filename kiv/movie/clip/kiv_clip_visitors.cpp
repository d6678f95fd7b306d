// The per-tick walk over handles and handle geometry.
#include "kiv/movie/clip/kiv_clip_visitors.h"

#include "kiv/movie/clip/kiv_cih.h"
#include "kiv/movie/clip/kiv_text_field.h"
#include "kiv/movie/data/kiv_character.h"
#include "kiv/movie/render/kiv_matrix_ops.h"
#include "kiv/movie/render/kiv_render_item.h"
#include "kiv/movie/target/kiv_animation_target.h"
#include "kiv/script/colour/kiv_packed_colour.h"
#include "kiv/script/core/kiv_assert.h"
#include "kiv/script/core/kiv_debug_print.h"

namespace {

constexpr float kFar = 3.4028235e38f;
constexpr uint32_t kLeastMaskAlpha = 51;

void CalculateBounds(KivCIH* clip, const KivMatrix& parent, KivRect& bounds) {
    KivCharacterInst* inst = clip->GetCharacterInst();
    if (inst == nullptr || clip->IsLevelInst() || !inst->HasRenderItem()) return;
    KivMatrix m;
    KivMatrixConcat(parent, clip->GetPositionMatrixConst(), m);
    if (clip->IsSpriteInstBase() || clip->IsButtonInst()) {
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
        KivMatrixTransformBounds(KivTextField::Bounds(clip), m, bounds);
        return;
    }
    if (KivCharacter* c = clip->GetCharacter()) c->GetBounds(m, bounds);
}

// The matrix of every ancestor of `clip`, root first, applied after `start`.
KivMatrix AncestorMatrix(const KivCIH* clip, KivMatrix start) {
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
    if (clip->IsVisibleInTree()) KivTextField::Refresh(clip);
    return true;
}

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

bool VisitButton(KivCIH* clip) {
    if (!clip->IsButtonInst()) return false;
    const KivMatrix w = clip->GetWorldMatrix();
    const float matrix[6] = {w.a, w.b, w.c, w.d, w.tx, w.ty};
    KivAnimationTarget::AddButtonInstance(clip, matrix);
    return true;
}

}  // namespace

namespace KivClipVisitors {

bool GeneralizedProcess(KivCIH* clip, bool skip) {
    KivCharacterInst* inst = clip->GetCharacterInst();
    if (inst == nullptr) return false;
    if (skip) {
        const bool wanted = clip->GetGeneralizedProcessDirtyState() || clip->GetChildGeneralizedProcessDirtyState();
        const bool shown = !inst->HasRenderItem() || inst->GetIsVisible() || clip->IsMask();
        if (clip->isUndefined() || clip->GetCIHState() == KivCIHState_Reloading || !wanted || !shown) return false;
    }
    bool result = false;
    if (inst->HasRenderItem()) {
        result |= VisitText(clip);
        result |= VisitMask(clip);
        result |= VisitButton(clip);
    }
    if (clip->HasDisplayList() && (clip->IsSpriteInstBase() || clip->IsButtonInst() || clip->IsLevelInst())) {
        KivCIH* child = clip->GetDisplayList()->GetFirstItem();
        while (child != nullptr) {
            KivCIH* next = child->GetDisplayListNext();
            result |= GeneralizedProcess(child, skip);
            child = next;
        }
    }
    clip->SetChildGeneralizedProcessDirtyState(result);
    return result;
}

bool Walk(KivCIH* root, bool skip) {
    KivAnimationTarget::ClearButtonInstances();
    return root != nullptr && GeneralizedProcess(root, skip);
}

KivRect GetBounds(KivCIH* clip) {
    KivRect bounds = {kFar, kFar, -kFar, -kFar};
    CalculateBounds(clip, KivMatrix{}, bounds);
    if (bounds.xMin == kFar && bounds.yMin == kFar && bounds.xMax == -kFar && bounds.yMax == -kFar) bounds = {0, 0, 0, 0};
    return bounds;
}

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

int32_t GetTreeLevel(const KivCIH* clip) {
    int32_t n = 0;
    for (const KivCIH* at = clip->GetDisplayListParent(); at != nullptr; at = at->GetDisplayListParent()) ++n;
    return n;
}

int32_t GetAncestorDepth(const KivCIH* clip, int32_t level) {
    KIV_ASSERT_AS(level >= 0, "nLvl >= 0");
    const int32_t up = GetTreeLevel(clip) - level;
    if (level < 0 || up < 0) return -1;
    const KivCIH* at = clip;
    for (int32_t i = 0; i < up; ++i) at = at->GetDisplayListParent();
    return at->GetDepth();
}

}  // namespace KivClipVisitors
