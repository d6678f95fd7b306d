// Dynamic text fields: state, variable binding, layout and members.
#include "kiv/movie/clip/kiv_text_field.h"

#include <strings.h>

#include <algorithm>

#include "kiv/movie/clip/kiv_cih.h"
#include "kiv/movie/clip/kiv_clip_context.h"
#include "kiv/movie/data/kiv_character.h"
#include "kiv/movie/data/kiv_movie_image.h"
#include "kiv/movie/render/kiv_render_item.h"
#include "kiv/movie/target/kiv_animation_target.h"
#include "kiv/script/core/kiv_assert.h"
#include "kiv/script/core/kiv_nesting.h"
#include "kiv/script/core/kiv_user_functions.h"
#include "kiv/script/interp/kiv_interpreter.h"
#include "kiv/script/natives/media/kiv_media_objects.h"
#include "kiv/script/natives/names/kiv_member_names.h"
#include "kiv/script/value/kiv_number.h"
#include "kiv/script/value/kiv_simple_value.h"
#include "kiv/script/value/kiv_string_value.h"
#include "kiv/script/value/kiv_value_statics.h"

namespace {

using namespace KivLayout;

// Keeps dynamic text fields in step with the script variables they are bound to, lays their text
// out through a host callback, and answers script access to their members and text formats. The
// state sits in the field's render item: State reads it and Writable gives access for changes.
// Setters record change bits and clear kLaidOut; Refresh first takes the variable's value and then
// lays out if that flag is missing. A variable look-up may give the field another instance, so
// state pointers have to be fetched again after one.
KivRenderItemDynamicText* Item(KivCIH* field) {
    KivCharacterInst* inst = field->GetCharacterInst();
    if (inst == nullptr || !inst->IsDynamicTextInst() || !inst->HasRenderItem()) return nullptr;
    return static_cast<KivRenderItemDynamicText*>(const_cast<KivRenderItem*>(inst->GetRenderItem()));
}

// Null when the clip is not a dynamic text instance with a render item, which callers use as their
// test for a usable field.
const KivTextFieldState* State(KivCIH* field) {
    KivRenderItemDynamicText* item = Item(field);
    return item != nullptr ? &item->GetStateConst() : nullptr;
}

// Goes through Item first, so the cast below is made just for dynamic text. Fetch the pointer
// again after a call that may run scripts or write to the field.
KivTextFieldState* Writable(KivCIH* field) {
    if (Item(field) == nullptr) return nullptr;
    KivRenderItem* item = field->GetCharacterInst()->GetRenderItemWritable();
    return item != nullptr ? &static_cast<KivRenderItemDynamicText*>(item)->GetStateWritable() : nullptr;
}

// Records change bits; every change asks for a new layout.
void Changed(KivCIH* field, int32_t bits) {
    // Bits add up until the next layout, so several assignments in a row can share one.
    if (KivTextFieldState* s = Writable(field)) s->stateFlags = (s->stateFlags | bits) & ~KivTextField::kLaidOut;
}

// The nearest sprite at or above the field: where its variable lives.
KivCIH* VariableOwner(KivCIH* field) {
    // Starts at the parent, never at the field itself, and passes over clips that are neither
    // sprite nor level. Null when the chain ends without one.
    for (KivCIH* at = field->GetDisplayListParent(); at != nullptr; at = at->GetDisplayListParent()) {
        if (at->GetCharacterInst() != nullptr && (at->IsSpriteInstBase() || at->IsLevelInst())) return at;
    }
    return nullptr;
}

KivValue* Text(const char* text) { return KivString::Create(text); }

// A variable name that starts with "$" is shown as the text itself.
bool NamesItself(const VyStringC& variable) { return variable.GetLength() > 0 && variable.c_str()[0] == '$'; }

// Never null: a missing character or missing text gives an empty string, so the result can be
// assigned directly.
const char* InitialText(KivCIH* field) {
    KivCharacter* c = field->GetCharacter();
    const char* initial = c != nullptr ? c->Bytes().Text(c->Field32(kTextInitial)) : nullptr;
    return initial != nullptr ? initial : "";
}

// Null unless the font id is positive and names a character that really is a font.
const char* FontName(KivCIH* field, const KivTextFieldState& s) {
    KivMovieImage* movie = field->GetMovie();
    KivCharacter* font = movie != nullptr && s.fontId > 0 ? movie->GetCharacter(s.fontId) : nullptr;
    if (font == nullptr || font->GetType() != KivCharacterType_Font) return nullptr;
    return font->Bytes().Text(font->Field32(kFontName));
}

// The inverse of the words Set accepts, so "true" reads back as "left" and "false" as "none". Note
// the order: 1 is right and 2 is center.
const char* AutoSizeName(int32_t mode) {
    switch (mode) {
        case 0: return "left";
        case 1: return "right";
        case 2: return "center";
        default: return "none";
    }
}

// The per-tick walk under way (0 outside one) and the last one begun.
uint32_t sWalk = 0;
// Kept apart from sWalk so that numbers go on rising between walks; a field's note from the
// previous walk then does not match the present one.
uint32_t sLastWalk = 0;

}  // namespace

