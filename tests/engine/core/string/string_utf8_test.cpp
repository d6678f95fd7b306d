// The multi-byte character layer of the 8-bit string: decoding and encoding
// tables, reports on malformed input, truncated sequences, and the members
// that address a string by character index.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/engine/core/string/string_test_support.h"
#include "tests/support/needs_assertions.h"

namespace {

using qv::core::String;
using string_test::StringTest;
using string_test::Text;

using StringUtf8Test = StringTest;
constexpr uint32_t npos = String::npos;

// The characters start at bytes 0, 1 and 3, and the terminator is at byte 6. The index tests below
// rely on these offsets.
const char kAeEuro[] = "a\xC3\xA9\xE2\x82\xAC";  // a, é, €: 1 + 2 + 3 bytes

TEST_F(StringUtf8Test, DecodeTable) {
    struct Case {
        const char* bytes;
        // Malformed input still has a defined value, made from the payload bits. For C3 41 that is
        // 3 << 6 plus 0x41 & 0x3F, so 0xC0 + 1 = 0xC1.
        int32_t codePoint;
        // Bytes the decoder steps over. The empty string gives 1, because its terminator is read
        // as a character of value 0.
        uint32_t size;
        const char* report;  // null: no report
    };
    const Case cases[] = {
        {"A", 0x41, 1, nullptr},
        {"\xC3\xA9", 0xE9, 2, nullptr},
        {"\xE2\x82\xAC", 0x20AC, 3, nullptr},
        {"\xF0\x9F\x98\x80", 0x1F600, 4, nullptr},
        {"\xED\xA0\x80", 0xD800, 3, nullptr},  // surrogates are not rejected
        {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4, nullptr},
        {"\xC0\x80", 0, 2, "unicode >= 0x80"},  // overlong
        {"\xE0\x80\x80", 0, 3, "unicode >= 0x800"},
        {"\xF4\x90\x80\x80", 0x110000, 4, "unicode <= 0x10FFFF"},
        {"\xC3\x41", 0xC1, 2, "(cChar1 & 0xC0) == 0x80"},
        {"\x80\x80\x80\x80", 0, 4, "(cChar0 & 0xC0) == 0xC0"},
        {"\xFE\x80\x80\x80", 0x180000, 4, "(cChar0 != 0xFE) && (cChar0 != 0xFF)"},
        {"", 0, 1, nullptr},
    };
    for (const Case& c : cases) {
        // Reports pile up in the capture, so it is emptied for each row. Otherwise a report from
        // an earlier row would count for this one.
        checks.Clear();
        // No row expects -7, so a decoder that left the output unset would be noticed.
        int32_t codePoint = -7;
        const char* end = String::ReadCharacterUTF8(c.bytes, codePoint);
        EXPECT_EQ(codePoint, c.codePoint) << c.bytes;
        EXPECT_EQ(static_cast<uint32_t>(end - c.bytes), c.size) << c.bytes;
        if (c.report == nullptr) {
            EXPECT_TRUE(checks.asserts.empty()) << c.bytes;
        } else {
            // The report is compared with the constant and not with true, so the row also holds in
            // a build where the constant is false and no report is expected.
            EXPECT_EQ(checks.Reported(c.report), zqtest::kDebugChecksCompiled) << c.bytes;
        }
    }
}

TEST_F(StringUtf8Test, DecodingNeverStepsPastATerminator) {
    // Each lead byte announces more bytes than the text holds. The decoder has to stop at the
    // terminator instead of trusting the announced size, or it would read behind the array.
    const char* truncated[] = {"\xC3", "\xE2\x82", "\xF0\x9F\x98", "\xF1", "\xFF"};
    for (const char* t : truncated) {
        int32_t codePoint = 0;
        const char* end = String::ReadCharacterUTF8(t, codePoint);
        EXPECT_EQ(*end, 0) << "stops on the terminator";
        EXPECT_EQ(static_cast<size_t>(end - t), std::strlen(t));
        EXPECT_EQ(String::GetCharacterSizeUTF8(t), std::strlen(t));
        // A cut-off sequence still counts as one character. One step therefore reaches the
        // terminator, and a second step has nowhere to go and gives null.
        EXPECT_EQ(String::GetLengthUTF8(t), 1u);
        EXPECT_EQ(String::AdvanceUTF8(t, 2), nullptr);
    }
    // The capture is not cleared inside the loop, so this looks at the reports of all five inputs.
    // The lone C3 alone triggers it, since the terminator in second place is no continuation byte.
    EXPECT_EQ(checks.Reported("(cChar1 & 0xC0) == 0x80"), zqtest::kDebugChecksCompiled);
}

TEST_F(StringUtf8Test, EncodedSizesAndWrites) {
    // Both sides of each size boundary are listed, because an encoder that is off by one goes
    // wrong exactly there.
    const std::pair<int32_t, uint32_t> sizes[] = {{0x7F, 1}, {0x80, 2}, {0x7FF, 2}, {0x800, 3},
                                                  {0xFFFF, 3}, {0x10000, 4}, {0x10FFFF, 4}};
    for (const auto& [codePoint, size] : sizes) EXPECT_EQ(String::GetCharacterSizeUTF8(codePoint), size) << codePoint;
    // This must come before the next call, which passes a value above 0x10FFFF on purpose. That
    // value is reported but still gets a size of 4.
    EXPECT_TRUE(checks.asserts.empty());
    EXPECT_EQ(String::GetCharacterSizeUTF8(0x110000), 4u);
    EXPECT_EQ(checks.Reported("UTF8_IsValid(c)"), zqtest::kDebugChecksCompiled);
    EXPECT_TRUE(String::UTF8_IsValid(-5)) << "negative values pass";
    EXPECT_FALSE(String::UTF8_IsValid(0x110000));

    // The writes need a real array, as a string literal must not be modified. The trailing 'z'
    // shows that the write stops after the two bytes of the character.
    char two[] = "\xC3\xA9z";
    String::SetCharacterUTF8(two, 0xF1);  // ñ, also two bytes
    EXPECT_STREQ(two, "\xC3\xB1z");
    char four[] = "\xF0\x9F\x98\x80";
    String::SetCharacterUTF8(four, 0x1F601);
    EXPECT_STREQ(four, "\xF0\x9F\x98\x81");

    // Caller errors are reported and write nothing.
    checks.Clear();
    // 'a' takes one byte and 0xE9 needs two. Writing it in place would run over the 'b', so the
    // sizes must match.
    char one[] = "ab";
    String::SetCharacterUTF8(one, 0xE9);
    EXPECT_STREQ(one, "ab");
    EXPECT_EQ(checks.Reported("GetCharacterSizeUTF8(pBuffer) == GetCharacterSizeUTF8(iCharacter)"), zqtest::kDebugChecksCompiled);
    // A zero would end the text early, so it is refused as a new character.
    String::SetCharacterUTF8(one, 0);
    EXPECT_EQ(checks.Reported("iCharacter != 0"), zqtest::kDebugChecksCompiled);
    // Here the target is the terminator itself. Replacing it would leave the array without an end.
    String::SetCharacterUTF8(one + 2, 'x');
    EXPECT_EQ(checks.Reported("GetCharacterUTF8(pBuffer) != 0"), zqtest::kDebugChecksCompiled);
    EXPECT_STREQ(one, "ab");
}

TEST_F(StringUtf8Test, CharacterIndexes) {
    String s(kAeEuro);
    EXPECT_EQ(s.GetLengthUTF8(), 3u);
    EXPECT_EQ(s.GetCharacterUTF8(1), 0xE9);
    EXPECT_EQ(s.GetCharacterUTF8(2), 0x20AC);
    // The terminator can be addressed as the character behind the last one: index 3 gives 0 and a
    // pointer to byte 6. Index 4 is out of range and gives -1 or null.
    EXPECT_EQ(s.GetCharacterUTF8(3), 0);
    EXPECT_EQ(s.GetCharacterUTF8(4), -1);
    EXPECT_EQ(s.GetCharacterPointerUTF8(2), s.c_str() + 3);
    EXPECT_EQ(s.GetCharacterPointerUTF8(3), s.c_str() + 6);
    EXPECT_EQ(s.GetCharacterPointerUTF8(4), nullptr);

    // A count beyond the end is cut to what is there, and a start at or behind the end gives an
    // empty string.
    EXPECT_EQ(Text(s.SubstrUTF8(1, 100)), "\xC3\xA9\xE2\x82\xAC");
    EXPECT_EQ(Text(s.SubstrUTF8(1, 1)), "\xC3\xA9");
    EXPECT_EQ(Text(s.SubstrUTF8(5, 1)), "");
    EXPECT_EQ(Text(s.SubstrUTF8(3, 1)), "");

    String x("x");
    // Only two characters exist, so the count of 5 stops at the end of the source. In the next
    // append, two characters mean three bytes: 'a' and é.
    x.AppendUTF8("ab", 5);
    EXPECT_EQ(Text(x), "xab");
    x.AppendUTF8(kAeEuro, 2);
    EXPECT_EQ(Text(x), "xaba\xC3\xA9");

    String abc("abc");
    // An index past the end inserts at the end, and the count of 1 takes just the 'y'.
    abc.InsertUTF8(10, "yz", 1);
    EXPECT_EQ(Text(abc), "abcy");
    String mixed(kAeEuro);
    // Character 2 starts at byte 3, so the new text lands between é and the euro sign. The count
    // of 2 covers three bytes, '-' and é.
    mixed.InsertUTF8(2, "-\xC3\xA9", 2);
    EXPECT_EQ(Text(mixed), "a\xC3\xA9-\xC3\xA9\xE2\x82\xAC");

    String z("abc");
    z.SetCharacterUTF8(1, 'Z');
    EXPECT_EQ(Text(z), "aZc");
    z.SetCharacterUTF8(3, 'Q');  // the terminator: reported, nothing written
    z.SetCharacterUTF8(9, 'Q');
    EXPECT_EQ(Text(z), "aZc");
}

TEST_F(StringUtf8Test, FindByCharacter) {
    // The string has five characters in seven bytes. Positions and results count characters, so
    // 'x' is found at 4 although it is byte 6, and a start of 6 is already out of range.
    const String s("\xC3\xA9-\xC3\xA9-x");  // é-é-x
    EXPECT_EQ(s.FindUTF8("x", 1), 4u);
    EXPECT_EQ(s.FindUTF8("\xC3\xA9", 1), 2u);
    EXPECT_EQ(s.FindUTF8("\xC3\xA9", 0), 0u);
    EXPECT_EQ(s.FindUTF8("q", 0), npos);
    EXPECT_EQ(s.FindUTF8("x", 6), npos);
    EXPECT_TRUE(checks.asserts.empty());
    // Byte A9 is the second half of the first é, at byte offset 1. The result is character 1, the
    // next character start behind it.
    EXPECT_EQ(s.FindUTF8("\xA9", 0), 1u) << "a match inside a character is reported";
    EXPECT_EQ(checks.Reported("i == iFoundASCII"), zqtest::kDebugChecksCompiled);
}

TEST_F(StringUtf8Test, CaseByCharacterTouchesOnlyAsciiLetters) {
    String s("a\xC3\xA9Z\xC3\x89!");  // aéZÉ!
    // Upper and lower case é differ only in the second byte, A9 and 89. Both must come through
    // untouched in either direction.
    s.ToUpperUTF8();
    EXPECT_EQ(Text(s), "A\xC3\xA9Z\xC3\x89!");
    s.ToLowerUTF8();
    EXPECT_EQ(Text(s), "a\xC3\xA9z\xC3\x89!");
    String empty;
    empty.ToUpperUTF8();
    // The pointers are compared, not the text: converting an empty string must not give it a
    // buffer of its own.
    EXPECT_EQ(empty.c_str(), qv::core::SharedEmptyBuffer<char>());
}

}  // namespace
