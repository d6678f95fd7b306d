// VyStringC: sharing and copy on write, buffer growth, the case-folded hash,
// comparison, building, changing and searching, and the limits of the
// 16-bit header fields.
#include "kiv/script/string/vy_string.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tests/kiv/script/string/string_fixture.h"

namespace {

// Checks the string class from the outside: each test builds strings over the fixture's pool,
// changes them, and compares text, buffer address, user count or live pool blocks. Equal buffer
// addresses prove sharing, and differing ones prove that a private copy was made. The limit tests
// push length and user count past their maximum and expect the old text to survive or an empty
// string to result. Strings take their memory from the pool last given to MemInitialize, so a test
// that switches pools has to switch back. The last test covers the separate bounded copy into
// plain character arrays and needs no pool.
TEST_F(StringTest, CopiesShareUntilOneChanges) {
    VyStringC original("hello");
    VyStringC copy(original);
    EXPECT_EQ(copy.GetInternalBuffer(), original.GetInternalBuffer());
    EXPECT_EQ(original.GetInternalRefCount(), 2);
    copy += " world";
    EXPECT_NE(copy.GetInternalBuffer(), original.GetInternalBuffer());
    EXPECT_STREQ(original.c_str(), "hello");
    EXPECT_STREQ(copy.c_str(), "hello world");
    EXPECT_EQ(original.GetInternalRefCount(), 1);

    // Every changing operation copies a shared buffer first.
    using Change = void (*)(VyStringC&);
    // Lambdas without captures convert to plain function pointers, so operations with different
    // parameters fit one table. A new changing operation belongs here too.
    const Change changes[] = {
        [](VyStringC& s) { s.MakeUpper(); },
        [](VyStringC& s) { s.Reverse(); },
        [](VyStringC& s) { s.Replace('l', 'L'); },
        [](VyStringC& s) { s.Delete(0, 1); },
        [](VyStringC& s) { s.Append("!", 1); },
        [](VyStringC& s) { s.Sprintf("%d", 7); },
        [](VyStringC& s) { s.Trim("ho"); },
        [](VyStringC& s) { s.Replace("ll", "LL"); },
    };
    // Each pass shares the buffer anew and drops its string at the end, so the count must be back
    // at 1 after the loop.
    for (Change change : changes) {
        VyStringC shared(original);
        change(shared);
        EXPECT_STREQ(original.c_str(), "hello");
    }
    EXPECT_EQ(original.GetInternalRefCount(), 1);
}

TEST_F(StringTest, EmptyTextsShareOneStaticBuffer) {
    VyStringC a("");
    VyStringC b;
    VyStringC c(VyStringC::kEmpty);
    VyStringC d(0);
    EXPECT_TRUE(a.IsEmpty() && b.IsEmpty() && c.IsEmpty() && d.IsEmpty());
    EXPECT_EQ(a.GetInternalBuffer(), b.GetInternalBuffer());
    // None of the four ways to make an empty string took pool memory.
    EXPECT_EQ(LiveBlocks(), 0u);
    a += "";
    EXPECT_TRUE(a.IsEmpty());
    VyStringC reserved(10);
    EXPECT_FALSE(reserved.IsEmpty());  // a buffer of its own, length 0
    EXPECT_EQ(reserved.GetLength(), 0);
}

TEST_F(StringTest, AppendingGrowsInPlaceThenByAnEighthMore) {
    VyStringC s("abcde");
    const int32_t capacity = s.GetInternalMaxSize();
    EXPECT_GE(capacity, 5);
    const VyStringData* before = s.GetInternalBuffer();
    // The literal holds eight characters, so this count stays inside it only while the capacity
    // for "abcde" is at most 13.
    s.Append("xxxxxxxx", capacity - 5);  // fills the buffer exactly
    EXPECT_EQ(s.GetInternalBuffer(), before);
    const int32_t needed = capacity + 3;
    s += "yyy";
    EXPECT_NE(s.GetInternalBuffer(), before);
    // Growth asks for an eighth more than needed. With a capacity of 13, for example, 16
    // characters are needed and the new buffer must hold at least 16 + 2 = 18.
    EXPECT_GE(s.GetInternalMaxSize(), needed + needed / 8);
    EXPECT_EQ(s.GetLength(), needed);
    // One live block shows that the outgrown buffer went back to the pool.
    EXPECT_EQ(LiveBlocks(), 1u);
}

// The expected values are the low 16 bits of 32-bit FNV-1a over the lower-cased text: the empty
// text gives the start value 0x811C9DC5, hence 0x9DC5. Zero is kept to mean "not computed yet", so
// a text whose hash ends in 0x0000 gets another fixed value.
TEST_F(StringTest, HashFoldsAsciiCaseAndNeverReadsZero) {
    struct Case {
        const char* text;
        uint16_t hash;
    };
    const Case cases[] = {
        {"", 0x9DC5},
        {"a", 0x292C},
        {"Name", 0xBDE6},
        {"name", 0xBDE6},
        {"onEnterFrame", 0x4B27},
        {"dkis", 0x4567},                    // FNV-1a ends in 0x0000
        {"\xC3\xA9t\xC3\xA9", 0xA017},      // bytes above 0x7F enter sign-extended
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VyStringC::HashText(c.text), c.hash) << c.text;
        VyStringC s(c.text);
        EXPECT_EQ(s.CalculateHashValue(), c.hash) << c.text;
    }
    VyStringC s("Name");
    s.CalculateHashValue();
    // Folding makes "Name" and "name" hash alike, so the value cached one line earlier stays right
    // and need not be cleared.
    s.MakeLower();  // case changes keep the cached hash
    EXPECT_EQ(s.GetHashValue(), 0xBDE6);
    EXPECT_EQ(s.UpdateHashValue(), 0xBDE6);
    s += "s";  // other changes clear it
    // Reads the field directly, because asking for the hash through a method could compute it
    // again and hide the cleared state.
    EXPECT_EQ(s.GetInternalBuffer()->m_uHash.load(), 0);
    EXPECT_EQ(zqtest::KivHost::ReportCount(), 0u);
}

