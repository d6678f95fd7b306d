// Clip members: the property reads and writes (units and clamps), the
// event-handler assignments and the dispatch to methods and globals.
#include <algorithm>
#include <cmath>

#include "kiv/movie/clip/kiv_cih.h"
#include "kiv/movie/clip/kiv_clip_context.h"
#include "kiv/movie/clip/kiv_clip_members.h"
#include "kiv/movie/clip/kiv_clip_methods.h"
#include "kiv/movie/clip/kiv_clip_operations.h"
#include "kiv/movie/clip/kiv_clip_visitors.h"
#include "kiv/movie/clip/kiv_text_field.h"
#include "kiv/movie/data/kiv_character.h"
#include "kiv/movie/render/kiv_matrix_ops.h"
#include "kiv/movie/render/kiv_render_item.h"
#include "kiv/movie/target/kiv_animation_target.h"
#include "kiv/script/colour/kiv_packed_colour.h"
#include "kiv/script/core/kiv_assert.h"
#include "kiv/script/interp/kiv_variables.h"
#include "kiv/script/natives/names/kiv_member_names.h"
#include "kiv/script/value/kiv_native_hash.h"
#include "kiv/script/value/kiv_number.h"
#include "kiv/script/value/kiv_simple_value.h"
#include "kiv/script/value/kiv_string_value.h"
#include "kiv/script/value/kiv_value_statics.h"

