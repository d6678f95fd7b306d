// Dynamic text fields: their state (kept in the field's render item), the
// binding to a script variable, the layout through the host's text objects
// and the script members of the text-field table.
#pragma once

#include <cstdint>

#include "kiv/movie/data/kiv_geometry.h"

class KivCIH;
class KivValue;
class VyStringC;

// The record the host's pfnAllocateString gets for a layout: the host
// creates its text object from it and may write back the fields marked out.
struct KivTextFieldRecord {
    const char* fontName;
    float left, top, right, bottom;  // in and out
    int32_t alignment;
    int32_t autoSize;  // 0 left, 1 right, 2 center, 3 none
    int32_t multiline;
    int32_t wordWrap;
    uint32_t textColour;  // 0xAARRGGBB
    uint32_t backgroundColour;
    uint32_t borderColour;
    int32_t drawsBackground;
    int32_t drawsBorder;
    float fontSize;
    int32_t scroll;
    int32_t reserved;
    const char* text;
    uint32_t stateFlags;
    uint32_t styleFlags;
    int32_t margins[3];
    float textWidth;   // out
    float textHeight;  // out
    float length;      // out
    int32_t maxScroll; // out
    void* previous;
};

namespace KivTextField {

// Laid out since the last change (state flag 1).
constexpr int32_t kLaidOut = 0x1;
// A change that needs a new layout.
constexpr int32_t kLayoutChange = 0x4;
// The change bits (2 and 4) on which the host makes a new text object,
// releasing the one the record names as the previous.
constexpr int32_t kNewTextObject = 0x6;

KivRect Bounds(KivCIH* field);
// The placement of a field from its text character: initial text, variable,
// alignment, multiline and word wrap; then the variable is bound.
void InitFromCharacter(KivCIH* field, KivCIH* parent);
// Takes the bound variable's value as the text (when the variable exists).
// A variable may name another field's text, which takes its own variable
// first; a field met again on that chain (a cycle), or past the runtime's
// nesting bound down it (reported), is read as it stands.
void RefreshFromVariable(KivCIH* field);

// The per-tick walk: while one lives, each field takes its variable's value
// once, so fields bound to each other's texts cost one look-up each a frame
// (scripts do not run during the walk; outside it every read looks again).
class WalkScope {
  public:
    WalkScope();
    ~WalkScope();
    WalkScope(const WalkScope&) = delete;
    WalkScope& operator=(const WalkScope&) = delete;

  private:
    uint32_t mOuter;
};
// Lays the field out through the host when a change asks for it.
void Refresh(KivCIH* field);
// Gives the host text objects of the clip's subtree back.
void ReleaseTextFields(KivCIH* clip);

// The text-field table: null when `name` is not one of its members; Set
// reports whether a member of the table was hit and whether the assignment
// was consumed.
KivValue* Get(KivCIH* field, const VyStringC& name, bool& hit);
bool Set(KivCIH* field, const VyStringC& name, KivValue* value, bool& hit);

// The text-format methods: a new TextFormat from the field's format and
// its own font, colour, alignment and size; the same with every style
// marked as set (the field's current look); and applying a format to the
// field (styles are OR-ed, so a style once on stays on).
KivValue* GetNewTextFormat(KivCIH* field);
KivValue* GetTextFormat(KivCIH* field);
void SetTextFormat(KivCIH* field, KivValue* format);

}  // namespace KivTextField
