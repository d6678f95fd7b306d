// Layout records and the word-wrap rules.
#include <gtest/gtest.h>

#include "engine/font/layout.h"
#include "tests/support/dispatch_capture.h"
#include "tests/support/needs_assertions.h"

namespace {

namespace font = qv::graphics::font;

// The trigger is the index of the character that no longer fits; the result is the index where the
// next line starts, with 0 for no break. In "hello world" trigger 8 is the 'r', and the break goes
// back to the 'w' at 6. The Flash-like rule differs for a lone long word: it breaks at the trigger
// where the English one returns 0.
TEST(WordWrap, RulesOnATableOfTexts) {
    struct Case {
        font::WordWrapFunction rule;
        const char16_t* text;
        int32_t trigger;
        int32_t expected;
    } cases[] = {
        {&font::WordWrapEnglish, u"hello world", 8, 6},
        {&font::WordWrapEnglish, u"hello world", 6, 6},
        {&font::WordWrapEnglish, u"hello world", 5, 0},  // blanks at the trigger stay on the line
        {&font::WordWrapEnglish, u"a,b", 2, 2},          // break after the comma
        {&font::WordWrapEnglish, u"one-two", 4, 4},
        {&font::WordWrapEnglish, u"(x", 1, 0},           // an opening parenthesis breaks nothing
        {&font::WordWrapEnglish, u"word  ", 5, 0},
        {&font::WordWrapEnglish, u"ab cd", 4, 3},
        {&font::WordWrapEnglish, u"supercalifragilistic", 12, 0},  // one over-long word: no break
        {&font::WordWrapEnglish, u"\u00e9t\u00e9 \u00e0 Paris", 4, 4},  // multi-byte letters are letters
        {&font::WordWrapEnglish, u"\u4e2d\u6587\u3000\u5b57", 3, 3},    // ideographic space is white space
        {&font::WordWrapEnglish, u"x\u00a0y", 2, 2},  // a no-break space still counts as white space
        {&font::WordWrapLikeFlash, u"hello world", 8, 6},
        {&font::WordWrapLikeFlash, u"helloworld", 7, 7},  // inside the word at the trigger
        {&font::WordWrapLikeFlash, u"a-b", 2, 2},
        {&font::WordWrapLikeFlash, u"ab\ncd", 4, 3},
        {&font::WordWrapLikeFlash, u"a,b", 2, 2},
        {&font::WordWrapAtTrigger, u"hello world", 8, 8},
    };
    for (const Case& c : cases) {
        // A fresh capture for each row, so that a stray assertion is charged to the text that
        // raised it.
        zqtest::DispatchCapture capture;
        EXPECT_EQ(c.rule(nullptr, c.text, c.trigger), c.expected)
            << std::u16string(c.text).size() << " trigger " << c.trigger;
        EXPECT_TRUE(capture.asserts.empty());
    }
}

TEST(WordWrap, RefusesTriggersOutsideTheTextAndNullTexts) {
    ZQ_NEEDS_ASSERTIONS();
    for (font::WordWrapFunction rule : {&font::WordWrapEnglish, &font::WordWrapLikeFlash}) {
        zqtest::DispatchCapture capture;
        // Valid triggers for "abc" are 0 to 2. A refusal returns 0, the same as finding no break,
        // so only the message tells the two apart.
        EXPECT_EQ(rule(nullptr, u"abc", 3), 0);
        EXPECT_TRUE(capture.ReportedMessage("Trigger index out of range (0 <= 3 < 3)."));
        EXPECT_EQ(rule(nullptr, u"", 0), 0);  // an empty text has no valid trigger
        EXPECT_EQ(rule(nullptr, nullptr, 0), 0);
        EXPECT_TRUE(capture.ReportedMessage("NULL input string."));
    }
}

TEST(WordWrap, WhiteSpaceAndSearch) {
    // Takes both ends of the ranges 9 to 13 and 8192 to 8202; the second list probes their outer
    // neighbours 8, 14 and 8203.
    for (uint32_t c : {9u, 13u, 32u, 133u, 160u, 5760u, 6158u, 8192u, 8202u, 8232u, 8233u, 8239u, 8287u, 12288u})
        EXPECT_TRUE(font::IsWhiteSpace(c)) << c;
    for (uint32_t c : {8u, 14u, 33u, 8203u, 65279u}) EXPECT_FALSE(font::IsWhiteSpace(c)) << c;
    const char16_t* breaks = u",.)]>}+-:;=";
    // The result points into the searched string: '=' is the last of its 11 characters. A miss
    // gives null, not a pointer to the terminator.
    EXPECT_EQ(font::WCharSearch(breaks, u'='), breaks + 10);
    EXPECT_EQ(font::WCharSearch(breaks, u'('), nullptr);
}

TEST(LayoutRecord, TakesTheDefaultRuleWhenInitialised) {
    alignas(8) unsigned char before[sizeof(font::Layout)], after[sizeof(font::Layout)];
    // Made before the default changes. It must keep the English rule, since a record takes its
    // rule once, at initialisation. Without a rectangle, wrapping stays off.
    font::Layout* early = font::Layout::Initialize(before, font::Layout::JUSTIFY_RIGHT);
    font::SetDefaultWordWrapFunction(&font::WordWrapLikeFlash);
    const font::LayoutRect rect{0, 100, 0, 50};
    font::Layout* late = font::Layout::Initialize(after, font::Layout::JUSTIFY_CENTER, rect);
    // The default is shared by the whole program, so it is put back at once for whatever runs
    // next.
    font::SetDefaultWordWrapFunction(&font::WordWrapEnglish);
    EXPECT_EQ(early->mWordWrap, &font::WordWrapEnglish);
    EXPECT_EQ(early->mJustification, 1);
    EXPECT_FALSE(early->mWrapEnabled);
    EXPECT_EQ(late->mWordWrap, &font::WordWrapLikeFlash);
    EXPECT_TRUE(late->mWrapEnabled);
    EXPECT_FLOAT_EQ(late->mWrapRect.maxX, 100.0f);
    font::Layout::Release(late);
    // Release resets the record in place. The bytes belong to this function's own buffer, so its
    // fields can still be read.
    EXPECT_EQ(late->mJustification, 0);
    EXPECT_EQ(late->mWordWrap, nullptr);

    zqtest::DispatchCapture capture;
    font::SetDefaultWordWrapFunction(nullptr);
    EXPECT_EQ(capture.ReportedMessage("Cannot have a NULL default word wrap function."), zqtest::kDebugChecksCompiled);
    font::SetDefaultWordWrapFunction(&font::WordWrapEnglish);
}

}  // namespace
