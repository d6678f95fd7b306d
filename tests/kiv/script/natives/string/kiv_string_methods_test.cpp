// String methods on string values and string objects.
#include <vector>

#include "kiv/script/natives/string/kiv_string_object.h"
#include "tests/kiv/script/natives/natives_fixture.h"
#include "tests/support/needs_assertions.h"

namespace {

// Calls the string methods on plain string values and on string objects and compares the results
// as text. String values reach the methods through function pointers that SetUp installs and
// TearDown clears, so a lookup outside that span doesn't find them. Result folds the undefined
// value and ordinary text into one std::string, which lets the case tables hold plain literals; a
// real string "undefined" would look the same. Positions are counted in characters for most
// methods, but in bytes for lastIndexOf.
class StringTest : public NativesTest {
  protected:
    void SetSizes() override { KivSetValueTypeSize(KivVFT_StringObject, sizeof(KivStringObject)); }
    void SetUp() override {
        NativesTest::SetUp();
        // These pointers are global to the runtime, not part of the fixture, which is why TearDown
        // sets them back to null.
        KivSetStringMemberFunction(KivStringNatives::GetMember);
        KivSetStringObjectValueFunction(KivStringNatives::StringObjectValue);
    }
    void TearDown() override {
        KivSetStringMemberFunction(nullptr);
        KivSetStringObjectValueFunction(nullptr);
        NativesTest::TearDown();
    }
    // "undefined" for the undefined value, else the text.
    std::string Result(KivValue* self, const char* method, std::vector<KivValue*> args) {
        KivValue* v = nullptr;
        switch (args.size()) {
            case 0: v = Call(self, method); break;
            case 1: v = Call(self, method, {args[0]}); break;
            case 2: v = Call(self, method, {args[0], args[1]}); break;
            default: v = Call(self, method, {args[0], args[1], args[2]}); break;
        }
        return v->isUndefined() ? "undefined" : Text(v);
    }
};

TEST_F(StringTest, CharacterMethodsCountCodePoints) {
    // Four bytes but three characters, so a method that counted bytes would give a length of 4 and
    // cut the accented letter in half.
    KivValue* s = S("a\xC3\xA9z");  // a, e-acute, z
    EXPECT_EQ(s->GetMember(VyStringC("length"))->toInteger(), 3);
    EXPECT_EQ(Result(s, "charAt", {I(1)}), "\xC3\xA9");
    EXPECT_EQ(Result(s, "charAt", {I(3)}), "undefined");
    EXPECT_EQ(Result(s, "charAt", {I(-1)}), "undefined");
    // The bytes C3 A9 decode to (3 << 6) + 0x29 = 233.
    EXPECT_EQ(Result(s, "charCodeAt", {I(1)}), "233");
    KivValue* code = Call(S("A"), "charCodeAt", {I(0)});
    EXPECT_TRUE(code->isString());  // the text 65, not the number
    EXPECT_EQ(Text(code), "65");
    EXPECT_EQ(Result(s, "charAt", {}), "a");  // a missing index reads 0
}

TEST_F(StringTest, SubstrSubstringAndSliceTables) {
    KivValue* s = S("abcdef");
    struct Case {
        const char* method;
        std::vector<int32_t> args;
        const char* result;
    };
    // With six characters, substr(-3, 2) starts at 6 - 3 = 3 and gives "de". substr(-8, 3) starts
    // at -2 and its length counts from there, so only position 0 is left: "a". substring takes a
    // negative as 0 and swaps reversed ends, while slice counts negatives from the end and doesn't
    // swap: (-4, -1) is 2 to 5, "cde", and (3, 1) is empty.
    const Case cases[] = {
        {"substr", {}, "undefined"},  {"substr", {2}, "cdef"},   {"substr", {2, 2}, "cd"},
        {"substr", {-2}, "ef"},       {"substr", {-3, 2}, "de"}, {"substr", {1, 0}, ""},
        {"substr", {1, -1}, ""},      {"substr", {9}, ""},       {"substr", {-8, 3}, "a"},
        {"substring", {}, "undefined"}, {"substring", {1, 3}, "bc"}, {"substring", {3, 1}, "bc"},
        {"substring", {-2, 2}, "ab"}, {"substring", {2}, "cdef"}, {"substring", {4, 99}, "ef"},
        {"slice", {}, "undefined"},   {"slice", {1, 3}, "bc"},   {"slice", {-2}, "ef"},
        {"slice", {3, 1}, ""},        {"slice", {-4, -1}, "cde"}, {"slice", {-99, 2}, "ab"},
    };
    for (const Case& c : cases) {
        std::vector<KivValue*> args;
        for (int32_t a : c.args) args.push_back(I(a));
        EXPECT_EQ(Result(s, c.method, args), c.result) << c.method << " " << c.args.size();
    }
}

TEST_F(StringTest, IndexOfAndLastIndexOf) {
    // The two finds of "ab" are at characters 2 and 5 but at bytes 3 and 6, so each expected
    // number shows which unit a method uses.
    KivValue* s = S("\xC3\xA9-ab-ab");  // one two-byte character, then ASCII
    EXPECT_EQ(Result(s, "indexOf", {}), "undefined");
    EXPECT_EQ(Result(s, "indexOf", {S("ab")}), "2");        // characters
    EXPECT_EQ(Result(s, "indexOf", {S("ab"), I(3)}), "5");
    EXPECT_EQ(Result(s, "indexOf", {S("ab"), I(-5)}), "2");
    EXPECT_EQ(Result(s, "indexOf", {S("ab"), I(40)}), "-1");
    EXPECT_EQ(Result(s, "indexOf", {S("zz")}), "-1");
    EXPECT_EQ(Result(s, "lastIndexOf", {S("ab")}), "6");    // bytes
    // The start is the last byte position where a match may begin: 5 rules out the find at 6 and
    // leaves 3, and 2 rules out both.
    EXPECT_EQ(Result(s, "lastIndexOf", {S("ab"), I(5)}), "3");
    EXPECT_EQ(Result(s, "lastIndexOf", {S("ab"), I(2)}), "-1");
    // The text searched for is longer than the string, so a start worked out as length minus
    // length would be negative.
    EXPECT_EQ(Result(S("a"), "lastIndexOf", {S("abc")}), "-1");
}

TEST_F(StringTest, IndexOfWithATextStartIsReported) {
    ZQ_NEEDS_ASSERTIONS();
    expectNoReports = false;
    // The search still runs after the report. The answer would be 2 from position 0 or 1 alike, so
    // this doesn't pin down how the text start is read.
    EXPECT_EQ(Result(S("abc"), "indexOf", {S("c"), S("1")}), "2");
    EXPECT_TRUE(zqtest::KivHost::Reported("pStartOffset->isInteger() || pStartOffset->isFloat()"));
}

TEST_F(StringTest, SplitCases) {
    struct Case {
        const char* text;
        std::vector<KivValue*> args;
        const char* joined;  // elements joined with '|'
        // Needed beside the joined text, because an array with one empty string and an empty array
        // both join to "". Splitting "" gives a count of 1, a limit of 0 gives a count of 0.
        int32_t count;
    };
    const Case cases[] = {
        {"a,b,", {S(",")}, "a|b|", 3},
        {"a,b,", {S(","), I(2)}, "a|b", 2},
        {"a::b", {S("::")}, "a|b", 2},
        {"abc", {S("")}, "a|b|c", 3},
        {"abc", {S(""), I(2)}, "a|b", 2},
        {"", {S(",")}, "", 1},
        {"abc", {S("x")}, "abc", 1},
        {"a,b", {S(","), I(0)}, "", 0},
    };
    for (const Case& c : cases) {
        KivValue* result = c.args.size() == 1 ? Call(S(c.text), "split", {c.args[0]})
                                              : Call(S(c.text), "split", {c.args[0], c.args[1]});
        ASSERT_TRUE(result->isArray());
        KivArray* array = static_cast<KivArray*>(result);
        VyStringC joined;
        array->Join("|", joined);
        EXPECT_EQ(std::string(joined.c_str()), c.joined) << c.text;
        EXPECT_EQ(array->GetLength(), c.count) << c.text;
    }
    KivValue* self = S("whole");
    KivValue* alone = Call(self, "split");
    // Compares pointers, not text: without a separator the array's one element is the very value
    // split was called on.
    EXPECT_EQ(static_cast<KivArray*>(alone)->GetAt(0), self);
}

TEST_F(StringTest, ConcatFromCharCodeAndCase) {
    // A float joins with six decimals, so 2.5 adds "2.500000", while the integer 1 adds just "1".
    EXPECT_EQ(Result(S("a"), "concat", {I(1), S("b"), F(2.5f)}), "a1b2.500000");
    // The receiver's text plays no part. The codes come out as UTF-8: one byte for 72, two for
    // 0xE9 and three for 0x20AC.
    EXPECT_EQ(Result(S("ignored"), "fromCharCode", {I(72), I(0xE9), I(0x20AC)}), "H\xC3\xA9\xE2\x82\xAC");
    // Case changes touch the ASCII letters and leave the accented one as it is, in both
    // directions.
    EXPECT_EQ(Result(S("MiXed \xC3\x89"), "toLowerCase", {}), "mixed \xC3\x89");
    EXPECT_EQ(Result(S("MiXed \xC3\xA9"), "toUpperCase", {}), "MIXED \xC3\xA9");
}

TEST_F(StringTest, StringObjectsAnswerTheMethodsThenTheirOwnMembers) {
    KivStringObject* object = Hold(KivStringObject::Create(VyStringC("hello")));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetMember(VyStringC("length"))->toInteger(), 5);
    EXPECT_EQ(Result(object, "substr", {I(1), I(3)}), "ell");
    // Neither the methods nor the object's own members know this name, so the result is null and
    // not the undefined value.
    EXPECT_EQ(object->GetMember(VyStringC("unknown")), nullptr);
    EXPECT_EQ(Text(object->GetValue()), "hello");
}

TEST_F(StringTest, WrongCaseNamesAreReported) {
    ZQ_NEEDS_ASSERTIONS();
    expectNoReports = false;
    // A known method in the wrong case isn't matched loosely: the lookup fails like one for an
    // unknown name, but leaves a report behind.
    EXPECT_EQ(S("x")->GetMember(VyStringC("CharAt")), nullptr);
    EXPECT_TRUE(zqtest::KivHost::Reported("0"));
    EXPECT_EQ(S("x")->GetMember(VyStringC("nothing")), nullptr);
}

}  // namespace