TEST_F(StringTest, Comparisons) {
    VyStringC onLoad("onLoad");
    VyStringC upper("ONLOAD");
    VyStringC shared(onLoad);
    EXPECT_EQ(onLoad.Compare(shared), 0);
    EXPECT_TRUE(onLoad.Equal(shared));
    EXPECT_FALSE(onLoad.Equal(upper));
    EXPECT_TRUE(onLoad.EqualNoCase(upper));
    EXPECT_TRUE(onLoad.EqualNoCaseHashed(upper));
    // Same length and only the last letter differs, so the length alone cannot settle it.
    EXPECT_FALSE(onLoad.EqualNoCaseHashed(VyStringC("onLoaf")));
    EXPECT_FALSE(onLoad.EqualNoCase(VyStringC("onLoa")));
    // Compare goes by character codes: 'o' (0x6F) is above 'O' (0x4F), so the lower-case text is
    // the greater.
    EXPECT_GT(onLoad.Compare(upper), 0);
    EXPECT_EQ(onLoad.CompareNoCase(upper), 0);
    EXPECT_TRUE(onLoad == "onLoad");
    EXPECT_TRUE(onLoad != "onload");
    // The third characters decide, 'L' before 'M', although the left text is longer. When one text
    // is a prefix of the other, as "on" is below, the longer one is greater.
    EXPECT_TRUE(onLoad < "onM");
    EXPECT_TRUE(onLoad >= VyStringC("on"));
    EXPECT_TRUE(VyStringC("abc").EqualNoCase("ABC"));
    EXPECT_LT(VyStringC("abc").CompareNoCase("ABD"), 0);
}

TEST_F(StringTest, BuildingKeepsOperandsAndSharesWholes) {
    VyStringC hello("hello");
    // Adding an empty string on either side returns the other operand's buffer, without a new
    // block.
    EXPECT_EQ((hello + VyStringC()).GetInternalBuffer(), hello.GetInternalBuffer());
    EXPECT_EQ((VyStringC() + hello).GetInternalBuffer(), hello.GetInternalBuffer());
    EXPECT_STREQ((hello + " you").c_str(), "hello you");
    EXPECT_STREQ(("say " + hello).c_str(), "say hello");
    EXPECT_STREQ(hello.c_str(), "hello");

    // Holds the result by value, so it outlives the expression that made it.
    struct Case {
        VyStringC result;
        const char* expected;
    };
    // Mid takes the range from start to start + count and keeps what overlaps the text. Mid(-1, 3)
    // covers positions -1, 0 and 1 and gives "he"; Mid(-5, 5) ends before position 0 and gives
    // nothing. Left and Right treat a negative count as zero and a large one as the whole text.
    const Case cases[] = {
        {hello.Left(-1), ""},   {hello.Left(0), ""},       {hello.Left(2), "he"},     {hello.Left(9), "hello"},
        {hello.Right(2), "lo"}, {hello.Right(-3), ""},     {hello.Mid(-2), "hello"},  {hello.Mid(3), "lo"},
        {hello.Mid(5), ""},     {hello.Mid(1, 3), "ell"},  {hello.Mid(-1, 3), "he"},  {hello.Mid(3, 10), "lo"},
        {hello.Mid(2, 0), ""},  {hello.Mid(-5, 5), ""},    {hello.Mid(9, 1), ""},
    };
    for (const Case& c : cases) EXPECT_STREQ(c.result.c_str(), c.expected);
    EXPECT_EQ(hello.Left(9).GetInternalBuffer(), hello.GetInternalBuffer());
}

