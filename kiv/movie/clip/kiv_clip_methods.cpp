// Clip methods and the global functions reachable through clips.
#include "kiv/movie/clip/kiv_clip_methods.h"

#include <strings.h>

#include <cctype>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "kiv/movie/clip/kiv_cih.h"
#include "kiv/movie/clip/kiv_clip_context.h"
#include "kiv/movie/clip/kiv_clip_operations.h"
#include "kiv/movie/clip/kiv_clip_visitors.h"
#include "kiv/movie/clip/kiv_text_field.h"
#include "kiv/movie/data/kiv_character.h"
#include "kiv/movie/data/kiv_movie_image.h"
#include "kiv/movie/render/kiv_matrix_ops.h"
#include "kiv/movie/render/kiv_render_item.h"
#include "kiv/movie/target/kiv_animation_target.h"
#include "kiv/script/core/kiv_assert.h"
#include "kiv/script/core/kiv_debug_print.h"
#include "kiv/script/core/kiv_user_functions.h"
#include "kiv/script/interp/kiv_value_tests.h"
#include "kiv/script/interp/kiv_variables.h"
#include "kiv/script/natives/common/kiv_native_args.h"
#include "kiv/script/natives/common/kiv_native_methods.h"
#include "kiv/script/value/kiv_native_hash.h"
#include "kiv/script/value/kiv_number.h"
#include "kiv/script/value/kiv_object.h"
#include "kiv/script/value/kiv_simple_value.h"
#include "kiv/script/value/kiv_string_value.h"
#include "kiv/script/value/kiv_value_runtime.h"
#include "kiv/script/value/kiv_value_statics.h"

