// Layout settings a text draw list follows (wrap and clip rectangles,
// justification, the word-wrap rule) and the word-wrap rules themselves.
// A word-wrap function gets the first character of the current line in a
// zero-terminated UTF-16 text and the index of the first character that
// did not fit; it returns the index at which the next line starts, 0 when
// no break was found before the trigger.
#pragma once

#include <cstdint>

#include "engine/core/resource/resource_descriptor.h"

namespace qv::graphics::font {

class Layout;
using WordWrapFunction = int32_t (*)(const Layout* layout, const char16_t* text, int32_t triggerPos);

struct LayoutRect {
    float minX = 0.0f;
    float maxX = 0.0f;
    float minY = 0.0f;
    float maxY = 0.0f;
};

class Layout {
  public:
    enum Justification : int32_t { JUSTIFY_LEFT = -1, JUSTIFY_CENTER = 0, JUSTIFY_RIGHT = 1 };

    static ResourceDescriptor GetResourceDescriptor() { return ResourceDescriptor(sizeof(Layout), alignof(Layout)); }
    static ResourceDescriptor GetResourceDescriptor(int32_t) { return GetResourceDescriptor(); }
    static ResourceDescriptor GetResourceDescriptor(int32_t, const LayoutRect&) { return GetResourceDescriptor(); }
    static ResourceDescriptor GetResourceDescriptor(int32_t, const LayoutRect&, WordWrapFunction) {
        return GetResourceDescriptor();
    }
    // Each takes the current default word-wrap function unless given one.
    static Layout* Initialize(void* memory);
    static Layout* Initialize(void* memory, int32_t justification);
    static Layout* Initialize(void* memory, int32_t justification, const LayoutRect& wrapRect);
    static Layout* Initialize(void* memory, int32_t justification, const LayoutRect& wrapRect,
                              WordWrapFunction wrap);
    // Zeroes the record: justification 0 and no function until initialised again.
    static void Release(Layout* layout);

    LayoutRect mWrapRect;
    LayoutRect mClipRect;
    int32_t mJustification = JUSTIFY_LEFT;
    WordWrapFunction mWordWrap = nullptr;
    bool mWrapEnabled = false;
    bool mClipEnabled = false;
};

void SetDefaultWordWrapFunction(WordWrapFunction wrap);
WordWrapFunction GetDefaultWordWrapFunction();

// Breaks after the last white space or break-after character (",.)]>}+-:;=")
// that ends a word before the trigger.
int32_t WordWrapEnglish(const Layout* layout, const char16_t* text, int32_t triggerPos);
// Breaks after the last space, hyphen, line feed or carriage return before
// the trigger, else inside the word at the trigger.
int32_t WordWrapLikeFlash(const Layout* layout, const char16_t* text, int32_t triggerPos);
int32_t WordWrapAtTrigger(const Layout* layout, const char16_t* text, int32_t triggerPos);

const char16_t* WCharSearch(const char16_t* text, char16_t c);
bool IsWhiteSpace(uint32_t c);

}  // namespace qv::graphics::font