TEST_F(StringTest, ChangingInPlace) {
    VyStringC s("abab");
    EXPECT_EQ(s.Replace("ab", ""), 2);
    EXPECT_STREQ(s.c_str(), "");
    s = "a.b.c";
    // Returns the number of replacements, not the new length: two dots replaced, while the text
    // grows from five to seven characters.
    EXPECT_EQ(s.Replace(".", "::"), 2);
    EXPECT_STREQ(s.c_str(), "a::b::c");
    // An empty search text matches nowhere, so nothing is inserted.
    EXPECT_EQ(s.Replace("", "x"), 0);
    EXPECT_EQ(s.Remove(':'), 4);
    EXPECT_STREQ(s.c_str(), "abc");
    s.Replace('b', 'B');
    EXPECT_STREQ(s.c_str(), "aBc");
    s.Replace('b', '\0');  // reported, nothing changes
    // The report is expected just in builds that compile the debug checks, so the test holds in
    // both kinds.
    EXPECT_EQ(zqtest::KivHost::Reported("cNew != "), zqtest::kDebugChecksCompiled);
    s.Reverse();
    EXPECT_STREQ(s.c_str(), "cBa");

    struct DeleteCase {
        int32_t start, count;
        const char* expected;
    };
    // Delete returns the length that is left. Unlike Mid, a negative start is moved to 0 with the
    // count unchanged: {-3, 2} still removes two characters and leaves "cdef". A count past the
    // end is cut, and a start past the end or a count of zero or less removes nothing.
    const DeleteCase deletes[] = {
        {1, 2, "adef"}, {-3, 2, "cdef"}, {4, 10, "abcd"}, {0, 0, "abcdef"}, {-5, -1, "abcdef"}, {9, 1, "abcdef"},
    };
    for (const DeleteCase& d : deletes) {
        VyStringC t("abcdef");
        EXPECT_EQ(t.Delete(d.start, d.count), static_cast<int32_t>(strlen(d.expected)));
        EXPECT_STREQ(t.c_str(), d.expected);
    }

    VyStringC trimmed("  \tvalue\n ");
    trimmed.Trim(" \t\n");
    EXPECT_STREQ(trimmed.c_str(), "value");
    VyStringC reserved("keep me");
    // Reserving less than the text needs cuts the text to that size, here from seven characters to
    // four.
    reserved.Reserve(4);
    EXPECT_STREQ(reserved.c_str(), "keep");
    VyStringC copied;
    VyStringC source("Source");
    source.CalculateHashValue();
    // Copy takes a buffer of its own where the copy constructor would share, and carries the
    // cached hash along.
    copied.Copy(source);
    EXPECT_STREQ(copied.c_str(), "Source");
    EXPECT_NE(copied.GetInternalBuffer(), source.GetInternalBuffer());
    EXPECT_EQ(copied.GetHashValue(), source.GetHashValue());
    VyStringC filled('z', 3);
    EXPECT_STREQ(filled.c_str(), "zzz");
}

TEST_F(StringTest, FormattingReplacesOrAppends) {
    VyStringC s("x=");
    s.AppendSprintf("%d,%s", 42, "y");
    EXPECT_STREQ(s.c_str(), "x=42,y");
    // The argument points into the buffer being replaced, so the old text has to stay readable
    // until the formatting is done.
    s.Sprintf("[%s]", s.c_str());  // reads its own text while rewriting it
    EXPECT_STREQ(s.c_str(), "[x=42,y]");
    s.AppendSprintf("%s", s.c_str());
    EXPECT_STREQ(s.c_str(), "[x=42,y][x=42,y]");
    // The source again lies inside the string's own buffer. It has 16 characters before and gains
    // 15, so growth must not release the old buffer before the copy.
    s += s.c_str() + 1;
    EXPECT_STREQ(s.c_str(), "[x=42,y][x=42,y]x=42,y][x=42,y]");
    std::string long_(300, 'q');
    VyStringC big;
    big.Sprintf("%s!", long_.c_str());
    EXPECT_EQ(big.GetLength(), 301);
}