namespace {

using KivNative::Arg;
using KivNative::NewFloat;
using KivNative::NewInteger;
using KivNative::Undefined;

// Implements the script-callable clip methods and a few global functions as natives that take the
// script's this value and an argument count. A method narrows its this value to a clip that still
// has a character, reads its arguments by index, and passes the work to the clip, its display list
// or the shared clip operations. Bad input mostly ends quietly in undefined, or in 0 or an empty
// string where a number or text is expected. Two tables at the end pair script names with these
// natives; Method and Global turn a member code into a table row, so the row order is part of the
// contract.
KivCIH* This(KivValue* thisValue) {
    KivCIH* clip = KivAsCIH(thisValue);
    return clip != nullptr && clip->GetCharacterInst() != nullptr ? clip : nullptr;
}

VyStringC Text(int32_t count, int32_t index) { return KivNative::ArgText(count, index); }

// An argument counts as given when it is present and not the script's undefined value.
bool Defined(KivValue* v) { return v != nullptr && !v->isUndefined(); }

// --- timeline ------------------------------------------------------------------

KivValue* GotoAnd(KivValue* thisValue, int32_t count, bool play) {
    KivCIH* clip = This(thisValue);
    // Levels are refused here, so a goto on a level does nothing at all, not even change its
    // playing state.
    if (clip == nullptr || count < 1 || clip->IsLevelInst()) return Undefined();
    KivValue* target = Arg(count, 0);
    int32_t frame = 0;
    // The type of the argument decides, not its content: the string "12" is looked up as a label,
    // while the number 12 is a frame.
    if (target != nullptr && target->isString()) {
        VyStringC label;
        target->toString(label);
        frame = KivClipOps::LabelToFrame(clip, label.c_str()) + 1;  // a missing label gives frame 0
    } else if (target != nullptr) {
        frame = target->toInteger();
    }
    // Scripts count frames from 1 and clips from 0. gotoAndPlay(5) passes this test and moves to
    // frame 4; 0, negative numbers and missing labels stop here and leave both the frame and the
    // playing state as they were.
    if (frame < 1) return Undefined();
    clip->GotoFrame(frame - 1);
    // The playing state is set after the move, so whatever GotoFrame does to it, the clip ends as
    // the script asked.
    clip->SetPlaying(play);
    return Undefined();
}
KivValue* GotoAndPlay(KivValue* t, int32_t n) { return GotoAnd(t, n, true); }
KivValue* GotoAndStop(KivValue* t, int32_t n) { return GotoAnd(t, n, false); }

KivValue* PlayOrStop(KivValue* thisValue, bool play) {
    KivCIH* clip = This(thisValue);
    // Clips that are not sprites have no timeline to run, so play and stop on a button or text
    // change nothing.
    if (clip != nullptr && clip->IsSpriteInstBase()) clip->SetPlaying(play);
    return Undefined();
}
KivValue* Play(KivValue* t, int32_t) { return PlayOrStop(t, true); }
KivValue* Stop(KivValue* t, int32_t) { return PlayOrStop(t, false); }

KivValue* Step(KivValue* thisValue, int32_t delta) {
    KivCIH* clip = This(thisValue);
    if (clip == nullptr) return Undefined();
    // The current frame and GotoFrame both count from 0, so no shift is needed as in GotoAnd:
    // nextFrame on frame 3 asks for frame 4 and prevFrame for frame 2.
    clip->GotoFrame(clip->GetCurrentFrame() + delta);
    // Both directions leave the clip stopped, even if it was playing before.
    clip->SetPlaying(false);
    return Undefined();
}
KivValue* NextFrame(KivValue* t, int32_t) { return Step(t, 1); }
KivValue* PrevFrame(KivValue* t, int32_t) { return Step(t, -1); }

// --- clips -----------------------------------------------------------------------

// The exported or imported character named `linkage` (case ignored).
KivCharacter* FindSymbol(KivMovieImage* movie, const char* linkage) {
    if (movie == nullptr) return nullptr;
    // Exports are searched before imports, so a movie's own symbol hides an imported one of the
    // same name. Within each list the first match wins, and names that differ just in case are
    // equal.
    for (int32_t i = 0; i < movie->GetExportCount(); ++i) {
        const char* name = movie->GetExportName(i);
        if (name != nullptr && strcasecmp(name, linkage) == 0) return movie->GetCharacter(movie->GetExportId(i));
    }
    for (int32_t i = 0; i < movie->GetImportCount(); ++i) {
        const char* name = movie->GetImportExportName(i);
        if (name != nullptr && strcasecmp(name, linkage) == 0) return movie->GetCharacter(movie->GetImportId(i));
    }
    return nullptr;
}

KivValue* AttachMovie(KivValue* thisValue, int32_t count) {
    KivCIH* clip = This(thisValue);
    if (clip == nullptr || !clip->HasDisplayList()) return Undefined();
    const VyStringC linkage = Text(count, 0);
    const VyStringC name = Text(count, 1);
    KivCharacter* character = nullptr;
    // The search begins in the clip's own movie and climbs through the parents until a movie knows
    // the symbol, so the nearest one wins. Clips without a character are stepped over, but the
    // climb goes on above them.
    for (KivCIH* at = clip; at != nullptr && character == nullptr; at = at->GetDisplayListParent()) {
        if (at->GetCharacterInst() != nullptr) character = FindSymbol(at->GetMovie(), linkage.c_str());
    }
    if (character == nullptr) {
        KivDebugPrintf(4, "Trying to attachMovie: '%s' could not be found.\n", linkage.c_str());
        return Undefined();
    }
    KivPlacement p;
    // Scripts and display lists number depths differently; the depth a script gives must be turned
    // into a stored one before it is used in a list. A missing depth counts as 0.
    p.depth = KivStoredDepth(KivNative::ArgInteger(count, 2, 0));
    p.character = character;
    // The placement holds just a pointer to the characters, so the string must stay alive until
    // PlaceObject has returned.
    p.name = name.c_str();
    p.parent = clip;
    // The fourth argument is optional: without it the placement carries no object to initialise
    // the new clip from.
    p.initObject = count > 3 ? Arg(count, 3) : nullptr;
    KivCIH* made = clip->GetDisplayList()->PlaceObject(p);
    if (made == nullptr) {
        KivDebugPrintf(4, "MovieClip instance not found after Attach Movie\n");
        KivDebugPrintf(4, "Attaching: Item '%s' as '%s'.\n", linkage.c_str(), name.c_str());
        KIV_ASSERT_AS(false, "attachMovie Failed see TTL for more info.");
        return Undefined();
    }
    // The pointer must be taken anew from FinishScriptPlacement, whose answer may be null. Use of
    // the earlier pointer would miss that case.
    made = KivClipOps::FinishScriptPlacement(made);
    return made != nullptr ? static_cast<KivValue*>(made) : Undefined();
}

// A script clip of a shared character at `depth` (a script depth) under
// `name`, its render item marked as made by script; null when refused.
KivCIH* PlaceShared(KivCIH* clip, KivCharacter* character, const VyStringC& name, int32_t depth) {
    // Accepts a null clip or character, so callers can pass on what they got without testing it
    // first.
    if (clip == nullptr || character == nullptr || !clip->HasDisplayList()) return nullptr;
    KivPlacement p;
    p.depth = KivStoredDepth(depth);
    p.character = character;
    p.name = name.c_str();
    p.parent = clip;
    KivCIH* made = clip->GetDisplayList()->PlaceObject(p);
    if (made == nullptr || made->GetCharacterInst() == nullptr) return nullptr;
    // The mark goes on the render item, which exists only after the object was placed. A clip
    // without a render item is still returned, just unmarked.
    if (KivRenderItem* item = made->GetCharacterInst()->GetRenderItemWritable()) item->SetCreatedDynamic(true);
    return made;
}

KivValue* CreateEmptyMovieClip(KivValue* thisValue, int32_t count) {
    KivCIH* clip = This(thisValue);
    const bool valid = clip != nullptr && clip->GetCharacterInst() != nullptr && clip->IsSpriteInstBase();
    KIV_ASSERT_MSG(valid, "Movieclip that is trying to call createEmptyMovieClip is not a valid movieclip");
    // Exactly two arguments are required, the name and the depth. A third one makes the call do
    // nothing instead of being ignored.
    if (!valid || count != 2) return Undefined();
    KivCIH* made = PlaceShared(clip, KivClipOps::SharedEmptyMovie(), Text(count, 0), KivNative::ArgInteger(count, 1, 0));
    made = KivClipOps::FinishScriptPlacement(made);
    return made != nullptr ? static_cast<KivValue*>(made) : Undefined();
}

KivValue* CreateTextField(KivValue* thisValue, int32_t count) {
    KivCIH* clip = This(thisValue);
    // All six arguments are needed: name, depth, x, y, width and height. Any other count creates
    // nothing.
    if (clip == nullptr || count != 6) return Undefined();
    KivCIH* field = PlaceShared(clip, KivClipOps::SharedDynamicText(), Text(count, 0), KivNative::ArgInteger(count, 1, 0));
    // The kind is tested here because the render item is cast to the dynamic text type below
    // without a further check.
    if (field == nullptr || !field->IsDynamicTextInst()) return Undefined();
    const float x = KivNative::ArgFloat(count, 2, 0.0f);
    const float y = KivNative::ArgFloat(count, 3, 0.0f);
    const float width = KivNative::ArgFloat(count, 4, 0.0f);
    const float height = KivNative::ArgFloat(count, 5, 0.0f);
    KivMatrix& m = field->GetPositionMatrixWritable();
    // The field's origin lies 2 units right of and below the point the script gave: a field
    // created at (10, 20) has its matrix at (12, 22).
    m.tx = x + 2.0f;
    m.ty = y + 2.0f;
    field->SetASChanged(false);
    auto* item = static_cast<KivRenderItemDynamicText*>(field->GetCharacterInst()->GetRenderItemWritable());
    if (item != nullptr) {
        item->SetIsVisible(true);
        KivTextFieldState& state = item->GetStateWritable();
        state.stateFlags |= 6;
        // The size is laid out from the minimum corner the shared character brings along, so that
        // corner stays put. With xMin at -2 and a width of 100, xMax becomes 98.
        state.bounds.xMax = state.bounds.xMin + width;
        state.bounds.yMax = state.bounds.yMin + height;
    }
    // With text input on, the field must be in both sets: one lets it hear the mouse and the other
    // makes it part of the input pass. Without a target it is created all the same but joins
    // neither.
    if (KivClipContext::TextInput()) {
        if (KivAnimationTarget* target = KivClipContext::Target()) {
            field->JoinSet(target->GetMouseListenerSet());
            field->JoinSet(target->GetInputSet());
        }
    }
    // The script gets undefined even on success and must reach the new field by its name.
    return Undefined();
}

KivValue* DuplicateMovieClip(KivValue* thisValue, int32_t count) {
    KivCIH* clip = This(thisValue);
    KivCIH* made = KivClipOps::DuplicateMovieClip(clip, Text(count, 0),
                                                 KivStoredDepth(KivNative::ArgInteger(count, 1, 0)),
                                                 count >= 3 ? Arg(count, 2) : nullptr);
    return made != nullptr ? static_cast<KivValue*>(made) : Undefined();
}

KivValue* RemoveMovieClip(KivValue* thisValue, int32_t) {
    // The this value goes through target resolution instead of This, so a clip that has lost its
    // character is still handed to RemoveClip. The method table uses this native for
    // removeTextField as well.
    KivClipOps::RemoveClip(KivAsCIH(KivPaths::ResolveTarget(thisValue, nullptr, thisValue)));
    return Undefined();
}

KivValue* GetDepth(KivValue* thisValue, int32_t) {
    KivCIH* clip = This(thisValue);
    // Scripts see the stored depth less the offset: a clip stored exactly at the offset reports 0,
    // and clips stored below it report negative depths.
    return clip != nullptr ? NewInteger(clip->GetDepth() - kKivScriptDepthOffset) : Undefined();
}

KivValue* SwapDepths(KivValue* thisValue, int32_t count) {
    KivCIH* clip = This(thisValue);
    // Swapping works within the parent's display list, so a clip without a parent, such as a level
    // root, has nothing to swap in.
    if (clip == nullptr || count != 1 || clip->GetDisplayListParent() == nullptr) return Undefined();
    KivDisplayList* list = clip->GetDisplayListParent()->GetDisplayList();
    if (list == nullptr) return Undefined();
    KivValue* target = Arg(count, 0);
    KivCIH* other = nullptr;
    bool byDepth = false;
    int32_t depth = 0;
    // The argument may be a clip, the name of a sibling, or a depth. Handles are tested first, and
    // anything that is neither a handle nor a string is read as a number.
    if (KivCIH* handle = KivAsCIH(target)) {
        other = handle;
    } else if (target != nullptr && target->isString()) {
        VyStringC name;
        target->toString(name);
        other = list->FindByName(name);
    } else if (target != nullptr) {
        byDepth = true;
        depth = KivStoredDepth(target->toInteger());
        // A depth that is negative once converted, or is the clip's own, ends the call before the
        // list is touched.
        if (depth < 0 || depth == clip->GetDepth()) return Undefined();
        other = list->FindAtDepth(depth);
    }
    // Both clips must be in the same list, because the swap is made in this one list. A handle
    // from another parent, an undefined one, or the clip itself fails the test and nothing moves.
    if (other != nullptr && other != clip && other->getIsDefined() && other->GetDisplayListParent() == clip->GetDisplayListParent()) {
        list->SwapDepths(clip, other);
    } else if (other == nullptr && byDepth) {
        list->MoveToDepth(depth, clip);
    }
    return Undefined();
}

KivValue* SetMask(KivValue* thisValue, int32_t count) {
    KivCIH* clip = This(thisValue);
    KivCIH* mask = count == 1 ? KivAsCIH(Arg(count, 0)) : nullptr;
    // A mask is set just when one argument names a clip with a character. Null, undefined or a
    // different count leaves the present mask in place.
    if (clip != nullptr && mask != nullptr && mask->GetCharacterInst() != nullptr) clip->SetMask(mask);
    return Undefined();
}

KivValue* GetNewTextFormat(KivValue* thisValue, int32_t count) {
    KivCIH* field = This(thisValue);
    return field != nullptr ? KivTextField::GetNewTextFormat(field) : Undefined();
}

// Up to two character indices may be given; the format is the whole field's.
KivValue* GetTextFormat(KivValue* thisValue, int32_t count) {
    KivCIH* field = This(thisValue);
    if (field == nullptr || count > 2 || !field->IsDynamicTextInst()) return Undefined();
    return KivTextField::GetTextFormat(field);
}

KivValue* SetTextFormat(KivValue* thisValue, int32_t count) {
    KivCIH* field = This(thisValue);
    // One to three arguments are accepted, but the format is read from the first, even if indices
    // precede it in the call.
    if (field != nullptr && count >= 1 && count < 4 && field->IsDynamicTextInst()) {
        KivValue* format = Arg(count, 0);
        if (Defined(format)) KivTextField::SetTextFormat(field, format);
    }
    return Undefined();
}

KivValue* LoadMovie(KivValue* thisValue, int32_t count) {
    KIV_ASSERT_AS(count == 1, "nParams == 1");
    KivCIH* clip = This(thisValue);
    if (clip == nullptr || count < 1) return Undefined();
    const VyStringC url = Text(count, 0);
    const int32_t n = url.GetLength();
    const bool swf = n >= 4 && strcasecmp(url.c_str() + n - 4, ".swf") == 0;
    // A name must be empty or end in ".swf" in any case; other names are ignored without a
    // message.
    if (n != 0 && !swf) return Undefined();
    char name[1024];
    // The ending is dropped before the name is passed on: "menu.swf" has length 8, so 4 characters
    // are kept. The empty name needs its own branch, since 0 - 4 would give a negative length for
    // the copy. Long names are cut to 1023 characters, leaving room for the terminator.
    const int32_t keep = n == 0 ? 0 : std::min<int32_t>(n - 4, static_cast<int32_t>(sizeof name) - 1);
    std::memcpy(name, url.c_str(), static_cast<size_t>(keep));
    name[keep] = '\0';
    KivClipOps::LoadMovieInto(clip, name);
    return Undefined();
}

KivValue* UnloadMovie(KivValue* thisValue, int32_t count) {
    KIV_ASSERT_AS(count == 0, "nParams == 0");
    // An unload is a load of the empty name, the same path that loadMovie("") takes.
    KivClipOps::LoadMovieInto(This(thisValue), "");
    return Undefined();
}

KivValue* LoadVariables(KivValue* thisValue, int32_t count) {
    KivCIH* clip = This(thisValue);
    if (clip != nullptr && count >= 1) KivPaths::LoadVariables(clip, nullptr, Text(count, 0).c_str());
    return Undefined();
}

KivValue* Bytes(KivValue* thisValue, bool loaded) {
    KivCIH* clip = This(thisValue);
    auto host = loaded ? gKivFuncs.pfnGetBytesLoaded : gKivFuncs.pfnGetBytesTotal;
    KIV_ASSERT_AS(host != nullptr, loaded ? "gKivFuncs.pfnGetBytesLoaded" : "gKivFuncs.pfnGetBytesTotal");
    // Clips that are not animations have no file of their own to measure, so they report 0, as
    // does a missing host function.
    if (clip == nullptr || !clip->IsAnimationInst() || host == nullptr) return NewFloat(0.0f);
    return NewFloat(static_cast<float>(host(clip, 0)));
}
KivValue* GetBytesLoaded(KivValue* t, int32_t) { return Bytes(t, true); }
KivValue* GetBytesTotal(KivValue* t, int32_t) { return Bytes(t, false); }

KivValue* GetBounds(KivValue* thisValue, int32_t count) {
    KivCIH* clip = This(thisValue);
    // No argument means the clip's own space. An argument that is undefined is refused, whereas a
    // defined one that is not a usable clip falls back to the clip's own space on the lines below.
    if (clip == nullptr || count > 1 || (count == 1 && !Defined(Arg(count, 0)))) return Undefined();
    KivCIH* space = count == 1 ? KivAsCIH(Arg(count, 0)) : clip;
    if (space == nullptr || space->GetCharacterInst() == nullptr) space = clip;
    const KivRect b = KivClipVisitors::GetBoundsOrPosition(clip);
    // The result is the bounds less the position of the chosen space; just the translation of its
    // matrix takes part. With xMin 120, xMax 180 and tx 100 the script reads 20 and 80.
    const KivMatrix& m = space->GetPositionMatrixConst();
    KivObject* result = new KivObject(KivVFT_Object, 8);
    if (result == nullptr) return Undefined();
    result->Set("xMax", NewFloat(b.xMax - m.tx));
    result->Set("xMin", NewFloat(b.xMin - m.tx));
    result->Set("yMax", NewFloat(b.yMax - m.ty));
    result->Set("yMin", NewFloat(b.yMin - m.ty));
    return result;
}

KivValue* HitTest(KivValue* thisValue, int32_t count) {
    KivCIH* clip = This(thisValue);
    if (clip == nullptr || count == 0) return NewInteger(0);
    const KivRect mine = KivClipVisitors::GetBoundsOrPosition(clip);
    // The count picks the test: one argument compares the bounds of two clips, more than one tests
    // a point.
    if (count == 1) {
        KivCIH* other = KivAsCIH(Arg(count, 0));
        if (other == nullptr || other->GetCharacterInst() == nullptr) return NewInteger(0);
        const KivRect theirs = KivClipVisitors::GetBoundsOrPosition(other);
        // Edges that touch count as a hit. Spans 0 to 50 and 50 to 90 overlap in x because 0 <= 90
        // and 50 <= 50; both axes must pass.
        const bool overlap = mine.xMin <= theirs.xMax && theirs.xMin <= mine.xMax && mine.yMin <= theirs.yMax &&
                             theirs.yMin <= mine.yMax;
        return NewInteger(overlap ? 1 : 0);
    }
    const float x = KivNative::ArgFloat(count, 0, 0.0f);
    const float y = KivNative::ArgFloat(count, 1, 0.0f);
    KivValue* shape = count > 2 ? Arg(count, 2) : nullptr;
    // With a true third argument the host tests the point against the actual shape and the bounds
    // computed above play no part. Without a host function the answer is 0.
    if (shape != nullptr && shape->toBool()) {
        KIV_ASSERT_AS(gKivFuncs.pfnPointHitTest != nullptr, "gKivFuncs.pfnPointHitTest");
        const bool hit = gKivFuncs.pfnPointHitTest != nullptr && gKivFuncs.pfnPointHitTest(x, y, clip);
        return NewInteger(hit ? 1 : 0);
    }
    // The edges belong to the box, as in the test of two clips above.
    const bool inside = x >= mine.xMin && x <= mine.xMax && y >= mine.yMin && y <= mine.yMax;
    return NewInteger(inside ? 1 : 0);
}

KivValue* StartDrag(KivValue* thisValue, int32_t count) {
    KivCIH* clip = This(thisValue);
    if (clip == nullptr) return Undefined();
    KivValue* lock = count > 0 ? Arg(count, 0) : nullptr;
    // The drag is started before its position slots are written, so the values from the script are
    // the ones that remain.
    KivClipOps::StartDrag(clip, lock != nullptr && lock->toBool());
    KivAnimationTarget* target = KivClipContext::Target();
    // With the lock argument alone the slots are not touched here.
    if (target != nullptr && count > 1) {
        float* pos = target->GetDragPos();
        pos[0] = KivNative::ArgFloat(count, 1, -9999.0f);
        pos[1] = pos[2] = pos[3] = 0.0f;
        // Argument i lands in slot i - 1, so arguments 1 to 4 fill slots 0 to 3 and further ones
        // are ignored. The slots were cleared first, so a call with fewer arguments leaves no
        // values of an earlier drag behind.
        for (int32_t i = 2; i < count && i <= 4; ++i) pos[i - 1] = KivNative::ArgFloat(count, i, 0.0f);
    }
    return Undefined();
}

KivValue* LocalToGlobal(KivValue* thisValue, int32_t count) {
    KIV_ASSERT_AS(count < 2, "nParams < 2");
    KivCIH* clip = This(thisValue);
    KivValue* point = count >= 1 ? Arg(count, 0) : nullptr;
    if (clip == nullptr || point == nullptr || point->GetNativeHashVirtual() == nullptr) return Undefined();
    KivNativeHash* members = point->GetNativeHashVirtual();
    KivValue* xv = members->Lookup("x");
    KivValue* yv = members->Lookup("y");
    // A missing coordinate counts as 0, and the write at the end then adds it to the point.
    float x = xv != nullptr ? xv->toFloat() : 0.0f;
    float y = yv != nullptr ? yv->toFloat() : 0.0f;
    // The walk starts at the clip itself and applies each matrix on the way up to the root. Clips
    // without a render item are passed over as if they had no transform.
    for (KivCIH* at = clip; at != nullptr; at = at->GetDisplayListParent()) {
        if (at->GetCharacterInst() == nullptr || !at->GetCharacterInst()->HasRenderItem()) continue;
        const KivMatrix& m = at->GetPositionMatrixConst();
        // Both results are computed before either is stored, because the new y still needs the old
        // x. With a and d 2, b and c 0, tx 100 and ty 50, the point (10, 5) becomes (120, 60).
        const float nx = m.a * x + m.c * y + m.tx;
        const float ny = m.b * x + m.d * y + m.ty;
        x = nx;
        y = ny;
    }
    // The script's own point object is changed in place and the method returns undefined, so a
    // caller that needs the local point must copy it beforehand.
    members->Set("x", NewFloat(x));
    members->Set("y", NewFloat(y));
    return Undefined();
}

// --- globals ---------------------------------------------------------------------

KivValue* SetInterval(KivValue* thisValue, int32_t count) {
    KIV_ASSERT_AS(count >= 2, "nParams >= 2");
    KivValue* first = Arg(count, 0);
    if (!Defined(first)) {
        KivDebugPrintf(0, "[INTERVAL] Undefined callback specified for setInterval, returning undefined.\n");
        return Undefined();
    }
    KivAnimationTarget* target = KivClipContext::Target();
    if (target == nullptr) return Undefined();
    KivValue* function = first;
    KivValue* context = KivValueStatics::Undefined();
    int32_t next = 1;
    // Two call forms are accepted: a function followed by the interval, or an object followed by a
    // method name and the interval. In the second form the object becomes the context, and the
    // method is looked up once, now, so later changes to that member do not affect the interval.
    if (!first->isScriptFunction() && !first->isNativeFunction()) {
        context = first;
        KivNativeHash* members = first->GetNativeHashVirtual();
        function = members != nullptr ? members->Lookup(Text(count, 1)) : nullptr;
        KIV_ASSERT_AS(function != nullptr && function->isScriptFunction(), "pFunction->isScriptFunction()");
        if (function == nullptr) return Undefined();
        // Points at the interval argument. For setInterval(obj, "tick", 50, a) it is 2, so the
        // interval is 50 and the parameters start at 3; in the function form it stays 1.
        next = 2;
    }
    const float interval = KivNative::ArgFloat(count, next, 0.0f);
    KivValue* params[16];
    int32_t paramCount = 0;
    // At most 16 parameters are passed on; later ones are dropped so that the fixed array is not
    // overrun.
    for (int32_t i = next + 1; i < count && paramCount < 16; ++i) params[paramCount++] = Arg(count, i);
    const int32_t id = target->SetInterval(function, context, interval, params, paramCount);
    // The id 0 stands for an interval that was not set up, so scripts see undefined instead of a
    // number they could pass to clearInterval.
    return id != 0 ? NewInteger(id) : Undefined();
}

KivValue* ClearInterval(KivValue*, int32_t count) {
    KivValue* id = Arg(count, 0);
    if (!Defined(id)) return Undefined();
    if (KivAnimationTarget* target = KivClipContext::Target()) target->ClearInterval(id->toInteger());
    return Undefined();
}

KivValue* IsNaN(KivValue*, int32_t count) {
    KIV_ASSERT_AS(count <= 1, "nParams <= 1");
    // A call without arguments is answered as if the value were not a number.
    if (count == 0) return KivBoolean::Create(true);
    return KivBoolean::Create(!KivValueTests::IsNumber(Arg(count, 0)));
}

// Takes an unsigned char because isalnum is defined only for such values and EOF; a negative plain
// char would be undefined behaviour.
bool Plain(unsigned char ch) { return std::isalnum(ch) != 0; }

KivValue* Escape(KivValue*, int32_t count) {
    KivValue* v = count >= 1 ? Arg(count, 0) : nullptr;
    if (v == nullptr || !v->isString()) return KivString::Create("");
    VyStringC text;
    v->toString(text);
    // A text past the string's maximum is refused whole: the result is empty.
    VyTextBuilder out;
    // Room for the longest piece, a percent sign with two hex digits, and its terminator.
    char piece[4];
    // Works byte by byte, so a character stored in several UTF-8 bytes becomes several escapes.
    // The loop ends early once the builder has refused, since nothing added later could change the
    // result.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text.c_str()); *p != 0 && !out.Refused();
         ++p) {
        if (Plain(*p)) {
            piece[0] = static_cast<char>(*p);
            piece[1] = '\0';
        } else {
            static const char kHex[] = "0123456789ABCDEF";
            piece[0] = '%';
            // The high and low half of the byte each pick one digit: a space is 0x20 and becomes
            // "%20", a full stop is 0x2E and becomes "%2E".
            piece[1] = kHex[*p >> 4];
            piece[2] = kHex[*p & 15];
            piece[3] = '\0';
        }
        out.Add(piece);
    }
    return KivString::Create(out.Text().c_str());
}

