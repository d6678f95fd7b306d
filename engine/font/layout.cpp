// Layout records and the library's word-wrap rules.
#include "engine/font/layout.h"

#include <cstring>
#include <new>

#include "engine/core/debug/assert.h"

namespace qv::graphics::font {

namespace {

// Fills layout records in memory the caller provides and finds line breaks in text. Initialize
// copies the default rule held here into the record, so a later SetDefaultWordWrapFunction affects
// only records initialised afterwards. WordWrapEnglish and WordWrapLikeFlash check their
// arguments, then scan backwards from the trigger and stop at the first break they accept.
WordWrapFunction sDefaultWordWrap = &WordWrapEnglish;

const char16_t kBreakAfter[] = u",.)]>}+-:;=";

int32_t Length(const char16_t* text) {
    int32_t n = 0;
    while (text[n] != 0) ++n;
    return n;
}

// Both rules check their input the same way; false when they cannot go on.
bool CheckWrapArguments(const char16_t* string, int32_t triggerPos) {
    QV_ASSERT_MSG(string != 0, "NULL input string.");
    if (string == nullptr) return false;
    const int32_t length = Length(string);
    QV_ASSERT_MSG((triggerPos >= 0) && (triggerPos < static_cast<int>(length)),
                  "Trigger index out of range (0 <= %d < %d).", triggerPos, length);
    // The terminator's own index is rejected, so the trigger names a real character: for "abc", 0
    // to 2 pass and 3 fails, and an empty text fails with any index.
    return triggerPos >= 0 && triggerPos < length;
}

}  // namespace

Layout* Layout::Initialize(void* memory) {
    return Initialize(memory, JUSTIFY_LEFT);
}

Layout* Layout::Initialize(void* memory, int32_t justification) {
    Layout* layout = static_cast<Layout*>(memory);
    QV_ASSERT(layout != NULL);
    if (layout == nullptr) return nullptr;
    // Construction resets the whole record, so the wrap overload calls this first and writes its
    // rectangle and flag afterwards.
    layout = new (memory) Layout();
    layout->mJustification = justification;
    layout->mWordWrap = sDefaultWordWrap;
    return layout;
}

Layout* Layout::Initialize(void* memory, int32_t justification, const LayoutRect& wrapRect) {
    return Initialize(memory, justification, wrapRect, sDefaultWordWrap);
}

Layout* Layout::Initialize(void* memory, int32_t justification, const LayoutRect& wrapRect, WordWrapFunction wrap) {
    Layout* layout = Initialize(memory, justification);
    if (layout == nullptr) return nullptr;
    layout->mWrapRect = wrapRect;
    layout->mWrapEnabled = true;
    layout->mWordWrap = wrap;
    return layout;
}

void Layout::Release(Layout* layout) {
    if (layout) std::memset(static_cast<void*>(layout), 0, sizeof(Layout));
}

void SetDefaultWordWrapFunction(WordWrapFunction wrap) {
    QV_ASSERT_MSG(wrap != 0, "Cannot have a NULL default word wrap function.");
    sDefaultWordWrap = wrap;
}

WordWrapFunction GetDefaultWordWrapFunction() { return sDefaultWordWrap; }

bool IsWhiteSpace(uint32_t c) {
    // Each value fits in one UTF-16 unit, so text can be tested unit by unit.
    return (c >= 9 && c <= 13) || c == 32 || c == 133 || c == 160 || c == 5760 || c == 6158 ||
           (c >= 8192 && c <= 8202) || c == 8232 || c == 8233 || c == 8239 || c == 8287 || c == 12288;
}

const char16_t* WCharSearch(const char16_t* text, char16_t c) {
    const char16_t* stringPtr = text;
    QV_ASSERT_MSG(stringPtr != 0, "qv::font::WCharSearch, Error: NULL Pointer passed as the String parameter");
    if (stringPtr == nullptr) return nullptr;
    // The terminator ends the loop before the comparison, so a search for 0 gives null.
    for (; *stringPtr != 0; ++stringPtr)
        if (*stringPtr == c) return stringPtr;
    return nullptr;
}

int32_t WordWrapEnglish(const Layout*, const char16_t* string, int32_t triggerPos) {
    if (!CheckWrapArguments(string, triggerPos)) return 0;
    const char16_t c = string[triggerPos];
    bool punct = WCharSearch(kBreakAfter, c) != nullptr;
    bool word = !IsWhiteSpace(c) && !punct;
    // With "one two" and trigger 5 ('w'), the scan passes 't', meets the space at 3 and returns 4,
    // the start of "two".
    for (int32_t i = triggerPos - 1; i >= 0; --i) {
        const char16_t ch = string[i];
        if (IsWhiteSpace(ch)) {
            // White space counts only when a word or punctuation lies between it and the trigger;
            // otherwise the scan goes on through the blanks.
            if (word || punct) return i + 1;
        } else if (WCharSearch(kBreakAfter, ch) != nullptr) {
            if (word) return i + 1;
            // Punctuation with no word after it stays with the word before: "x ab)." with trigger
            // 5 passes ')', 'b' and 'a' and returns 2.
            punct = true;
        } else {
            word = true;
        }
    }
    return 0;
}

int32_t WordWrapLikeFlash(const Layout*, const char16_t* string, int32_t triggerPos) {
    if (!CheckWrapArguments(string, triggerPos)) return 0;
    for (int32_t i = triggerPos - 1; i >= 0; --i) {
        const char16_t ch = string[i];
        if (ch == 32 || ch == 45 || ch == 10 || ch == 13) return i + 1;
    }
    // Without a break the word is split at the trigger, so the result is 0 only for trigger 0 or
    // rejected arguments.
    return triggerPos;
}

int32_t WordWrapAtTrigger(const Layout*, const char16_t*, int32_t triggerPos) { return triggerPos; }

}  // namespace qv::graphics::font