TEST_F(StringTest, SearchingAndAffixes) {
    VyStringC s("movie.SWF");
    EXPECT_EQ(s.Find("ie"), 3);
    // The match begins at 3, before the start of 4, so its second letter alone does not count.
    EXPECT_EQ(s.Find("ie", 4), -1);
    EXPECT_EQ(s.Find("m", 99), -1);
    EXPECT_EQ(s.Find('.', -4), 5);
    // The terminator is not part of the text and is never found.
    EXPECT_EQ(s.Find('\0'), -1);
    VyStringC r("abcabc");
    EXPECT_EQ(r.ReverseFind("bc", 99), 4);
    // The start bounds where a match may begin: from 3 the one at 4 is out of reach and the one at
    // 1 is found. A start past the end, as above, searches the whole text.
    EXPECT_EQ(r.ReverseFind("bc", 3), 1);
    EXPECT_EQ(r.ReverseFind("bc", 0), -1);
    EXPECT_EQ(r.ReverseFind("abcabcabc", 9), -1);
    EXPECT_TRUE(s.BeginsWith("mov"));
    EXPECT_FALSE(s.BeginsWith("movie.SWF!"));
    EXPECT_TRUE(s.EndsWith(".SWF"));
    EXPECT_TRUE(s.EndsWithNoCase(".swf"));
    EXPECT_TRUE(s.BeginsWithNoCase("MOVIE"));  // a prefix, not only the whole text
    EXPECT_TRUE(VyStringC("file.swf").RemoveSuffixNoCase(".SWF"));
    VyStringC name("file.swf");
    name.RemoveSuffixNoCase(".SWF");
    EXPECT_STREQ(name.c_str(), "file");
    // The suffix went with the call above, so this one returns false and leaves "file" as it is.
    EXPECT_FALSE(name.RemoveSuffix(".swf"));
    EXPECT_TRUE(name.RemovePrefixNoCase("FI"));
    EXPECT_STREQ(name.c_str(), "le");
    EXPECT_TRUE(name.RemovePrefix("l"));
    EXPECT_STREQ(name.c_str(), "e");
}

TEST_F(StringTest, TextsPastTheLengthFieldAreRefused) {
    ZQ_NEEDS_ASSERTIONS();
    const std::string huge(kVyStringMaxLength + 1, 'h');
    const std::string most(kVyStringMaxLength, 'm');
    VyStringC tooLong(huge.c_str());
    EXPECT_TRUE(tooLong.IsEmpty());
    EXPECT_GT(zqtest::KivHost::ReportCount(), 0u);

    VyStringC full(most.c_str());
    ASSERT_EQ(full.GetLength(), kVyStringMaxLength);
    // A change that would pass the limit is refused whole: appending keeps the old text, operator+
    // returns an empty string, and Replace returns 0 without doing part of its work.
    full += "x";
    EXPECT_EQ(full.GetLength(), kVyStringMaxLength);
    full.AppendSprintf("%d", 1);
    EXPECT_EQ(full.GetLength(), kVyStringMaxLength);
    EXPECT_TRUE((full + "y").IsEmpty());
    EXPECT_EQ(full.Replace("m", "mm"), 0);
    EXPECT_EQ(full.GetLength(), kVyStringMaxLength);
    EXPECT_EQ(full.GetInternalBuffer()->Size(), kVyStringMaxLength);  // header intact
}

TEST_F(StringTest, SharersPastTheCountPinTheBuffer) {
    VyStringC original("pinned");
    std::vector<VyStringC> sharers(kVyStringMaxRefCount + 10, original);
    // Once the count reaches the pinned value it stays there, because the true number of users is
    // no longer known. Dropping the sharers therefore does not lower it.
    EXPECT_EQ(original.GetInternalRefCount(), kVyStringPinnedCount);
    EXPECT_EQ(original.GetLength(), 6);  // the count never carried into the length
    sharers.clear();
    EXPECT_EQ(original.GetInternalRefCount(), kVyStringPinnedCount);
    VyStringC changed(original);
    changed += "!";  // still copy on write
    EXPECT_STREQ(original.c_str(), "pinned");
    EXPECT_STREQ(changed.c_str(), "pinned!");
    const uint32_t live = LiveBlocks();
    original.Clear();
    EXPECT_EQ(LiveBlocks(), live);  // a pinned buffer is never freed
}