int32_t HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // The -1 lets Unescape tell a bad digit from the valid value 0.
    return -1;
}

KivValue* Unescape(KivValue*, int32_t count) {
    KivValue* v = count >= 1 ? Arg(count, 0) : nullptr;
    if (v == nullptr || !v->isString()) return KivString::Create("");
    VyStringC text;
    v->toString(text);
    VyStringC out("");
    const char* p = text.c_str();
    char piece[2] = {0, 0};
    while (*p != 0) {
        if (*p == '+') {
            piece[0] = ' ';
            ++p;
        } else if (*p == '%' && p[1] != 0 && p[2] != 0) {
            const int32_t high = HexValue(p[1]);
            if (high < 0) {
                piece[0] = p[2];
            } else {
                const int32_t low = HexValue(p[2]);
                KIV_ASSERT_AS(low >= 0, "isxdigit(b)");
                // For "%41" the digits are 4 and 1, and 4 * 16 + 1 = 65 is the letter A.
                piece[0] = static_cast<char>(low >= 0 ? high * 16 + low : high);
            }
            p += 3;
        } else {
            piece[0] = *p++;
        }
        out += piece;
    }
    return KivString::Create(out.c_str());
}

KivValue* BooleanOf(KivValue*, int32_t count) {
    KIV_ASSERT_AS(count <= 1, "nParams <= 1");
    if (count == 0) return Undefined();
    KivValue* v = Arg(count, 0);
    bool result = false;
    // Undefined is ruled out first, so an undefined clip handle is false although the next branch
    // makes handles true.
    if (v == nullptr || v->isUndefined()) {
        result = false;
    } else if (v->isCIH(false) || v->isObject()) {
        result = true;
    } else if (v->isInteger() || v->isFloat()) {
        result = v->toFloat() != 0.0f;
    } else if (v->isBoolean()) {
        result = v->toBool();
    } else if (v->isString() && KivGetScriptVersion() >= 7) {
        VyStringC text;
        v->toString(text);
        result = !text.IsEmpty();
    } else if (KivValueTests::IsNumber(v)) {
        result = v->toFloat() != 0.0f;
    }
    return KivBoolean::Create(result);
}

