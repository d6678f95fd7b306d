// The 16-bit twin: what it shares with the 8-bit string (growth, sharing,
// searches, counted in units) and where it differs (unsigned unit compare,
// low-byte hash, whole-unit fills, its own retry start, block sizes and
// names, and the character layer on the low byte of each unit).
#include <gtest/gtest.h>

#include <string>

#include "tests/engine/core/string/string_test_support.h"
#include "tests/support/needs_assertions.h"

namespace {

using qv::core::WString;
using string_test::StringTest;

using WStringTest = StringTest;

// Copies by length and not up to a terminator, so a zero unit inside the string would show up in a
// comparison.
std::u16string Units(const WString& s) { return std::u16string(s.c_str(), s.GetLength()); }

TEST_F(WStringTest, CompareUnitsAsUnsignedValues) {
    struct Case {
        // The texts are kept with their lengths, and the strings below are built from pointer and
        // length.
        std::u16string a, b;
        int expected;
    };
    const Case cases[] = {
        {u"ab", u"ac", -1},
        {u"ab", u"ab", 0},
        {u"ab", u"a", 1},
        {u"\u00E9", u"a", 1},        // the 8-bit string orders byte 0xE9 below 'a'
        {u"\u0100", u"\u0001", 1},   // a compare of the bytes in memory would say -1
        {u"\u0080", u"\u007F", 1},
        {u"\uFFFF", u"\u8000", 1},
    };
    for (const Case& c : cases) {
        const WString a(c.a.c_str(), static_cast<uint32_t>(c.a.size()));
        const WString b(c.b.c_str(), static_cast<uint32_t>(c.b.size()));
        EXPECT_EQ(a.Compare(b), c.expected);
        // The swapped call must give the opposite sign, so each row checks both directions.
        EXPECT_EQ(b.Compare(a), -c.expected);
    }
}

TEST_F(WStringTest, HashTakesTheLowByteOfEachUnit) {
    // The first unit differs only in its high byte, which the hash leaves out. Both arrays hash as
    // 0x41 and 0x42: 65 * 5 + 66 = 391.
    const char16_t a[] = {0x0141, 0x0042, 0};
    const char16_t b[] = {0x0041, 0x0042, 0};
    EXPECT_EQ(WString(a).Hash(), 391u);
    EXPECT_EQ(WString(b).Hash(), 391u);
}

TEST_F(WStringTest, FillsUseWholeUnits) {
    WString s(3, 0x20AC);
    EXPECT_EQ(Units(s), u"\u20AC\u20AC\u20AC");
    s.Append(2, 0x4E2D);
    EXPECT_EQ(Units(s), u"\u20AC\u20AC\u20AC\u4E2D\u4E2D");
    // One unit goes in before index 1, then the first unit is replaced by two. Three euro signs
    // become ABCD ABCD 0101 20AC 20AC in front of the two 4E2D units.
    s.Insert(1, 1, 0x0101);
    s.Replace(0, 1, 2, 0xABCD);
    EXPECT_EQ(Units(s), u"\uABCD\uABCD\u0101\u20AC\u20AC\u4E2D\u4E2D");
    s.Assign(2, 0xFFFF);
    EXPECT_EQ(Units(s), u"\uFFFF\uFFFF");
}

TEST_F(WStringTest, GrowthSearchAndEditsInUnits) {
    WString s;
    // Five single appends end with room for 8 units, so the capacity grows ahead of the length and
    // not with each unit.
    for (int i = 0; i < 5; ++i) s.PushBack(u'a' + i);
    EXPECT_EQ(s.GetCapacity(), 8u);
    EXPECT_EQ(Units(s), u"abcde");
    // The source is the string's own buffer, and 10 units do not fit the capacity of 8. The old
    // text has to stay readable until it has been copied.
    s.Append(s);
    EXPECT_EQ(Units(s), u"abcdeabcde");
    // The text is now "abcde" twice, with its second half at 5. From index 3 the first "cd" is
    // therefore the one at 7.
    EXPECT_EQ(s.Find(u"cd", 3), 7u);
    EXPECT_EQ(s.RFind(u'a', WString::npos), 5u);
    EXPECT_EQ(s.FindFirstOf(u"ed", 0), 3u);
    EXPECT_EQ(s.FindLastNotOf(u"e", WString::npos), 8u);
    // The replacement is again part of the string itself: unit 1 makes way for units 5 to 9,
    // "abcde". The text grows from 10 to 14 units, so the source must not be lost or overwritten
    // on the way.
    s.Replace(const_cast<char16_t*>(s.c_str()) + 1, const_cast<char16_t*>(s.c_str()) + 2, s.c_str() + 5,
              s.c_str() + 10);
    EXPECT_EQ(Units(s), u"aabcdecdeabcde");
    EXPECT_EQ(Units(s.Substr(2, 3)), u"bcd");
    EXPECT_EQ(Units(u"x" + WString(u"yz") + u'!'), u"xyz!");
    s.ToUpper();
    EXPECT_EQ(Units(s), u"AABCDECDEABCDE");
}

TEST_F(WStringTest, SprintfStartsItsRetriesAtFifteen) {
    WString s;
    s.Sprintf(u"%d%s", 12345, u"abcde");  // 10 units
    EXPECT_EQ(Units(s), u"12345abcde");
    // The capacity shows the first attempt: 10 units fit into 15 at once, so no larger buffer is
    // tried.
    EXPECT_EQ(s.GetCapacity(), 15u);
    // Inside a 16-bit format, %S takes an 8-bit string, while %c takes one whole unit.
    s.Sprintf(u"%S|%c", "ab", 0x4E2D);
    EXPECT_EQ(Units(s), u"ab|\u4E2D");
}

TEST_F(WStringTest, BlocksAndSharing) {
    // The allocator is declared outside the block, because the strings give their buffers back to
    // it when they go.
    qv::core::WStringRefAllocator shared(&heap);
    {
        WString a(u"shared", &shared);
        WString b(&shared);
        // Assignment shares the buffer, and the write below first gives b a copy of its own. That
        // copy is the second block, the one recorded under Modify.
        b = a;
        EXPECT_EQ(a.c_str(), b.c_str());
        b.SetAt(0, u'S');
        EXPECT_EQ(Units(a), u"shared");
        EXPECT_EQ(Units(b), u"Shared");
    }
    WString owned(u"abc");
    // The entries are read by index below, so the test has to stop here if the count is wrong. The
    // three blocks are the text of a, the copy made for b, and the owning string; both counts of
    // units include the terminator.
    ASSERT_EQ(heap.sizes.size(), 3u);
    EXPECT_EQ(heap.sizes[0], 2u * 7 + 12) << "shared: 12-byte header and 7 units";
    EXPECT_EQ(heap.names[0], "qv::core::WStringRefAllocator::Allocate");
    EXPECT_EQ(heap.names[1], "qv::core::WStringRefAllocator::Modify");
    EXPECT_EQ(heap.sizes[2], 2u * 4 + 16) << "owning: 16-byte header and 4 units";
    EXPECT_EQ(heap.names[2], "qv::core::WStringCoreAllocator::Allocate");

    // This must be a writable array with room for the new text, because assigning to c copies the
    // units into the adopted buffer. The string d adopts a literal, which is only read here.
    char16_t writable[] = u"xyz";
    qv::core::WStringConstCopyAllocator copying;
    WString c(qv::core::AdoptTag{}, writable, &copying);
    WString d(qv::core::AdoptTag{}, u"ab", &copying);
    c = d;
    EXPECT_EQ(std::u16string(writable), u"ab");
}

TEST_F(WStringTest, CharacterLayerReadsTheLowByteOfEachUnit) {
    const char16_t euro[] = {0x00E2, 0x0082, 0x00AC, 0};
    int32_t codePoint = 0;
    EXPECT_EQ(WString::ReadCharacterUTF16(euro, codePoint), euro + 3);
    EXPECT_EQ(codePoint, 0x20AC);
    // Dropping the high bytes 41, 55 and 66 leaves E2 82 AC, the same euro sign as above.
    const char16_t highBytes[] = {0x41E2, 0x5582, 0x66AC, 0};
    EXPECT_EQ(WString::GetCharacterUTF16(highBytes), 0x20AC) << "high bytes are ignored";

    // The old and the new character both take two units and differ only in the second. The write
    // is therefore allowed and leaves the 'x' alone.
    char16_t e[] = {0x00C3, 0x00A8, u'x', 0};
    WString::SetCharacterUTF16(e, 0xE9);
    EXPECT_EQ(e[0], 0x00C3);
    EXPECT_EQ(e[1], 0x00A9);

    const char16_t stop[] = {0x0041, 0x0100, 0x0042, 0};
    EXPECT_EQ(WString::GetLengthUTF16(stop), 1u) << "a unit with low byte 0 ends the text";
    EXPECT_EQ(WString::GetCharacterSizeUTF16(0x20AC), 3u);

    const char16_t text[] = {u'a', 0x00C3, 0x00A9, 0x00E2, 0x0082, 0x00AC, 0};  // a é € in the scheme
    WString s(text);
    EXPECT_EQ(s.GetLengthUTF16(), 3u);
    EXPECT_EQ(s.GetCharacterUTF16(2), 0x20AC);
    EXPECT_EQ(s.GetCharacterUTF16(4), -1);
    // The needle is the lead unit of the euro sign. It sits at unit 3, but the result counts
    // characters and is 2.
    EXPECT_EQ(s.FindUTF16(u"\u00E2", 0), 2u);
    EXPECT_EQ(Units(s.SubstrUTF16(1, 1)), u"\u00C3\u00A9");
    s.AppendUTF16(u"xy", 1);
    // The Q goes in front of the é, at character 1. The conversion then changes only a and x, as
    // the units of é and the euro sign are no ASCII letters.
    s.InsertUTF16(1, u"Q", 1);
    s.ToUpperUTF16();
    EXPECT_EQ(Units(s), std::u16string(u"AQ\u00C3\u00A9\u00E2\u0082\u00ACX"));

    // Checks read in the twin's own words.
    checks.Clear();
    // The low byte 0x80 is a continuation byte and cannot start a character.
    const char16_t bad[] = {0x0080, 0};
    WString::GetCharacterUTF16(bad);
    EXPECT_EQ(checks.Reported("(cChar0 & 0xC0) == 0xC0"), zqtest::kDebugChecksCompiled);
    WString::GetCharacterSizeUTF16(0x110000);
    EXPECT_EQ(checks.Reported("UTF16_IsValid(c)"), zqtest::kDebugChecksCompiled);
    WString w(u"abc");
    // Position 9 lies behind the length of 3. Both the message and the failed expression name the
    // 16-bit class and its member.
    w.Substr(9, 1);
    EXPECT_EQ(checks.ReportedMessage("WString::Substr position in current string is out of range"), zqtest::kDebugChecksCompiled);
    EXPECT_EQ(checks.Reported("pos <= mAllocator->GetLength(mWString)"), zqtest::kDebugChecksCompiled);
}

}  // namespace