TEST_F(StringTest, ConstantBuffersAreNeverWrittenOrFreed) {
    // Static storage, since strings point straight at this buffer instead of copying it.
    static VyStringStaticBuffer<16> constant("onLoad", 1, 1);
    VyStringC name;
    name.SetConstantValue(&constant.header);
    EXPECT_TRUE(name.IsConstantString());
    VyStringC copy(name);
    copy.MakeUpper();
    copy.Delete(0, 5);
    EXPECT_STREQ(copy.c_str(), "D");
    EXPECT_STREQ(constant.text, "onLoad");
    EXPECT_FALSE(copy.IsConstantString());
    // The count reads 1 while the name uses the constant and still 1 after it lets go, so neither
    // step touches it.
    EXPECT_EQ(name.GetInternalRefCount(), 1);
    name.ClearConstantValue();
    EXPECT_TRUE(name.IsEmpty());
    EXPECT_EQ(constant.header.RefCount(), 1);
    VyStringC plain("plain");
    plain.ClearConstantValue();  // reported: not a constant
    EXPECT_EQ(zqtest::KivHost::Reported("NON STATIC STRING"), zqtest::kDebugChecksCompiled);
    EXPECT_STREQ(plain.c_str(), "plain");
}

TEST_F(StringTest, InvalidAndRevalidated) {
    VyStringC s("x");
    // An invalid string has to be validated before its text is used again: without an argument it
    // becomes empty, with one it shares that string's buffer.
    s.Invalidate();
    EXPECT_FALSE(s.IsValid());
    s.Validate();
    EXPECT_TRUE(s.IsEmpty());
    VyStringC other("y");
    s.Invalidate();
    s.Validate(other);
    EXPECT_EQ(s.GetInternalBuffer(), other.GetInternalBuffer());
}

TEST_F(StringTest, RefusedMemoryLeavesStringsUsable) {
    FERUL_PoolManager tiny(zqtest::KivHost::Functions());
    ASSERT_TRUE(tiny.Create(0, 0, 4, 256, 0, false, 0, true));  // no pool memory at all
    VyStringC::MemInitialize(&tiny);
    zqtest::KivHost::Reports().clear();
    VyStringC s("a short text");
    EXPECT_TRUE(s.IsEmpty());
    s += "more";
    EXPECT_TRUE(s.IsEmpty());
    const std::string big(600, 'b');  // an outside block: the host still serves it
    VyStringC t(big.c_str());
    EXPECT_EQ(t.GetLength(), 600);
    // Gives the block back while its own pool is still the current one; the next line returns to
    // the fixture's pool, which TearDown expects.
    t.Clear();
    VyStringC::MemInitialize(&pool);
}

TEST_F(StringTest, ThreadsShareOneBuffer) {
    VyStringC shared("shared between threads");
    auto worker = [&shared] {
        for (int i = 0; i < 5000; ++i) {
            VyStringC copy(shared);
            if (copy.GetLength() != 22) std::abort();
            // All copies share one buffer, so the four threads store the same hash in the same
            // field at once.
            copy.CalculateHashValue();
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) threads.emplace_back(worker);
    for (std::thread& t : threads) t.join();
    // After 20,000 copies made and dropped, a count of 1 shows that no increment or decrement was
    // lost.
    EXPECT_EQ(shared.GetInternalRefCount(), 1);
}

}  // namespace

#include "kiv/script/string/kiv_text_copy.h"
#include "tests/support/needs_assertions.h"

namespace {

TEST(TextCopy, AlwaysTerminatesInsideTheBuffer) {
    struct Case {
        const char* source;
        size_t size;
        const char* expected;
    };
    // The size includes the terminator: size 4 leaves room for three characters, size 1 for none.
    // A null source gives an empty text.
    const Case cases[] = {
        {"abc", 8, "abc"}, {"abcdef", 4, "abc"}, {"abc", 4, "abc"}, {"abc", 1, ""}, {nullptr, 4, ""},
    };
    for (const Case& c : cases) {
        // One byte more than the largest size in the table, so the guard byte at index size always
        // exists.
        char buffer[9];
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(KivCopyTextBounded(buffer, c.source, c.size), std::strlen(c.expected));
        EXPECT_STREQ(buffer, c.expected);
        EXPECT_EQ(buffer[c.size], 'x') << "wrote past the buffer";
    }
    // With size 0 there is no room even for a terminator, so nothing may be written.
    char untouched = 'u';
    EXPECT_EQ(KivCopyTextBounded(&untouched, "abc", 0), 0u);
    EXPECT_EQ(untouched, 'u');
}

}  // namespace