// Methods by code (100-127); the name is the clip-table name.
constexpr KivNativeMethod kMethods[] = {
    {"attachMovie", AttachMovie},          {"duplicateMovieClip", DuplicateMovieClip},
    {"getURL", nullptr},                   {"gotoAndPlay", GotoAndPlay},
    {"gotoAndStop", GotoAndStop},          {"loadMovie", LoadMovie},
    {"loadVariables", LoadVariables},      {"play", Play},
    {"prevFrame", PrevFrame},              {"removeMovieClip", RemoveMovieClip},
    {"stop", Stop},                        {"getBytesLoaded", GetBytesLoaded},
    {"getBytesTotal", GetBytesTotal},      {"nextFrame", NextFrame},
    {"createTextField", CreateTextField},  {"getDepth", GetDepth},
    {"createEmptyMovieClip", CreateEmptyMovieClip}, {"getBounds", GetBounds},
    {"hitTest", HitTest},                  {"removeTextField", RemoveMovieClip},
    {"swapDepths", SwapDepths},            {"unloadMovie", UnloadMovie},
    {"setMask", SetMask},                  {"getNewTextFormat", GetNewTextFormat},
    {"getTextFormat", GetTextFormat},      {"setTextFormat", SetTextFormat},
    {"startDrag", StartDrag},              {"localToGlobal", LocalToGlobal},
};
// Derived from the table, so the bound in Method follows when a row is added at the end. A row
// inserted earlier would shift the codes of all rows after it.
constexpr int32_t kMethodCount = static_cast<int32_t>(sizeof kMethods / sizeof kMethods[0]);
// One slot per table row, in the same order. It has to match kMethods in length, because sMethods
// is given a single count for both.
KivNativeFunction* sMethodSlots[kMethodCount] = {};
KivNativeMethodTable sMethods(kMethods, kMethodCount, sMethodSlots);