namespace {

// Serves as the limit below which b and c count as no shear, and as the smallest scale or factor
// written. A true zero would leave an axis without length, and the sheared branch of SetScale
// cannot scale such an axis again.
constexpr float kShearEpsilon = 0.0001f;
constexpr float kRadiansPerDegree = 0.01745329f;
constexpr float kDegreesPerRadian = 57.29578f;
// A percentage, compared in SetExtent with a scale already multiplied by 100. It bounds both axes
// there, so an unsheared matrix gets no entry below about 0.0113 from that path.
constexpr float kSmallestWidthScale = 1.1322573f;

KivValue* Float(float f) { return KivFloat::Create(f); }

bool Unsheared(const KivMatrix& m) { return std::fabs(m.b) < kShearEpsilon && std::fabs(m.c) < kShearEpsilon; }

// Reports a NaN through the assertion only; the matrix is not repaired.
void CheckMatrix(const KivMatrix& m) {
    KIV_ASSERT_AS(!std::isnan(m.a) && !std::isnan(m.b) && !std::isnan(m.c) && !std::isnan(m.d) && !std::isnan(m.tx) &&
                      !std::isnan(m.ty),
                  "KivCIH: NAN result");
}

// Measured in the parent's space, so the clip's own scale and rotation count. A clip without
// content gets a rectangle collapsed to its position, hence 0.
float Width(KivCIH* clip) {
    const KivRect b = KivClipVisitors::GetBoundsOrPosition(clip);
    return std::max(0.0f, b.xMax - b.xMin);
}
float Height(KivCIH* clip) {
    const KivRect b = KivClipVisitors::GetBoundsOrPosition(clip);
    return std::max(0.0f, b.yMax - b.yMin);
}

// Scale of an axis: x uses (a, b), y uses (c, d).
float GetScale(const KivMatrix& m, bool x) {
    // Without shear the entry itself is the scale and keeps its sign: a = -1 reads as -100. With
    // shear the axis length is used, which is never negative: a = 0.6 and b = 0.8 read as 100.
    if (Unsheared(m)) return (x ? m.a : m.d) * 100.0f;
    return (x ? std::hypot(m.a, m.b) : std::hypot(m.c, m.d)) * 100.0f;
}

// Takes percent, so 50 becomes 0.5, and replaces zero by the smallest scale. Without shear the
// diagonal entry is simply overwritten.
void SetScale(KivCIH* clip, float percent, bool x) {
    float s = percent / 100.0f;
    if (s == 0.0f) s = kShearEpsilon;
    KivMatrix& m = clip->GetPositionMatrixWritable();
    if (Unsheared(m)) {
        (x ? m.a : m.d) = s;
    } else {
        float& p = x ? m.a : m.c;
        float& q = x ? m.b : m.d;
        const float length = std::hypot(p, q);
        if (length != 0.0f) {
            // Brings the axis to length 1 and then to `s`, which keeps its direction: (0, 2) set
            // to 50 percent becomes (0, 0.5). An axis of zero length has no direction and is left
            // as it is.
            p = p / length * s;
            q = q / length * s;
        }
    }
    CheckMatrix(m);
}

float GetRotation(KivCIH* clip) {
    // The angle last stored by SetRotation wins over the matrix, which cannot always give it back:
    // at 180 degrees b and c are almost zero, so the unsheared test below would answer 0.
    if (const float* stored = clip->GetRotationCell()) return *stored;
    const KivMatrix& m = clip->GetPositionMatrixConst();
    if (Unsheared(m)) return 0.0f;
    const float length = std::hypot(m.a, m.b);
    if (length == 0.0f) return 0.0f;
    // acos yields 0 to 180, so the sign comes from b: a = 0, b = -1 gives -90. The clamp stops a
    // quotient rounded just past 1 from turning into NaN.
    const float degrees = std::acos(std::clamp(m.a / length, -1.0f, 1.0f)) * kDegreesPerRadian;
    return m.b < 0 ? -degrees : degrees;
}

// Angles past 180 wrap to the negative side: 270 is stored as -90, and 450 becomes 90. The wrapped
// value goes into the rotation cell, so GetRotation returns it without a trip through the matrix.
void SetRotation(KivCIH* clip, float v) {
    if (v < -180.0f || v > 180.0f) v = std::fmod(v, 360.0f);
    if (v > 180.0f) v -= 360.0f;
    clip->StoreRotation(v);
    KivMatrix& m = clip->GetPositionMatrixWritable();
    // Both axis lengths must be taken before the entries are overwritten. The matrix is rebuilt
    // from these lengths and the angle, so scale survives while a skew between the axes does not:
    // they come out perpendicular.
    const float x = std::hypot(m.a, m.b);
    const float y = std::hypot(m.c, m.d);
    const float r = v * kRadiansPerDegree;
    m.a = x * std::cos(r);
    m.b = x * std::sin(r);
    m.c = -std::sin(r) * y;
    m.d = y * std::cos(r);
    CheckMatrix(m);
}

// Turns a wanted width or height into a scale by comparing it with the current extent. Negative
// values are ignored and zero becomes a tiny extent. A clip 50 wide with a = 2, set to 100, gets 2
// * (100 / 50) * 100 = 400 percent, so a becomes 4.
void SetExtent(KivCIH* clip, float value, bool x) {
    if (value < 0.0f) return;
    if (value == 0.0f) value = kShearEpsilon;
    const float current = x ? Width(clip) : Height(clip);
    // A clip with no extent gives no ratio to scale by, and the division below would fail, so the
    // write has no effect.
    if (current == 0.0f) return;
    KivMatrix& m = clip->GetPositionMatrixWritable();
    if (Unsheared(m)) {
        const float scale = std::max((x ? m.a : m.d) * (value / current) * 100.0f, kSmallestWidthScale);
        SetScale(clip, scale, x);
    } else {
        // Both components of the axis take the same factor, which keeps its direction. Here the
        // lower limit applies to the factor, not to the resulting scale.
        const float factor = std::max(value / current, kShearEpsilon);
        (x ? m.a : m.c) *= factor;
        (x ? m.b : m.d) *= factor;
        CheckMatrix(m);
    }
}

// (mouse - translation) through the clip's world matrix, as the runtime
// computes it.
float LocalMouse(KivCIH* clip, bool x) {
    // Composed from the clip upward, each ancestor applied before what is
    // already there, as the runtime has always done it.
    KivMatrix w;
    // Starts at the clip itself, so its own matrix is included; a level without placement has no
    // matrix and is passed over.
    for (KivCIH* at = clip; at != nullptr; at = at->GetDisplayListParent()) {
        if (!at->HasPlacement()) continue;
        KivMatrix next;
        KivMatrixConcat(w, at->GetPositionMatrixConst(), next);
        w = next;
    }
    // For an unscaled, unrotated clip whose world position is 100, a pointer at 130 reads as 30.
    const float mx = static_cast<float>(KivClipOps::MouseX()) - w.tx;
    const float my = static_cast<float>(KivClipOps::MouseY()) - w.ty;
    return x ? mx * w.a - my * w.b : mx * w.c + my * w.d;
}

KivValue* Text(const VyStringC& text) { return KivString::Create(text.c_str()); }

// Kinds left out, such as shapes and morphs, make Set return false before the name is even looked
// up.
bool TakesClipAssignments(KivCIH* clip) {
    return clip->IsSpriteInstBase() || clip->IsButtonInst() || clip->IsDynamicTextInst() || clip->IsLevelInst();
}

// Placement properties that need the clip's render item.
bool NeedsPlacement(int32_t code) {
    // Must cover each code whose case in GetProperty reads the matrix, the colour, the bounds or
    // the character instance's placement values. Codes 5, 6, 12, 13, 14, 16 and 23 are answered
    // without placement.
    return (code >= 1 && code <= 4) || (code >= 7 && code <= 11) || code == 21 || code == 22 ||
           (code >= 128 && code <= 131);
}

// Without placement, the codes that need one get fixed answers: true for visibility (8), null for
// the render flags (131), and 0 for the rest. Null is also the answer for a code that has no case
// here.
KivValue* GetProperty(KivCIH* clip, int32_t code) {
    if (NeedsPlacement(code) && !clip->HasPlacement()) {
        // A level without a movie yet: nothing placed to read.
        return code == 8 ? KivBoolean::Create(true) : code == 131 ? nullptr : Float(0.0f);
    }
    // Only gives `m` something to refer to: for an unplaced clip the codes that read it have
    // already returned.
    static const KivMatrix kIdentity;
    const KivMatrix& m = clip->HasPlacement() ? clip->GetPositionMatrixConst() : kIdentity;
    switch (code) {
        case 1: return Float(m.tx);
        case 2: return Float(m.ty);
        case 3: return Float(GetScale(m, true));
        case 4: return Float(GetScale(m, false));
        // Frames count from 0 inside and from 1 in scripts, so the first frame reads as 1.
        case 5: return Float(static_cast<float>(clip->GetCurrentFrame() + 1));
        case 6:
        case 13: return Float(static_cast<float>(clip->GetFrameCount()));
        // The channel runs from 0 to 255 and scripts see percent: 255 reads as 100, 51 as 20.
        case 7: return Float(static_cast<float>(clip->GetColorMatrixConst().mMultiply.GetChannel(0)) * 100.0f / 255.0f);
        case 8: return KivBoolean::Create(clip->GetCharacterInst()->GetIsVisible());
        case 9: return Float(Width(clip));
        case 10: return Float(Height(clip));
        case 11: return Float(GetRotation(clip));
        case 12: {
            VyStringC path;
            KivPaths::GetTargetPath(clip, false, path);
            // An empty path is shown as a slash; VisitCustomControl does the same for its target
            // string.
            if (path.IsEmpty()) path = "/";
            return Text(path);
        }
        case 14: return Text(clip->GetInstanceName());
        case 16: {
            VyStringC path;
            KivPaths::GetTargetPath(clip, true, path);
            return Text(path);
        }
        case 21: return Float(LocalMouse(clip, true));
        case 22: return Float(LocalMouse(clip, false));
        case 23: return KivValueStatics::Extern();
        case 128: return Float(clip->GetCharacterInst()->GetZ());
        case 129: return Float(clip->GetCharacterInst()->GetXRot());
        case 130: return Float(clip->GetCharacterInst()->GetYRot());
        case 131: {
            const KivRenderItem* item = clip->GetCharacterInst()->GetRenderItem();
            const bool sprite = item != nullptr && (item->GetType() == KivRenderItem::Type_Sprite ||
                                                    item->GetType() == KivRenderItem::Type_Animation);
            // The type has to be checked before the cast below, which is valid only for sprite and
            // animation items. After the assertion, another item or none still ends in null.
            KIV_ASSERT_AS(sprite, "NULL RENDER ITEMS NOT GOOD");
            if (!sprite) return nullptr;
            return Text(static_cast<const KivRenderItemSprite*>(item)->GetRenderPropertiesStr());
        }
        default: return nullptr;
    }
}

// True means the write was consumed here, and Set passes that on. Renaming (14) and render flags
// (131) come first, since they take strings; the remaining codes are numeric. Frames, paths and
// mouse position have no write and give false.
bool SetProperty(KivCIH* clip, int32_t code, KivValue* value) {
    if (code == 14) {
        if (!value->isString()) return false;
        VyStringC name;
        value->toString(name);
        KivCIH* parent = clip->GetDisplayListParent();
        KivNativeHash* members = parent != nullptr ? parent->GetNativeHash() : nullptr;
        if (members != nullptr) {
            // The parent's members may hold a reference to the clip, and it is taken out before
            // being entered under the new name; this reference keeps the clip alive in between.
            clip->AddRef();
            // The old entry goes only if it still leads to this clip, as another value may have
            // taken the name. The instance name itself changes last, because this lookup needs the
            // old one.
            if (members->Lookup(clip->GetInstanceName()) == clip) members->Remove(clip->GetInstanceName());
            members->Set(name, clip);
            clip->Release();
        }
        clip->SetInstanceName(name);
        return true;
    }
    if (code == 131) {
        if (!clip->HasPlacement()) return false;
        KivRenderItem* item = clip->GetCharacterInst()->GetRenderItemWritable();
        KIV_ASSERT_AS(value->isString(), "_renderflags property has to be a string");
        if (value->isString() && item != nullptr &&
            (item->GetType() == KivRenderItem::Type_Sprite || item->GetType() == KivRenderItem::Type_Animation)) {
            VyStringC text;
            value->toString(text);
            static_cast<KivRenderItemSprite*>(item)->SetRenderPropertiesStr(text);
        }
        // False even after the flags were set, so the caller sees the name as not consumed.
        return false;
    }
    const bool placement = (code >= 1 && code <= 4) || code == 7 || (code >= 8 && code <= 11) ||
                           (code >= 128 && code <= 130);
    if (!placement || !clip->HasPlacement()) return false;
    // Undefined is refused before the conversion to a number, so it cannot move or resize the
    // clip.
    if (value->isUndefined()) return false;
    const float v = value->toFloat();
    KivCharacterInst* inst = clip->GetCharacterInst();
    switch (code) {
        // Text fields are stored 2 units further in, and Get adds the field's left bound when
        // reading. With a bound of -2, writing 10 stores 12 and reads back 10.
        case 1: clip->GetPositionMatrixWritable().tx = clip->IsDynamicTextInst() ? v + 2.0f : v; break;
        case 2: clip->GetPositionMatrixWritable().ty = clip->IsDynamicTextInst() ? v + 2.0f : v; break;
        case 3: SetScale(clip, v, true); break;
        case 4: SetScale(clip, v, false); break;
        case 7: {
            KivCXForm& cx = clip->GetColorMatrixWritable();
            // Percent to a byte, truncated and clamped: 50 gives 127.5 and so 127, 150 gives 255,
            // and negative values give 0.
            const float channel = v < 0.0f ? 0.0f : std::clamp(std::trunc(v / 100.0f * 255.0f), 0.0f, 255.0f);
            const uint32_t bits = static_cast<uint32_t>(channel);
            // Replaces the top byte and keeps the three colour bytes below it.
            cx.mMultiply.SetValue((cx.mMultiply.GetValue() & 0x00FFFFFFu) | (bits << 24));
            break;
        }
        case 8:
            // Anything above 0.5 shows the clip, so 1 shows it and 0.5 hides it. The process flag
            // follows, which makes the walk visit a clip shown again and lets it pass over a
            // hidden one.
            inst->SetIsVisible(v > 0.5f);
            clip->SetGeneralizedProcessDirtyState(v > 0.5f);
            return true;  // visibility is not a placement change
        case 9: SetExtent(clip, v, true); break;
        case 10: SetExtent(clip, v, false); break;
        case 11: SetRotation(clip, v); break;
        case 128: inst->SetZ(v); break;
        case 129: inst->SetXRot(v); break;
        case 130: inst->SetYRot(v); break;
        default: return false;
    }
    // Reached by the placement writes, but not by visibility, which returned above.
    // DuplicateMovieClip carries this flag over to the copy.
    clip->SetASChanged(true);
    return true;
}

// A handler lives in up to three places that must agree: the member in the clip's hash, the event
// bit on that hash and, for input events on sprites, the clip's entry in the target's input set.
bool SetEventHandler(KivCIH* clip, int32_t code, const VyStringC& name, KivValue* value) {
    const int32_t bit = KivEventBitOfCode(code);
    if (bit < 0) return false;  // the focus handlers are ordinary members
    KivNativeHash* hash = clip->GetCharacterInst()->GetOrCreateNativeHash(8);
    if (hash == nullptr) return false;
    // The value is stored even when it clears the handler, so the member then holds undefined or
    // none while the bit below is removed.
    hash->Set(name, value);
    const bool clear = value == nullptr || value->isUndefined() || value->isNone();
    const uint32_t mask = static_cast<uint32_t>(bit);
    if (clear) {
        hash->RemoveEventHandler(mask);
    } else {
        hash->SetEventHandler(mask);
    }
    if ((mask & KivClipEvent::kInputRelated) == 0) {
        // A new enter-frame handler marks the clip dirty at once; the other events that are not
        // input related need only the bit.
        if (!clear && mask == KivClipEvent::kEnterFrame) clip->SetDirtyState(true, true);
        return true;
    }
    KivAnimationTarget* target = KivClipContext::Target();
    // Buttons and levels keep the member and the bit but do not join the input set here. The
    // assignment still counts as consumed.
    if (target == nullptr || !clip->IsSpriteInstBase()) return true;
    if (clear) {
        // Asked after the bit was removed: the clip leaves the set only when it answers to no
        // other input event.
        if (!clip->HasEvent(KivClipEvent::kInputRelated) && target->GetInputSet().Contains(clip)) {
            target->GetInputSet().Remove(clip);
        }
    } else {
        clip->JoinSet(target->GetInputSet());
    }
    return true;
}

}  // namespace

