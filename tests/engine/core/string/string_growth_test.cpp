// Buffers and growth of the 8-bit string: the shared empty buffer, capacity
// rules of append, insert, assign and SetCapacity, ranges taken from the
// string itself, formatted output, and allocation failures that leave the
// string as it was.
#include <gtest/gtest.h>

#include "tests/engine/core/string/string_test_support.h"
#include "tests/support/needs_assertions.h"

namespace {

using qv::core::String;
using string_test::StringTest;
using string_test::Text;

using StringGrowthTest = StringTest;

TEST_F(StringGrowthTest, DefaultStringUsesTheSharedEmptyBufferAndAllocatesNothing) {
    {
        String s;
        EXPECT_STREQ(s.c_str(), "");
        EXPECT_EQ(s.GetLength(), 0u);
        EXPECT_EQ(s.GetCapacity(), 0u);
        EXPECT_EQ(s.c_str(), qv::core::SharedEmptyBuffer<char>());
        // Case changes and Clear have nothing to do on an empty string. They must not write to the
        // static buffer, which other empty strings also use, nor allocate one to write to.
        s.ToLower();
        s.ToUpper();
        s.Clear();
        EXPECT_EQ(s.c_str(), qv::core::SharedEmptyBuffer<char>());
    }
    EXPECT_EQ(heap.allocations, 0);
    // Even an empty text gets a block, which holds only the terminator: capacity 0, one
    // allocation.
    String empty("");
    EXPECT_NE(empty.c_str(), qv::core::SharedEmptyBuffer<char>()) << "a text constructor owns its buffer";
    EXPECT_EQ(empty.GetCapacity(), 0u);
    EXPECT_EQ(heap.allocations, 1);
}

TEST_F(StringGrowthTest, PushBackDoublesFromZero) {
    String s;
    std::vector<uint32_t> capacities;
    // A full string grows to length + max(length, 1): 0 gives 1, 1 gives 2, 2 gives 4, the fourth
    // character still fits, and 4 gives 8.
    for (int i = 0; i < 5; ++i) {
        s.PushBack('a');
        capacities.push_back(s.GetCapacity());
    }
    EXPECT_EQ(capacities, (std::vector<uint32_t>{1, 2, 4, 4, 8}));
    // The ninth character takes capacity from 8 to 16 and the sixteenth fills it exactly. Growth
    // happens only when the next character has no place.
    for (int i = 0; i < 11; ++i) s.PushBack('a');
    EXPECT_EQ(s.GetCapacity(), 16u);
    EXPECT_EQ(s.GetLength(), 16u);
}

TEST_F(StringGrowthTest, GrowthTable) {
    struct Case {
        const char* what;
        uint32_t length, capacity;
        void (*op)(String&);
        uint32_t newCapacity;
    };
    // Growth goes to length + max(length, added): 10 + 10 = 20 for 3 more, 10 + 30 = 40 for 30
    // more. Assigning takes the larger of the new length and twice the old, so 25 and 20. An
    // insert wants a free slot beyond what it adds: 2 into 5/7 grows to 10, while 2 into 5/8
    // stays. SetCapacity goes down to the length and no further.
    const Case cases[] = {
        {"append 3 to 10/10", 10, 10, [](String& s) { s.Append("xyz"); }, 20},
        {"append 30 to 10/10", 10, 10, [](String& s) { s.Append(String(30, 'y')); }, 40},
        {"append 3 with room", 10, 13, [](String& s) { s.Append("xyz"); }, 13},
        {"append(n, c) 3 to 10/10", 10, 10, [](String& s) { s.Append(3, 'c'); }, 20},
        {"insert 2 into 5/7 (exactly 2 free)", 5, 7, [](String& s) { s.Insert(1, "xy"); }, 10},
        {"insert 2 into 5/8", 5, 8, [](String& s) { s.Insert(1, "xy"); }, 8},
        {"insert(n, c) 2 into 5/7", 5, 7, [](String& s) { s.Insert(1, 2, 'c'); }, 10},
        {"assign 25 over 10/10", 10, 10, [](String& s) { s.Assign(String(25, 'z')); }, 25},
        {"assign(n, c) 12 over 10/10", 10, 10, [](String& s) { s.Assign(12, 'z'); }, 20},
        {"replace 1 by 4 in 10/10", 10, 10, [](String& s) { s.Replace(0, 1, "wxyz"); }, 20},
        {"set capacity 0 on 10/13", 10, 13, [](String& s) { s.SetCapacity(0); }, 10},
        {"set capacity 3 on 10/13", 10, 13, [](String& s) { s.SetCapacity(3); }, 10},
    };
    for (const Case& c : cases) {
        // Reserving gives exactly the capacity asked for, and the fill below never exceeds it, so
        // each case starts from the length and capacity in its row. The assertion guards that
        // starting point.
        String s(qv::core::ReserveTag{}, c.capacity);
        s.Append(c.length, 'a');
        ASSERT_EQ(s.GetCapacity(), c.capacity) << c.what;
        c.op(s);
        EXPECT_EQ(s.GetCapacity(), c.newCapacity) << c.what;
        EXPECT_EQ(s.c_str()[s.GetLength()], 0) << c.what;
    }
}

// With room to spare an insert moves the tail and the terminator in place;
// the string's own text still goes through a new buffer.
TEST_F(StringGrowthTest, InsertWithRoomMovesTheTail) {
    // Front, middle and end. At 5 the tail is empty and only the terminator has to move.
    for (uint32_t pos : {0u, 2u, 5u}) {
        String s(qv::core::ReserveTag{}, 16u);
        s = "abcde";
        s.Insert(pos, "XY", 2);
        std::string expected = "abcde";
        expected.insert(pos, "XY");
        EXPECT_EQ(Text(s), expected) << pos;
        EXPECT_EQ(s.GetLength(), 7u) << pos;
        EXPECT_EQ(s.GetCapacity(), 16u) << pos;
    }
    String own(qv::core::ReserveTag{}, 16u);
    own = "abcde";
    // The capacity falls from 16 to 10 here: the new block is sized by the growth rule and does
    // not inherit the reserved room.
    own.Insert(1, own);
    EXPECT_EQ(Text(own), "aabcdebcde");
    EXPECT_EQ(own.GetCapacity(), 10u);  // grown as length + max(length, added)
}

TEST_F(StringGrowthTest, SetCapacityNeverCutsAndSkipsNoChange) {
    String s(qv::core::ReserveTag{}, 20);
    s = "abcde";
    // A request below the length is raised to the length, so 0 means fit to the text: 20 becomes
    // 5.
    s.SetCapacity(0);
    EXPECT_EQ(s.GetCapacity(), 5u);
    const int before = heap.allocations;
    // The capacity is already 5, so no block is requested. The 3 below is raised to 5 as well and
    // changes nothing.
    s.SetCapacity(5);
    EXPECT_EQ(heap.allocations, before);
    s.SetCapacity(3);
    EXPECT_EQ(Text(s), "abcde");
}

TEST_F(StringGrowthTest, AssignFillsInPlaceWhenItFits) {
    String s(qv::core::ReserveTag{}, 10);
    s = "ab";
    const char* buffer = s.c_str();
    // Five characters fit the capacity of 10, so the old text is overwritten in the same block and
    // the pointer stays valid.
    s.Assign(5, 'x');
    EXPECT_EQ(Text(s), "xxxxx");
    EXPECT_EQ(s.c_str(), buffer);
    s.Clear();
    s = 'x';
    EXPECT_EQ(Text(s), "x");
}

TEST_F(StringGrowthTest, RangesFromTheStringItself) {
    String s("abc");
    // The block is full, so this append needs a new one while its source still lies in the old.
    // The old block may be released only after the characters were copied from it.
    s.Append(s);
    EXPECT_EQ(Text(s), "abcabc");

    String t("hello");
    t.Append(t.c_str() + 1, 3);
    EXPECT_EQ(Text(t), "helloell");
    // With room to spare the own characters are appended in place.
    String roomy(qv::core::ReserveTag{}, 64u);
    roomy = "hello";
    roomy.Append(roomy.c_str() + 1, 3);
    // Source and destination are one buffer, and the first copied character overwrites the
    // terminator. The amount to copy must be fixed beforehand: 8 characters, giving 16.
    roomy.Append(roomy);
    EXPECT_EQ(Text(roomy), "helloellhelloell");
    EXPECT_EQ(roomy.GetCapacity(), 64u);

    // Inserting, replacing and assigning with the string's own characters
    // gives what a copy would, with and without room to spare.
    for (uint32_t reserve : {0u, 64u}) {
        String a(qv::core::ReserveTag{}, reserve);
        a = "0123456789";
        // Inserts the characters at 5 to 8, "5678", before index 3. Moving the tail first would
        // shift the source away from its pointers.
        a.Insert(const_cast<char*>(a.c_str()) + 3, a.c_str() + 5, a.c_str() + 9);
        EXPECT_EQ(Text(a), "01256783456789") << reserve;

        String r(qv::core::ReserveTag{}, reserve);
        r = "0123456789";
        // Replaces "23" by the characters at 1 to 7. The source overlaps the part being replaced,
        // so an in-place edit would destroy characters still to be read.
        r.Replace(const_cast<char*>(r.c_str()) + 2, const_cast<char*>(r.c_str()) + 4, r.c_str() + 1, r.c_str() + 8);
        EXPECT_EQ(Text(r), "01" "1234567" "456789") << reserve;

        String d(qv::core::ReserveTag{}, reserve);
        d = "0123456789";
        // The source starts at 5, behind the replaced "12". The tail moves by 3 to make room, so
        // reading at the old address after the move would give the wrong characters.
        d.Replace(1, 2, d.c_str() + 5, 5);  // disjoint, later in the string
        EXPECT_EQ(Text(d), "0" "56789" "3456789") << reserve;

        String g(qv::core::ReserveTag{}, reserve);
        g = "0123456789";
        // The source is the string's own tail, and the shorter text still has to be read before it
        // is overwritten.
        g.Assign(g.c_str() + 4);
        EXPECT_EQ(Text(g), "456789") << reserve;
    }
}

TEST_F(StringGrowthTest, EditsKeepTextAndTerminator) {
    String s("abcdef");
    s.Erase(1, 2);
    EXPECT_EQ(Text(s), "adef");
    // The count is clamped to the end of the string, so npos removes everything from index 2 on.
    s.Erase(2, String::npos);
    EXPECT_EQ(Text(s), "ad");
    s.Insert(1, 3, '-');
    EXPECT_EQ(Text(s), "a---d");
    s.Replace(1, 3, 1, '+');
    EXPECT_EQ(Text(s), "a+d");
    s.Replace(1, 1, 4, '*');
    EXPECT_EQ(Text(s), "a****d");
    // The count of 100 is clamped to the 6 characters present, so the whole text is replaced.
    s.Replace(0, 100, "xy");
    EXPECT_EQ(Text(s), "xy");
    s.PopBack();
    EXPECT_EQ(Text(s), "x");
    EXPECT_EQ(s.c_str()[1], 0);

    String t("abcdef");
    // Writing a 0 cuts the string: the length becomes the index written to, keeping length and
    // terminator in step.
    t.SetAt(2, 0);
    EXPECT_EQ(t.GetLength(), 2u);
    EXPECT_STREQ(t.c_str(), "ab");

    const char raw[] = {0, 'a', 'b'};
    // With an explicit count an embedded 0 is kept and the length is 3. IsEmpty looks at the first
    // character instead, so the two can disagree.
    String z(raw, 3);
    EXPECT_TRUE(z.IsEmpty());
    z.Clear();
    EXPECT_EQ(z.GetLength(), 3u) << "Clear leaves a string that starts with 0 alone";
}

TEST_F(StringGrowthTest, PositionFormsClampTheirCounts) {
    const String src("0123456789");
    struct Case {
        const char* what;
        String result;
        const char* expected;
    };
    String appended("ab");
    appended.Append(src, 7, String::npos);
    String inserted("ab");
    inserted.Insert(1, src, 8, 100);
    String replaced("abcd");
    // Both counts can be clamped: from index 1 only "bcd" is left to replace, while the source
    // range "234" is taken in full.
    replaced.Replace(1, 100, src, 2, 3);
    String assigned("xyz");
    assigned.Assign(src, 9, 5);
    const Case cases[] = {
        {"copy of s[3, +4)", String(src, 3, 4), "3456"},
        {"copy of s[8, +npos)", String(src, 8, String::npos), "89"},
        {"copy of s[10, +1)", String(src, 10, 1), ""},
        {"append s[7..]", appended, "ab789"},
        {"insert s[8..]", inserted, "a89b"},
        {"replace tail with s[2, +3)", replaced, "a234"},
        {"assign s[9, +5)", assigned, "9"},
    };
    for (const Case& c : cases) EXPECT_EQ(Text(c.result), c.expected) << c.what;
    // Clamping a count is no error, and neither is a start position equal to the length, such as
    // 10 in a text of 10, which gives an empty string. Neither may report.
    EXPECT_TRUE(checks.asserts.empty());
}

TEST_F(StringGrowthTest, SprintfGrowsThroughTheRetrySeries) {
    String s;
    // From an empty buffer the first retry has capacity 7, which holds the 4 characters, so the
    // series ends there.
    s.Sprintf("%d-%s", 12, "x");
    EXPECT_EQ(Text(s), "12-x");
    EXPECT_EQ(s.GetCapacity(), 7u);

    String big;
    big.Sprintf("%s", std::string(100, 'q').c_str());
    EXPECT_EQ(big.GetLength(), 100u);
    EXPECT_EQ(big.GetCapacity(), 112u) << "7, 14, 28, 56, 112";

    String fitted(qv::core::ReserveTag{}, 40);
    // The output fits the existing capacity at the first attempt, so the series is not entered and
    // the reserved 40 stays.
    fitted.Sprintf("%d", 5);
    EXPECT_EQ(Text(fitted), "5");
    EXPECT_EQ(fitted.GetCapacity(), 40u);

    String formatted(qv::core::FormatTag{}, "%s=%d", "k", 42);
    EXPECT_EQ(Text(formatted), "k=42");
}

TEST_F(StringGrowthTest, SprintfEndsInTheBufferOfTheRetrySeriesWhateverTheOutputLength) {
    // {capacity before, old text length, output length, capacity after}: the
    // first attempt needs a slot to spare, a retry at b fits below max(b, L).
    struct Case {
        uint32_t capacity;
        uint32_t length;
        uint32_t output;
        uint32_t expected;
    };
    // With capacity 10 an output of 8 fits at once, but 9 lacks the spare slot and goes to 20.
    // From 3 the next step is 7 and not 6, since the series does not start below 7. From 0, an
    // output of 6 ends at 7 and 7 at 14; 5000 passes 3584 and ends at 7168.
    const Case cases[] = {
        {0, 0, 0, 7},        {0, 0, 6, 7},       {0, 0, 7, 14},       {10, 0, 8, 10},
        {10, 0, 9, 20},      {10, 10, 9, 20},    {30, 30, 25, 30},    {30, 30, 28, 30},
        {30, 30, 29, 60},    {3, 3, 2, 7},       {0, 0, 447, 448},    {0, 0, 510, 896},
        {0, 0, 511, 896},    {0, 0, 600, 896},   {0, 0, 5000, 7168},  {40, 40, 39, 80},
    };
    for (const Case& c : cases) {
        String s(qv::core::ReserveTag{}, c.capacity);
        // Fills the buffer with a different letter, so leftovers of the old text would show in the
        // comparison.
        s.Append(c.length, 'o');
        ASSERT_EQ(s.GetCapacity(), c.capacity);
        const std::string expected(c.output, 'f');
        // Starts at a value no output length can have, so a %n that was never stored would show.
        // Several attempts may format the same arguments, and the last one has to leave the full
        // count.
        int32_t written = -1;
        s.Sprintf("%s%n", expected.c_str(), &written);
        EXPECT_EQ(Text(s), expected) << c.output;
        EXPECT_EQ(s.GetCapacity(), c.expected) << c.capacity << " " << c.length << " " << c.output;
        EXPECT_EQ(written, static_cast<int32_t>(c.output)) << "%n sees the whole output";
    }
    EXPECT_TRUE(checks.asserts.empty());
}

TEST_F(StringGrowthTest, SprintfWithoutMemoryGivesUpAtTheFirstStepOfTheSeries) {
    String s("ab");
    // One refusal is not enough to make the call give up, as the second half of this test shows,
    // so several requests in a row are refused.
    heap.failRequests = 4;
    s.Sprintf("%s-%d", "twelve", 12);
    EXPECT_EQ(Text(s), "t") << "the prefix the first attempt (size 2) left";
    EXPECT_EQ(s.GetCapacity(), 2u);
    // The whole call gives one report: it stops at the first step it cannot get and does not go on
    // to 14, 28 and so on.
    EXPECT_EQ(checks.asserts.size(), zqtest::WhereChecked(1u));
    EXPECT_EQ(checks.ReportedMessage("String buffer allocation failed"), zqtest::kDebugChecksCompiled);
    heap.failRequests = 0;

    // Memory again after one refused request: the output is complete.
    heap.failNext = true;
    // The text has 9 characters, so 7 is too small and the series ends at 14, in spite of the
    // refused request.
    s.Sprintf("%s-%d", "twelve", 12);
    EXPECT_EQ(Text(s), "twelve-12");
    EXPECT_EQ(s.GetCapacity(), 14u);
}

TEST_F(StringGrowthTest, SprintfThatGivesUpKeepsTheTerminatedPrefix) {
    // Over 1,000,000 characters: every capacity of the series is too small.
    const std::string huge(1100000, 'h');
    String s;
    s.Sprintf("%s", huge.c_str());
    // 7 doubled 17 times is 917,504; the next step would be 1,835,008. The output is longer than
    // that last capacity, so it is cut there.
    EXPECT_EQ(s.GetCapacity(), 917504u) << "the last step of the doubling series below 1,000,000";
    EXPECT_EQ(s.GetLength(), s.GetCapacity()) << "the length is what was written";
    // Reading at the index of the capacity is valid, because a block has one character more than
    // its capacity for the terminator.
    EXPECT_EQ(s.c_str()[s.GetLength()], 0);
    EXPECT_EQ(s.c_str()[0], 'h');
}

TEST_F(StringGrowthTest, FailedAllocationLeavesTheStringUnchangedAndReports) {
    ZQ_NEEDS_ASSERTIONS();
    String s("abcd");
    const char* buffer = s.c_str();
    // The text fills its block of capacity 4 exactly, so each of these operations has to request
    // memory and meets the refusal. All run on the same string, so damage done by one would show
    // in the next.
    const std::vector<void (*)(String&)> growing = {
        [](String& t) { t.Append("0123456789"); },
        [](String& t) { t.Append(10, 'x'); },
        [](String& t) { t.Insert(2, "0123456789"); },
        [](String& t) { t.Insert(2, 10, 'x'); },
        [](String& t) { t.Replace(1, 1, "0123456789"); },
        [](String& t) { t.Replace(1, 1, 10, 'x'); },
        [](String& t) { t.Assign("0123456789"); },
        [](String& t) { t.Assign(10, 'x'); },
        [](String& t) { t.SetCapacity(100); },
        [](String& t) { t.PushBack('x'); },
    };
    for (size_t i = 0; i < growing.size(); ++i) {
        // Old reports are dropped and the refusal, which covers one request, is set again, so each
        // operation is judged by its own report.
        checks.Clear();
        heap.failNext = true;
        growing[i](s);
        EXPECT_EQ(Text(s), "abcd") << i;
        EXPECT_EQ(s.c_str(), buffer) << i;
        EXPECT_EQ(s.GetCapacity(), 4u) << i;
        EXPECT_TRUE(checks.ReportedMessage("String buffer allocation failed")) << i;
    }
    heap.failNext = true;
    String failed("text");
    // The fallback is a readable buffer and not null, so the string can be used and destroyed as
    // any empty one.
    EXPECT_EQ(failed.c_str(), qv::core::SharedEmptyBuffer<char>()) << "a failed constructor leaves an empty string";
    EXPECT_EQ(failed.GetLength(), 0u);
}

TEST_F(StringGrowthTest, ChecksReportAndStayInsideTheBuffer) {
    ZQ_NEEDS_ASSERTIONS();
    String s("abc");
    // A start beyond the length of 3 is reported, and an empty string comes back instead of
    // characters from behind the buffer.
    EXPECT_EQ(Text(s.Substr(5, 1)), "");
    EXPECT_TRUE(checks.ReportedMessage("String::Substr position in current string is out of range"));
    s.Insert(9, "x");
    s.Erase(9, 1);
    s.Replace(9, 1, "x");
    EXPECT_EQ(Text(s), "abc");
    EXPECT_TRUE(checks.Reported("pos <= mAllocator->GetLength(mString)"));
    // Index 3 is the terminator. It counts as out of range and is reported, but the value returned
    // is still 0.
    EXPECT_EQ(s.GetAt(3), 0);
    EXPECT_TRUE(checks.ReportedMessage("String::GetAt called with an index out of range"));
    String empty;
    // The length is unsigned, so taking one from 0 would wrap to a huge value; PopBack leaves an
    // empty string alone.
    empty.PopBack();
    EXPECT_EQ(empty.GetLength(), 0u);
}

TEST_F(StringGrowthTest, ConcatenationUsesTheDefaultAllocator) {
    qv::core::StringRefAllocator shared(&heap);
    String cd("cd", &shared);
    // The operand has a counting policy, but the result takes the default allocator. It therefore
    // does not depend on the lifetime of the policy object of either operand.
    const String r = "ab" + cd;
    EXPECT_EQ(Text(r), "abcd");
    EXPECT_EQ(r.GetAllocator(), &core);
    EXPECT_EQ(Text(cd + 'e'), "cde");
    EXPECT_EQ(Text('z' + cd), "zcd");
    EXPECT_EQ(Text(cd + "!" ), "cd!");
    EXPECT_EQ(Text(cd + cd), "cdcd");
}

TEST_F(StringGrowthTest, NoAllocatorReportsAndStillWorks) {
    ZQ_NEEDS_ASSERTIONS();
    String::SetDefaultAllocator(nullptr);
    {
        String s("fallback");
        EXPECT_TRUE(checks.ReportedMessage("String::String mAllocator is NULL"));
        EXPECT_EQ(Text(s), "fallback");
    }
    // Put back only after the scope above has ended, so the string is also destroyed while no
    // default is set.
    String::SetDefaultAllocator(&core);
}

TEST_F(StringGrowthTest, BuffersBeyondSixteenBitHeaders) {
    // Above 65,535 a 16-bit length or capacity field would wrap; 70,000 would read as 4,464.
    String s(70000, 'w');
    EXPECT_EQ(s.GetLength(), 70000u);
    EXPECT_EQ(s.GetCapacity(), 70000u);
    s.Append(5000, 'v');
    EXPECT_EQ(s.GetLength(), 75000u);
    // The usual rule at this size: 70,000 + max(70,000, 5,000). The position found below is also
    // beyond 16 bits.
    EXPECT_EQ(s.GetCapacity(), 140000u);
    EXPECT_EQ(s.Find('v'), 70000u);
}

}  // namespace