namespace KivTextField {

KivRect Bounds(KivCIH* field) {
    const KivTextFieldState* s = State(field);
    return s != nullptr ? s->bounds : KivRect{0, 0, 0, 0};
}

// Fills the state from the character's data, then binds the variable. If the variable holds 7 the
// field shows "7"; if it is undefined and the initial text is "0", the variable is created with
// "0".
void InitFromCharacter(KivCIH* field, KivCIH* parent) {
    KivCharacter* c = field->GetCharacter();
    KivTextFieldState* s = Writable(field);
    if (c == nullptr || s == nullptr) return;
    const char* variable = c->Bytes().Text(c->Field32(kTextVariable));
    s->textValue = InitialText(field);
    s->varValue = variable != nullptr ? variable : "";
    s->alignment = static_cast<int32_t>(c->Field32(kTextAlign));
    // 3 is the mode without auto sizing, so the box keeps its size until a script assigns another
    // mode.
    s->boxAlignment = 3;
    s->multiline = c->Field32(kTextMultiline) != 0;
    s->wordWrap = c->Field32(kTextWordWrap) != 0;
    // Bind: the text takes the variable's value, or the variable is made.
    KivCIH* owner = parent != nullptr ? parent : VariableOwner(field);
    // Such a name is shown as it stands, and no variable is looked up or made.
    if (NamesItself(s->varValue)) {
        s->textValue = s->varValue;
    } else if (owner != nullptr && !s->varValue.IsEmpty()) {
        const VyStringC name = s->varValue;
        KivValue* value = gKivActionInterpreter.LookupVariable(owner, nullptr, name, KivVar::kSearch);
        // The look-up may have changed the field, so the pointer from before it is not used again.
        s = Writable(field);
        if (value != nullptr && !value->isUndefined()) {
            VyStringC text;
            value->toString(text);
            s->textValue = text;
        } else {
            KivValue* made = Text(s->textValue.c_str());
            // Held across the assignment, so the new string cannot be freed while it is being
            // stored; the release below gives up this function's share.
            made->AddRef();
            gKivActionInterpreter.AssignVariable(owner, nullptr, name, made, KivVar::kSearch);
            made->Release();
        }
    }
    s = Writable(field);
    // Clearing kLaidOut makes the first Refresh build the layout.
    s->stateFlags = (s->stateFlags & ~kLaidOut) | 6;
}

// The outermost scope opens a walk with a new number. A nested one keeps the outer number, so a
// field that was read in the outer walk is not read again.
WalkScope::WalkScope() : mOuter(sWalk) {
    if (sWalk != 0) return;
    // 0 means no walk, so it is skipped when the counter wraps: 4294967295 is followed by 1.
    if (++sLastWalk == 0) ++sLastWalk;
    sWalk = sLastWalk;
}

WalkScope::~WalkScope() {
    // A nested scope has a nonzero mOuter and leaves the walk open for the scope around it.
    if (mOuter == 0) sWalk = 0;
}

// Pulls the bound variable into the text. Fields without a variable, or with a "$" name, have
// nothing to pull and return early.
void RefreshFromVariable(KivCIH* field) {
    const KivTextFieldState* s = State(field);
    KivCIH* owner = VariableOwner(field);
    if (s == nullptr || owner == nullptr || s->varValue.IsEmpty() || NamesItself(s->varValue)) return;
    KivCharacterTextInst* inst = field->GetDynamicTextInst();
    // Within a walk a field takes its variable once; outside a walk the look-up is made on each
    // call.
    if (sWalk != 0 && inst->GetBoundTakenIn() == sWalk) return;
    // Breaks circles: if looking up the variable leads back to this field, the inner call returns
    // and the text stays as it is for now.
    if (inst->IsTakingBound()) return;
    // Each field down a chain of bound fields is one level of the runtime's
    // nesting.
    KivValue* value = nullptr;
    {
        const KivNestingScope level;
        if (!level.Entered()) return;
        // A copy of its own, since the look-up may replace the state that holds the name.
        const VyStringC name = s->varValue;
        inst->SetTakingBound(true);
        value = gKivActionInterpreter.LookupVariable(owner, nullptr, name, KivVar::kSearch);
    }
    if (field->GetCharacterInst() != inst) return;  // the look-up gave the field another instance
    inst->SetTakingBound(false);
    // Noted after the look-up has succeeded, so a call that was turned away by the nesting limit
    // can be tried again in the same walk.
    if (sWalk != 0) inst->SetBoundTakenIn(sWalk);
    s = State(field);
    if (s == nullptr) return;
    KIV_ASSERT_AS(value != nullptr, "pValue != NULL");
    // An undefined variable shows the field's initial text again.
    VyStringC text;
    if (value == nullptr || value->isUndefined()) {
        text = InitialText(field);
    } else {
        value->toString(text);
    }
    // Unchanged text returns before the state is opened for writing, so an idle bound field costs
    // no new layout.
    if (text.Equal(s->textValue)) return;
    KivTextFieldState* w = Writable(field);
    w->textValue = text;
    w->stateFlags = (w->stateFlags | 0x206) & ~kLaidOut;
}

void Refresh(KivCIH* field) {
    // Must come before the flag test: new text clears kLaidOut, and the test below then lets the
    // layout go ahead.
    RefreshFromVariable(field);
    const KivTextFieldState* s = State(field);
    if (s == nullptr || (s->stateFlags & kLaidOut) != 0) return;
    KivRenderItemDynamicText* item = static_cast<KivRenderItemDynamicText*>(field->GetCharacterInst()->GetRenderItemWritable());
    if (item == nullptr) return;
    KivTextFieldState& w = item->GetStateWritable();
    KivCharacterTextInst* inst = field->GetDynamicTextInst();
    KIV_ASSERT_AS(field->GetMovie() != nullptr, "pParentAnim");
    // Empty text needs no host object. An auto-sized box shrinks to 4 by 4, except that word wrap
    // keeps its width, and the greatest scroll goes back to 1.
    if (w.textValue.IsEmpty()) {
        item->SetZID(nullptr);
        if (w.boxAlignment != 3) {
            if (!w.wordWrap) w.bounds.xMax = w.bounds.xMin + 4.0f;
            w.bounds.yMax = w.bounds.yMin + 4.0f;
        }
        inst->SetTextWidth(0);
        inst->SetTextHeight(0);
        inst->SetMaxScroll(1);
    } else {
        // The record goes both ways: it carries the field's state to the host function, and the
        // box, sizes, length and greatest scroll are read back from it below.
        KivTextFieldRecord r = {};
        const KivTextFormatRecord* format = w.textFormat;
        r.fontName = format != nullptr && !format->font.IsEmpty() ? format->font.c_str() : FontName(field, w);
        r.left = w.bounds.xMin;
        r.top = w.bounds.yMin;
        r.right = w.bounds.xMax;
        r.bottom = w.bounds.yMax;
        r.alignment = w.alignment;
        r.autoSize = w.boxAlignment;
        r.multiline = w.multiline ? 1 : 0;
        r.wordWrap = w.wordWrap ? 1 : 0;
        // A format colour of -1 means unset and falls back to the field's own. A set one is made
        // opaque: 0x336699 becomes 0xFF336699.
        r.textColour = format != nullptr && format->colour != -1 ? (static_cast<uint32_t>(format->colour) | 0xFF000000u)
                                                                 : w.textColor;
        r.backgroundColour = w.backgroundColor;
        r.borderColour = w.borderColor;
        r.drawsBackground = w.drawsBackground ? 1 : 0;
        r.drawsBorder = w.drawsBorder ? 1 : 0;
        r.fontSize = w.fontSize;
        r.scroll = w.scroll;
        r.text = w.textValue.c_str();
        r.stateFlags = static_cast<uint32_t>(w.stateFlags);
        // Flags equal to kConstructed count as no styles at all and are sent as 0.
        r.styleFlags = format != nullptr && format->flags != KivTextFormatRecord::kConstructed ? format->flags : 0;
        // -1 stands for a margin that no format gives.
        r.margins[0] = format != nullptr ? format->indent : -1;
        r.margins[1] = format != nullptr ? format->leftMargin : -1;
        r.margins[2] = format != nullptr ? format->rightMargin : -1;
        // The previous measurements are sent along, so if there is no host function the same
        // values are read back and nothing shifts.
        r.textWidth = inst->GetTextWidth();
        r.textHeight = inst->GetTextHeight();
        r.length = inst->GetLength();
        r.maxScroll = inst->GetMaxScroll();
        r.previous = w.zid;
        // Measured before the bounds are overwritten; the shift below needs both widths.
        const float oldWidth = w.bounds.xMax - w.bounds.xMin;
        void* made = gKivFuncs.pfnAllocateString != nullptr ? gKivFuncs.pfnAllocateString(&r) : nullptr;
        // The flags are read from the record after the call, so a change made to them by the host
        // function counts.
        item->TakeLaidOutZID(made, (r.stateFlags & static_cast<uint32_t>(kNewTextObject)) != 0);
        const float newWidth = r.right - r.left;
        w.bounds = {r.left, r.top, r.right, r.bottom};
        // Keeps the aligned edge in place when the box changes width. Going from 100 to 160, a
        // centered field moves by -30, a right-aligned one by -60 and a left-aligned one not at
        // all.
        if (w.boxAlignment != 3 && newWidth != oldWidth) {
            float shift = 0.0f;
            if (w.boxAlignment == 2) shift = -(newWidth - oldWidth) / 2.0f;
            if (w.boxAlignment == 1) shift = oldWidth - newWidth;
            if (shift != 0.0f) {
                field->GetPositionMatrixWritable().tx += shift;
                // With this mark set, a later replay of frames leaves the shifted matrix alone.
                field->SetASChanged(true);
            }
        }
        if (r.maxScroll != inst->GetMaxScroll()) {
            inst->SetMaxScroll(r.maxScroll);
            // Pulls the scroll back into range when the text gets shorter: scroll 8 becomes 3 when
            // the greatest scroll falls from 10 to 3. The limit itself is never below 1.
            w.scroll = std::min(w.scroll, std::max(1, r.maxScroll));
        }
        inst->SetTextWidth(r.textWidth);
        inst->SetTextHeight(r.textHeight);
        inst->SetLength(r.length);
    }
    // Set last, so the changes made above are not taken for a reason to lay out again.
    w.stateFlags |= kLaidOut;
}

// Walks down through sprites and drops the layout object of each text field that has one. The
// cleared kLaidOut makes the next Refresh build it anew.
void ReleaseTextFields(KivCIH* clip) {
    if (clip == nullptr || clip->GetCharacterInst() == nullptr) return;
    if (clip->IsDynamicTextInst()) {
        const KivTextFieldState* s = State(clip);
        if (s != nullptr && s->zid != nullptr) {
            auto* item = static_cast<KivRenderItemDynamicText*>(clip->GetCharacterInst()->GetRenderItemWritable());
            if (item != nullptr) {
                item->GetStateWritable().stateFlags = (item->GetStateWritable().stateFlags | 6) & ~kLaidOut;
                item->SetZID(nullptr);
            }
        }
        return;
    }
    if (!clip->HasDisplayList() || !clip->IsSpriteInstBase()) return;
    for (KivCIH* child = clip->GetDisplayList()->GetFirstItem(); child != nullptr; child = child->GetDisplayListNext()) {
        ReleaseTextFields(child);
    }
}

// `hit` tells whether the name is a text field member, which the result alone cannot: code 6
// returns null and still counts as a hit.
KivValue* Get(KivCIH* field, const VyStringC& name, bool& hit) {
    hit = false;
    const KivMemberName* member = LookupTextFieldProperty(name.c_str(), name.GetLength());
    const KivTextFieldState* s = State(field);
    KivCharacterTextInst* inst = field->GetDynamicTextInst();
    if (member == nullptr || s == nullptr || inst == nullptr) return nullptr;
    hit = true;
    // For members that depend on the layout. The state is fetched again afterwards, as Refresh may
    // look up variables and write to the field.
    auto refresh = [&] {
        if ((s->stateFlags & kLayoutChange) != 0 || (s->stateFlags & kLaidOut) == 0) Refresh(field);
        s = State(field);
    };
    switch (member->code) {
        case 1: return Text(AutoSizeName(s->boxAlignment));
        case 2: return KivBoolean::Create(s->drawsBackground);
        // The top byte is dropped, so 0xFF336699 is reported as 3368601, which is 0x336699.
        case 3: return KivInteger::Create(static_cast<int32_t>(s->backgroundColor & 0xFFFFFF));
        case 4: return KivBoolean::Create(s->drawsBorder);
        case 5: return KivInteger::Create(static_cast<int32_t>(s->borderColor & 0xFFFFFF));
        case 6: return nullptr;
        case 7:
            // The length depends on the current value of the variable but not on the layout, so
            // the cheaper refresh is enough.
            RefreshFromVariable(field);
            return KivInteger::Create(State(field)->textValue.GetLength());
        case 8: return KivValueStatics::Undefined();
        case 9: refresh(); return KivInteger::Create(inst->GetMaxScroll());
        case 10: return KivBoolean::Create(s->multiline);
        case 11: refresh(); return KivInteger::Create(State(field)->scroll);
        case 12:
            RefreshFromVariable(field);
            return Text(State(field)->textValue.c_str());
        case 13: return KivInteger::Create(static_cast<int32_t>(s->textColor & 0xFFFFFF));
        case 14:
        case 15:
            if (s->textValue.IsEmpty()) return KivInteger::Create(0);
            refresh();
            return KivFloat::Create(member->code == 14 ? inst->GetTextHeight() : inst->GetTextWidth());
        case 16: return Text("dynamic");
        case 17:
            if (s->varValue.IsEmpty()) return KivValueStatics::Undefined();
            return Text(s->varValue.c_str());
        case 18: return KivBoolean::Create(s->wordWrap);
        case 19:
        case 20: {
            refresh();
            s = State(field);
            // A fixed or word-wrapped box reports its own extent. Otherwise the size follows the
            // text, with 4 units added: a measured width of 50 reads as 54.
            const bool box = s->boxAlignment == 3 || s->wordWrap;
            const float extent = member->code == 19 ? s->bounds.yMax - s->bounds.yMin : s->bounds.xMax - s->bounds.xMin;
            const float measured = member->code == 19 ? inst->GetTextHeight() : inst->GetTextWidth();
            return KivFloat::Create(box ? std::max(0.0f, extent) : measured + 4.0f);
        }
        case 21: return KivBoolean::Create(s->mouseWheelEnabled);
        default: hit = false; return nullptr;
    }
}

// Whether the name is known is told by `hit`, not by the result: several cases store the value and
// still return false.
bool Set(KivCIH* field, const VyStringC& name, KivValue* value, bool& hit) {
    hit = false;
    const KivMemberName* member = LookupTextFieldProperty(name.c_str(), name.GetLength());
    if (member == nullptr || State(field) == nullptr || value == nullptr) return false;
    hit = true;
    KivTextFieldState* s = Writable(field);
    switch (member->code) {
        case 1: {
            VyStringC text;
            value->toString(text);
            // The change bits depend on whether the field was auto-sized before. "Center" on a
            // field in mode 3 gives mode 2 and bit 8; from another mode it gives bit 16. An
            // unknown word keeps the mode.
            const int32_t before = s->boxAlignment;
            if (strcasecmp(text.c_str(), "left") == 0 || strcasecmp(text.c_str(), "true") == 0) s->boxAlignment = 0;
            if (strcasecmp(text.c_str(), "center") == 0) s->boxAlignment = 2;
            if (strcasecmp(text.c_str(), "right") == 0) s->boxAlignment = 1;
            if (strcasecmp(text.c_str(), "false") == 0 || strcasecmp(text.c_str(), "none") == 0) s->boxAlignment = 3;
            Changed(field, (before == 3 ? 8 : 16) | kLayoutChange);
            return true;
        }
        case 2: s->drawsBackground = value->toBool(); Changed(field, 32); return false;
        case 3: s->backgroundColor = static_cast<uint32_t>(value->toInteger()); Changed(field, 64); return false;
        case 4: s->drawsBorder = value->toBool(); Changed(field, 128); return false;
        case 5: s->borderColor = static_cast<uint32_t>(value->toInteger()); Changed(field, 256); return false;
        case 6:
        case 8:
        // These members take the assignment without storing anything.
        case 16: return true;
        case 10: s->multiline = value->toBool(); return false;
        case 11: {
            // The greatest scroll is a result of the layout, so the layout has to be current
            // before the value is clamped. With a maximum of 5, an assigned 9 becomes 5 and -2
            // becomes 1.
            if ((s->stateFlags & kLaidOut) == 0) Refresh(field);
            s = Writable(field);
            const int32_t maxScroll = field->GetDynamicTextInst()->GetMaxScroll();
            // Lines count from 1: nothing below (the wheel turned down
            // assigns a negative amount) reaches the layout.
            const int32_t scroll = std::max(std::min(value->toInteger(), maxScroll), 1);
            if (scroll != s->scroll) {
                s->scroll = scroll;
                Changed(field, 0x204);
            }
            return false;
        }
        case 12: {
            VyStringC text;
            value->toString(text);
            // Assigning the same text ends here, before the variable is written or a layout is
            // asked for.
            if (text.Equal(s->textValue)) return true;
            s->textValue = text;
            // The name is copied because the assignment may run scripts that replace the state.
            // The variable receives the assigned value itself, not its text form.
            const VyStringC variable = s->varValue;
            if (!variable.IsEmpty()) {
                if (KivCIH* owner = VariableOwner(field)) {
                    gKivActionInterpreter.AssignVariable(owner, nullptr, variable, value, KivVar::kSearch);
                }
            }
            Changed(field, 0x204);
            return true;
        }
        case 13:
            // The given top byte is replaced, so script colours are always opaque here.
            s->textColor = 0xFF000000u | (static_cast<uint32_t>(value->toInteger()) & 0xFFFFFF);
            Changed(field, 1024);
            return false;
        case 17: {
            VyStringC text;
            value->toString(text);
            if (text.Equal(s->varValue)) return true;
            s->varValue = text;
            // Takes the value of the newly named variable now, so the text does not have to wait
            // for the next refresh.
            RefreshFromVariable(field);
            Changed(field, 0x204);
            return true;
        }
        case 18: s->wordWrap = value->toBool(); Changed(field, 0x1004); return false;
        case 19:
        case 20: {
            // Undefined and negative sizes leave the box alone, while 0 is accepted. The top left
            // corner stays: with yMin at 10, a height of 30 puts yMax at 40.
            if (value->isUndefined()) return false;
            const float v = value->toFloat();
            if (v < 0.0f) return true;
            if (member->code == 19) {
                s->bounds.yMax = s->bounds.yMin + v;
                Changed(field, 0x2004);
            } else {
                s->bounds.xMax = s->bounds.xMin + v;
                Changed(field, 0x4004);
            }
            return true;
        }
        case 21: {
            s->mouseWheelEnabled = value->toBool();
            KivAnimationTarget* target = KivClipContext::Target();
            // The membership test keeps a repeated assignment from joining twice, and the input
            // set is joined just when the mouse listener set took the field.
            if (s->mouseWheelEnabled && target != nullptr && !target->GetMouseListenerSet().Contains(field) &&
                field->JoinSet(target->GetMouseListenerSet())) {
                field->JoinSet(target->GetInputSet());
            }
            return false;
        }
        default: return false;  // length, maxscroll, textHeight, textWidth are read-only
    }
}

// --- text formats ------------------------------------------------------------------

namespace {

using TF = KivTextFormatRecord;
constexpr uint32_t kStylesSet = TF::kBoldSet | TF::kItalicSet | TF::kUnderlineSet;

// Null when the clip has no dynamic text item, so the format functions need a single test.
KivRenderItemDynamicText* WritableItem(KivCIH* field) {
    if (Item(field) == nullptr) return nullptr;
    return static_cast<KivRenderItemDynamicText*>(field->GetCharacterInst()->GetRenderItemWritable());
}

// What the field itself says of its look: its font character's name, its
// alignment and its size.
void TakeFieldLook(KivCIH* field, const KivTextFieldState& s, TF& format) {
    // Overwrites font, alignment and size, so it has to run after the other parts of the format
    // are filled in.
    const char* font = FontName(field, s);
    format.font = font != nullptr ? font : "";
    format.align = s.alignment;
    format.fSize = s.fontSize;
}

KivValue* NewFormat(const TF& record) {
    KivTextFormat* format = new KivTextFormat(record);
    return format != nullptr ? static_cast<KivValue*>(format) : KivValueStatics::Undefined();
}

}  // namespace

KivValue* GetNewTextFormat(KivCIH* field) {
    KIV_ASSERT_AS(field->IsDynamicTextInst(), "IsDynamicTextInst()");
    KivRenderItemDynamicText* item = WritableItem(field);
    const TF* own = item != nullptr ? item->GetTextFormatWritable() : nullptr;
    if (own == nullptr) return KivValueStatics::Undefined();
    // Works on a copy, so filling in the blanks here does not change the field's own format.
    TF format = *own;
    const KivTextFieldState& s = item->GetStateConst();
    if (format.colour == -1) format.colour = static_cast<int32_t>(s.textColor);
    TakeFieldLook(field, s, format);
    return NewFormat(format);
}

KivValue* GetTextFormat(KivCIH* field) {
    KivRenderItemDynamicText* item = WritableItem(field);
    const TF* own = item != nullptr ? item->GetTextFormatWritable() : nullptr;
    if (own == nullptr) return KivValueStatics::Undefined();
    TF format;
    // Defaults go in before the merge, so the field's own format is laid over them and not the
    // other way round.
    format.fSize = 0;
    format.align = TF::kLeft;
    format.indent = format.leftMargin = format.rightMargin = 0;
    format.Merge(*own);
    // Marks bold, italic and underline as set, so the result states each of them even when the
    // field's format left them open.
    format.flags |= kStylesSet;
    const KivTextFieldState& s = item->GetStateConst();
    if (format.colour == -1) format.colour = static_cast<int32_t>(s.textColor & 0xFFFFFFu);
    TakeFieldLook(field, s, format);
    return NewFormat(format);
}

void SetTextFormat(KivCIH* field, KivValue* value) {
    // Values that are not text formats are ignored without a sign to the caller.
    if (value == nullptr || !value->isTextFormat()) return;
    TF& given = static_cast<KivTextFormat*>(value)->Record();
    KivRenderItemDynamicText* item = WritableItem(field);
    TF* own = item != nullptr ? item->GetTextFormatWritable() : nullptr;
    if (own == nullptr) return;
    // -1 means no size was given and is left alone; 0 or another negative size is raised to 1. The
    // record is the script's own object, so the script sees the raised size too.
    if (given.fSize != -1.0f && given.fSize <= 0.0f) given.fSize = 1.0f;
    // Taken before the merge and written back after it, so the field ends with the styles of both
    // formats whatever the merge does to the flags.
    const uint32_t flags = own->flags | given.flags;
    own->Merge(given);
    own->flags = flags;
    KivTextFieldState& s = item->GetStateWritable();
    int32_t changes = 0;
    // The colour itself is not copied into the state: Refresh takes it from the format ahead of
    // the field's text colour.
    if (given.colour != -1) changes |= 0x10400;
    if (given.fSize != -1.0f) {
        s.fontSize = given.fSize;
        changes |= 0x10004;
    }
    if (given.align != TF::kNone) {
        s.alignment = given.align;
        changes |= 0x20004;
    }
    // A format that gives no colour, size or alignment asks for no new layout here.
    if (changes != 0) s.stateFlags = (s.stateFlags | changes) & ~kLaidOut;
}

}  // namespace KivTextField