constexpr KivNativeMethod kGlobals[] = {
    {"setInterval", SetInterval}, {"clearInterval", ClearInterval}, {"isNaN", IsNaN},
    {"unescape", Unescape},       {"escape", Escape},               {"Boolean", BooleanOf},
};
constexpr int32_t kGlobalCount = static_cast<int32_t>(sizeof kGlobals / sizeof kGlobals[0]);
KivNativeFunction* sGlobalSlots[kGlobalCount] = {};
KivNativeMethodTable sGlobals(kGlobals, kGlobalCount, sGlobalSlots);

}  // namespace

namespace KivClipMethods {

KivValue* Method(int32_t code) {
    // Codes start at 100: 103 is row 3, gotoAndPlay, and 127 is the last row, localToGlobal.
    const int32_t index = code - 100;
    // A row without a callback, as getURL has, answers null just like a code out of range, so the
    // caller sees no method there.
    if (index < 0 || index >= kMethodCount || kMethods[index].callback == nullptr) return nullptr;
    return sMethods.Function(index);
}

KivValue* Global(int32_t code) {
    // Global codes start at 24, so 24 is setInterval and 29 is Boolean. Each row here has a
    // callback, so the range test is enough.
    const int32_t index = code - 24;
    if (index < 0 || index >= kGlobalCount) return nullptr;
    return sGlobals.Function(index);
}

void ReleaseAll() {
    // Both tables must be released, as methods and globals keep their function objects in separate
    // slots.
    sMethods.Release();
    sGlobals.Release();
}

}  // namespace KivClipMethods
