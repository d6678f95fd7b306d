// UTF-8 reading of runtime strings: well-formed text by characters, and
// malformed text (as movies and loaded files may carry) decoded without
// reading past the terminator.
#include <gtest/gtest.h>

#include <cstring>

#include "kiv/script/string/vy_string.h"
#include "tests/kiv/script/string/string_fixture.h"

namespace {

// Checks reading, writing, counting and slicing of UTF-8 text, with byte offsets and character
// indexes kept apart. Malformed input decodes to the replacement character held here, and the
// tests pin down how many bytes each bad sequence uses up. That number matters because counting
// and skipping must agree on it: a walk over all characters has to land exactly on the terminator.
constexpr uint32_t kBad = kVyStringReplacementCharacter;

TEST_F(StringTest, DecodesOneCharacterAtATime) {
    struct Case {
        const char* what;
        const char* bytes;
        uint32_t codePoint;
        int32_t size;
    };
    // A cut sequence uses up the lead and the continuation bytes that are there, so the byte that
    // broke it is decoded next. A byte that cannot lead uses up one. Overlong and too large forms
    // use up their full length: C0 AF would give 0x2F, a slash, and F4 90 80 80 would give
    // 0x110000. Literals such as "\xE2" "A" are split because A would otherwise be read as another
    // hex digit.
    const Case cases[] = {
        {"ascii", "A", 'A', 1},
        {"two bytes", "\xC3\xA9", 0xE9, 2},
        {"three bytes", "\xE2\x82\xAC", 0x20AC, 3},
        {"four bytes", "\xF0\x9F\x98\x80", 0x1F600, 4},
        {"largest", "\xF4\x8F\xBF\xBF", 0x10FFFF, 4},
        {"cut by the terminator", "\xE2\x82", kBad, 2},
        {"cut right after the lead", "\xF0", kBad, 1},
        {"cut by an ascii byte", "\xE2" "A", kBad, 1},
        {"continuation as lead", "\x80" "A", kBad, 1},
        {"0xFF lead", "\xFF", kBad, 1},
        {"0xF8 lead", "\xF8\x88\x80\x80\x80", kBad, 1},
        {"overlong slash", "\xC0\xAF", kBad, 2},
        {"overlong three", "\xE0\x80\xAF", kBad, 3},
        {"past U+10FFFF", "\xF4\x90\x80\x80", kBad, 4},
    };
    for (const Case& c : cases) {
        uint32_t codePoint = 0;
        const char* next = VyStringC::UTF8_GetNextCharacter(c.bytes, &codePoint);
        EXPECT_EQ(codePoint, c.codePoint) << c.what;
        EXPECT_EQ(next - c.bytes, c.size) << c.what;
        EXPECT_LE(next - c.bytes, static_cast<long>(std::strlen(c.bytes))) << c.what;
        EXPECT_EQ(VyStringC::UTF8_GetCharacterSize(c.bytes), c.size) << c.what;
    }
    // Starts at 1, so the 0 checked below must have been written by the call.
    uint32_t codePoint = 1;
    const char* end = "";
    EXPECT_EQ(VyStringC::UTF8_GetNextCharacter(end, &codePoint), end);  // stays on the terminator
    EXPECT_EQ(codePoint, 0u);
}

TEST_F(StringTest, EncodesByCodePointSize) {
    struct Case {
        uint32_t codePoint;
        const char* bytes;
    };
    // Both sides of each size change: 0x7F is the last one-byte value, 0x7FF the last of two bytes
    // and 0xFFFF the last of three.
    const Case cases[] = {
        {0x41, "A"}, {0x7F, "\x7F"}, {0x80, "\xC2\x80"}, {0x7FF, "\xDF\xBF"}, {0x800, "\xE0\xA0\x80"},
        {0xFFFF, "\xEF\xBF\xBF"}, {0x10000, "\xF0\x90\x80\x80"}, {0x10FFFF, "\xF4\x8F\xBF\xBF"},
    };
    for (const Case& c : cases) {
        VyStringC s;
        s.SetCharacter(c.codePoint);
        EXPECT_STREQ(s.c_str(), c.bytes) << std::hex << c.codePoint;
        EXPECT_EQ(VyStringC::UTF8_GetCharacterSize(c.codePoint), s.GetLength());
        EXPECT_EQ(VyStringC::UTF8_GetCharacter(s.c_str()), c.codePoint);
    }
    VyStringC invalid;
    invalid.SetCharacter(0x110000);  // reported; stands as U+FFFD
    EXPECT_STREQ(invalid.c_str(), "\xEF\xBF\xBD");
    EXPECT_TRUE(VyStringC::UTF8_IsValid(0x10FFFF));
    EXPECT_FALSE(VyStringC::UTF8_IsValid(0x110000));

    char buffer[] = "a\xC3\xA9z";
    // 0xE9 and 0xFC both take two bytes, so the z behind them stays in place. The three bytes of
    // 0x20AC would overwrite it.
    VyStringC::UTF8_SetCharacter(buffer + 1, 0xFC);  // same size: overwritten
    EXPECT_STREQ(buffer, "a\xC3\xBCz");
    VyStringC::UTF8_SetCharacter(buffer + 1, 0x20AC);  // another size: reported, unchanged
    EXPECT_STREQ(buffer, "a\xC3\xBCz");
}

TEST_F(StringTest, CountsSkipsAndSlicesByCharacters) {
    VyStringC s("h\xC3\xA9llo \xE2\x82\xAC!");  // h é l l o ␠ € !
    EXPECT_EQ(s.UTF8_GetLength(), 8);
    // Eight characters in eleven bytes: é takes one extra byte and € two.
    EXPECT_EQ(s.GetLength(), 11);
    EXPECT_EQ(s.UTF8_GetCharacterAt(1), 0xE9);
    EXPECT_EQ(s.UTF8_GetCharacterAt(6), 0x20AC);
    EXPECT_EQ(s.UTF8_GetCharacterAt(8), -1);
    EXPECT_EQ(s.UTF8_GetCharacterAt(-1), -1);
    // The index just past the last character is allowed and gives the terminator; one further
    // gives null.
    EXPECT_EQ(s.UTF8_GetPointer(8), s.c_str() + 11);
    EXPECT_EQ(s.UTF8_GetPointer(9), nullptr);
    EXPECT_EQ(VyStringC::UTF8_Skip(s.c_str(), 20), nullptr);
    EXPECT_STREQ(s.UTF8_Mid(6).c_str(), "\xE2\x82\xAC!");
    EXPECT_STREQ(s.UTF8_Mid(1, 2).c_str(), "\xC3\xA9l");
    // As with Mid, the range covers positions -1 and 0, so just the first character is left.
    EXPECT_STREQ(s.UTF8_Mid(-1, 2).c_str(), "h");
    EXPECT_STREQ(s.UTF8_Mid(7, 5).c_str(), "!");
    EXPECT_STREQ(s.UTF8_Mid(8, 1).c_str(), "");
    // The result is a character index: € is character 6 but starts at byte 7.
    EXPECT_EQ(s.UTF8_Find("\xE2\x82\xAC", 0), 6);
    EXPECT_EQ(s.UTF8_Find("l", 3), 3);
    EXPECT_EQ(s.UTF8_Find("h", 1), -1);
    EXPECT_EQ(s.UTF8_Find("!", 30), -1);
    VyStringC t("<");
    // The count is in characters, so 3 takes é, € and a, six bytes in all. A count beyond the
    // source takes what is there.
    t.UTF8_Append("\xC3\xA9\xE2\x82\xAC" "abc", 3);
    EXPECT_STREQ(t.c_str(), "<\xC3\xA9\xE2\x82\xAC" "a");
    t.UTF8_Append("xy", 10);
    EXPECT_STREQ(t.c_str(), "<\xC3\xA9\xE2\x82\xAC" "axy");
}

TEST_F(StringTest, MalformedTextStopsAtTheTerminator) {
    // Each text ends in a lead byte that promises more bytes than remain.
    const char* const texts[] = {"abc\xF0", "\xE2\x82", "ok\xC3", "\xF4\x8F\xBF"};
    for (const char* text : texts) {
        VyStringC s(text);
        const int32_t count = s.UTF8_GetLength();
        // A cut sequence counts as one character however many of its bytes are present: "abc\xF0"
        // has four characters, "\xF4\x8F\xBF" one.
        EXPECT_GE(count, 1) << text;
        EXPECT_LE(count, s.GetLength());
        // Walking every character ends exactly on the terminator.
        const char* end = VyStringC::UTF8_Skip(s.c_str(), count);
        EXPECT_EQ(end, s.c_str() + s.GetLength()) << text;
        EXPECT_EQ(s.UTF8_GetCharacterAt(count - 1), static_cast<int32_t>(kBad)) << text;
    }
    EXPECT_EQ(VyStringC("\x80\x80\x80").UTF8_GetLength(), 3);  // each stray byte is one character
}

TEST_F(StringTest, CaseChangesTouchOnlyAscii) {
    VyStringC s("\xC3\x89t\xC3\xA9 ABC xyz");
    s.UTF8_MakeLower();
    // É keeps its upper-case form, because bytes above 0x7F are left alone and no sequence can be
    // damaged.
    EXPECT_STREQ(s.c_str(), "\xC3\x89t\xC3\xA9 abc xyz");
    s.UTF8_MakeUpper();
    EXPECT_STREQ(s.c_str(), "\xC3\x89T\xC3\xA9 ABC XYZ");
}

}  // namespace