namespace KivClipMembers {

// Tries the sources in a fixed order: the text field's own members, then the name table, whose
// code leads to a global, a method or a property. A handle that is none reads as undefined, while
// null means no value was found here.
KivValue* Get(KivCIH* clip, const VyStringC& name) {
    if (clip->IsNone()) return KivValueStatics::Undefined();
    if (clip->GetCharacterInst() == nullptr) return nullptr;
    if (clip->IsDynamicTextInst()) {
        bool hit = false;
        KivValue* value = KivTextField::Get(clip, name, hit);
        // `hit` decides, not the value, so a text field can claim a name and still answer null.
        if (hit) return value;
    }
    const KivMemberName* member = LookupMovieClipMember(name.c_str(), name.GetLength());
    if (member == nullptr) return nullptr;
    const int32_t code = member->code;
    if (code >= 24 && code <= 29) return KivClipMethods::Global(code);
    // Must come before GetProperty, which would return the bare translation without the field's
    // bounds.
    if (clip->IsDynamicTextInst() && (code == 1 || code == 2)) {
        const KivRect bounds = KivTextField::Bounds(clip);
        const KivMatrix& m = clip->GetPositionMatrixConst();
        return Float(code == 1 ? m.tx + bounds.xMin : m.ty + bounds.yMin);
    }
    if (code >= 100 && code <= 127) return KivClipMethods::Method(code);
    return GetProperty(clip, code);
}

// Follows the order of Get: a name claimed by the text field ends the search, even if the field
// reports it as not consumed.
bool Set(KivCIH* clip, const VyStringC& name, KivValue* value) {
    if (clip->GetCharacterInst() == nullptr || value == nullptr) return false;
    if (clip->IsDynamicTextInst()) {
        bool hit = false;
        const bool consumed = KivTextField::Set(clip, name, value, hit);
        if (hit) return consumed;
    }
    if (!TakesClipAssignments(clip)) return false;
    const KivMemberName* member = LookupMovieClipMember(name.c_str(), name.GetLength());
    if (member == nullptr) return false;
    const int32_t code = member->code;
    if (code >= kKivFirstEventCode && code <= kKivLastEventCode) {
        // Handlers on text fields are not registered as events; false hands the name back to the
        // caller.
        if (clip->IsDynamicTextInst()) return false;
        return SetEventHandler(clip, code, name, value);
    }
    return SetProperty(clip, code, value);
}

void ReleaseMethodCache() { KivClipMethods::ReleaseAll(); }

}  // namespace KivClipMembers
