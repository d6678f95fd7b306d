// The data collections over script values: output collections build what a
// script receives, input collections read what a script passed, and every
// misuse is reported without touching a missing value or writing outside an
// array.
#include <cstring>
#include <string>

#include "kiv/script/natives/array/kiv_array.h"
#include "kiv/script/value/kiv_ext_object.h"
#include "quibinterface/trell_api_helper/get_data_collections.h"
#include "quibinterface/trell_api_helper/set_data_collections.h"
#include "quibinterface/trell_api_helper/value_makers.h"
#include "tests/quibinterface/support/binding_fixture.h"
#include "tests/support/dispatch_capture.h"
#include "tests/support/needs_assertions.h"

namespace {

// Runs the output and input collections directly against live script values, checking both the
// value produced and the report raised for misuse. Output tests bracket their Set calls with
// BeginCollection and EndCollection, then inspect what came back; input tests mostly build their
// data with a small script and fetch it through RootValue. Reports gather in the shared capture,
// so a test can look for one several calls after the misuse. Where a test also compares Reported
// with kDebugChecksCompiled, its fallback results must hold whether or not the checks are built
// in.
class CollectionTest : public zqtest::BindingTest {
  protected:
    // Stores `value` in the root under `name` so that scripts can read it.
    void Keep(const char* name, KivValue* value) { sRoot->Set(VyStringC(name), value); }
    // The result carries a type tag as well as the value, so an integer 5 ("i:5") can't pass for
    // the text "5" ("s:5").
    static std::string Member(KivValue* object, const char* name) {
        return Describe(KivValue::LookupMember(object, VyStringC(name)));
    }
    zqtest::DispatchCapture capture;
};

TEST_F(CollectionTest, AnObjectGetsOneTypedMemberPerCall) {
    CSetDataCollection out;
    out.BeginCollection();
    out.SetBool("ok", true);
    out.SetInt32("count", -3);
    out.SetFloat("ratio", 0.5f);
    out.SetUTF8String("name", "Sam");
    // A null text still creates the member, as an empty string: the expected form below is "s:",
    // not an undefined value.
    out.SetUTF8String("none", nullptr);
    KivValue* object = out.EndCollection();
    Keep("o", object);
    EXPECT_EQ(Member(object, "ok"), "b:true");
    EXPECT_EQ(Member(object, "count"), "i:-3");
    EXPECT_EQ(Member(object, "ratio"), "f:0.5");
    EXPECT_EQ(Member(object, "name"), "s:Sam");
    EXPECT_EQ(Member(object, "none"), "s:");
    // A new begin makes a new object: the first is the script's now.
    out.BeginCollection();
    // Comparing addresses is meaningful because the root still holds the first object, so its
    // memory can't have been reused for the second.
    EXPECT_NE(out.EndCollection(), object);
    EXPECT_TRUE(capture.asserts.empty());
}

TEST_F(CollectionTest, AVectorOfObjectsIsSizedFirstAndRefusesIndexesOutside) {
    ZQ_NEEDS_ASSERTIONS();
    CSetDataCollectionVector out;
    out.BeginCollection();
    // Fixes the length at 2, which makes 0 and 1 the valid indexes for the setters that follow.
    out.SetNumEntries(2);
    out.SetUTF8String(0, "ID", "add");
    out.SetBool(1, "enabled", false);
    out.SetInt32(2, "ID", 1);  // outside: reported, nothing grows
    out.SetFloat(-1, "x", 1.0f);
    auto* array = static_cast<KivArray*>(out.EndCollection());
    Keep("a", array);
    ASSERT_TRUE(array->isArray());
    EXPECT_EQ(array->GetLength(), 2);
    EXPECT_EQ(Member(array->GetAt(0), "ID"), "s:add");
    EXPECT_EQ(Member(array->GetAt(1), "enabled"), "b:false");
    EXPECT_TRUE(capture.Reported("entry_index < mKivArray->length()"));
    EXPECT_TRUE(capture.Reported("entry_index >= 0"));

    out.BeginCollection();
    out.SetNumEntries(-1);
    EXPECT_TRUE(capture.Reported("num_entries >= 0"));
    // Zero is a valid count, unlike -1, and yields an empty array.
    out.SetNumEntries(0);
    EXPECT_EQ(static_cast<KivArray*>(out.EndCollection())->GetLength(), 0);
}

TEST_F(CollectionTest, ScalarVectorsGrowToTheIndexStored) {
    CSetStringVector strings;
    strings.BeginCollection();
    // Storing at index 3 of an empty array makes its length 4 and leaves 0 to 2 undefined. The -2
    // that follows stores nothing, so the length stays 4.
    strings.SetString(3, "fourth");
    strings.SetString(-2, "never");
    auto* array = static_cast<KivArray*>(strings.EndCollection());
    Keep("s", array);
    ASSERT_EQ(array->GetLength(), 4);
    EXPECT_TRUE(array->GetAt(0)->isUndefined());
    EXPECT_TRUE(array->GetAt(2)->isUndefined());
    EXPECT_EQ(Describe(array->GetAt(3)), "s:fourth");

    CSetInt32Vector numbers;
    numbers.BeginCollection();
    numbers.SetNumEntries(10);  // sizes nothing
    numbers.SetInt32(0, 7);
    auto* ints = static_cast<KivArray*>(numbers.EndCollection());
    Keep("i", ints);
    ASSERT_EQ(ints->GetLength(), 1);
    EXPECT_EQ(Describe(ints->GetAt(0)), "i:7");
}

TEST_F(CollectionTest, ASingleValueIsTheLastSetAndNoneIsReported) {
    ZQ_NEEDS_ASSERTIONS();
    CSetDataValue out;
    out.BeginCollection();
    out.SetInt32(1);
    // The second set is reported because a value is already held, yet it still replaces the 1.
    out.SetUTF8String("second");
    EXPECT_TRUE(capture.Reported("mValue == NULL"));
    EXPECT_EQ(Describe(out.EndCollection()), "s:second");
    out.BeginCollection();
    // With nothing set, the result is an undefined value object, not a null pointer, so calling
    // isUndefined on it is valid.
    EXPECT_TRUE(out.EndCollection()->isUndefined());
    EXPECT_TRUE(capture.Reported("mValue != NULL"));
}

TEST_F(CollectionTest, TypedReadsOfAnObjectCheckPresenceAndType) {
    ZQ_NEEDS_ASSERTIONS();
    // The name "o" goes first for setvariable, then name and value pairs, then the pair count 5
    // that initobject consumes.
    Run(R"(
        push "o", "b", true, "i", 5, "f", 2.5, "s", "text", "n", 3, 5
        initobject
        setvariable
    )");
    CGetDataCollection in;
    in.BeginCollection(RootValue("o"));
    EXPECT_TRUE(in.GetBool("b"));
    EXPECT_EQ(in.GetInt32("f"), 2);  // truncated
    // Integers and floats are readable through either numeric getter without a report; the empty
    // capture below confirms it, and also that HasValue is silent about a missing name.
    EXPECT_FLOAT_EQ(in.GetFloat("i"), 5.0f);
    EXPECT_TRUE(in.HasValue("s"));
    EXPECT_FALSE(in.HasValue("missing"));
    EXPECT_TRUE(capture.asserts.empty());

    struct Refused {
        int which;  // 0 GetBool, 1 GetInt32, 2 GetFloat
        const char* name;
        const char* expression;
    };
    // Each row names the check expected to refuse the read. A missing member stops at the presence
    // check, before its type is looked at; the integer 5 is no boolean, and true is no number.
    const Refused refused[] = {
        {0, "missing", "pValue"},
        {0, "i", "pValue->isBoolean()"},
        {1, "s", "pValue->isInteger() || pValue->isFloat()"},
        {2, "b", "pValue->isFloat() || pValue->isInteger()"},
    };
    for (const Refused& r : refused) {
        // Without this, a report left by an earlier row could satisfy the current one.
        capture.Clear();
        const double got = r.which == 0 ? in.GetBool(r.name) : r.which == 1 ? in.GetInt32(r.name) : in.GetFloat(r.name);
        EXPECT_EQ(got, 0.0) << r.name;
        EXPECT_TRUE(capture.Reported(r.expression)) << r.name;
    }
}

TEST_F(CollectionTest, TextCopiesAreCutToTheBufferAndNeverConvertNumbers) {
    Run(R"(
        push "o", "s", "abcdef", "n", 3, 2
        initobject
        setvariable
    )");
    CGetDataCollection in;
    in.BeginCollection(RootValue("o"));
    struct Case {
        const char* name;
        uint32_t capacity;
        const char* expected;
    };
    // The capacity includes the terminator: 6 leaves room for "abcde", and 7 is the first size
    // that holds all of "abcdef".
    const Case cases[] = {
        {"s", 1, ""}, {"s", 6, "abcde"}, {"s", 7, "abcdef"}, {"s", 64, "abcdef"}, {"n", 64, ""}, {"missing", 8, ""},
    };
    for (const Case& c : cases) {
        char buffer[80];
        // The filler makes a stray write visible at buffer[capacity]. The buffer must stay larger
        // than the largest capacity in the table, 64, for that check to remain in bounds.
        std::memset(buffer, 'x', sizeof buffer);
        in.GetUTF8String(c.name, buffer, c.capacity);
        EXPECT_STREQ(buffer, c.expected) << c.name << " " << c.capacity;
        EXPECT_EQ(buffer[c.capacity], 'x') << "wrote past the capacity";
    }
}

TEST_F(CollectionTest, BeginningOnAnUndefinedValueReadsNothing) {
    CGetDataCollection in;
    in.BeginCollection(KivExtObject::GetUndefinedValue());
    EXPECT_EQ(capture.Reported("in_value->getIsDefined()"), zqtest::kDebugChecksCompiled);
    EXPECT_EQ(in.GetInt32("x"), 0);
    CGetStringVector strings;
    strings.BeginCollection(MakeIntValue(4));
    EXPECT_EQ(capture.Reported("in_value->isArray()"), zqtest::kDebugChecksCompiled);
    EXPECT_EQ(strings.GetNumEntries(), 0);
    char buffer[4] = "abc";
    // The buffer starts as "abc" so that the empty result proves the failed read overwrote it.
    strings.GetString(0, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "");
}

TEST_F(CollectionTest, AStringVectorReadsElementsAsTexts) {
    // initarray takes the elements from the top of the stack, so the last one pushed, "first",
    // becomes index 0 and "last" becomes index 2.
    Run(R"(
        push "a", "last", 12, "first", 3
        initarray
        setvariable
    )");
    CGetStringVector in;
    in.BeginCollection(RootValue("a"));
    ASSERT_EQ(in.GetNumEntries(), 3);
    char buffer[16];
    in.GetString(0, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "first");
    in.GetString(1, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "12");  // converted, unlike GetUTF8String
    // Three bytes hold two characters and the terminator, hence "la".
    in.GetString(2, buffer, 3);
    EXPECT_STREQ(buffer, "la");
    in.GetString(2, buffer);
    EXPECT_STREQ(buffer, "last");
    // Index 3 equals the length, so it is the first one outside; the buffer goes from "last" to
    // empty.
    in.GetString(3, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(capture.Reported("entry_index < mKivArray->length()"), zqtest::kDebugChecksCompiled);
    EXPECT_EQ(Describe(in.EndCollection()), "s:");
}

TEST_F(CollectionTest, ASingleInputValueRecordsItsType) {
    CGetDataValue in;
    EXPECT_EQ(in.GetType(), DATA_VALUE_UNKNOWN);
    in.BeginCollection(MakeFloatValue(2.5f));
    EXPECT_EQ(in.GetType(), DATA_VALUE_FLOAT);
    EXPECT_EQ(in.GetInt32(), 2);
    in.BeginCollection(MakeBoolValue(true));
    EXPECT_EQ(in.GetType(), DATA_VALUE_BOOL);
    EXPECT_TRUE(in.GetBool());
    KivValue* text = MakeStringValue("hello");
    Keep("t", text);
    in.BeginCollection(text);
    EXPECT_EQ(in.GetType(), DATA_VALUE_STRING);
    char buffer[8];
    in.GetUTF8String(buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "hello");
    // Text is not parsed as a number: the read gives 0 and, where checks are built in, a report.
    EXPECT_EQ(in.GetInt32(), 0);
    if (zqtest::kDebugChecksCompiled) {
        EXPECT_TRUE(capture.Reported("mKivValue->isInteger() || mKivValue->isFloat()"));
    }
    // A value of another type keeps the code it had.
    in.BeginCollection(MakeObjectValue());
    EXPECT_EQ(in.GetType(), DATA_VALUE_STRING);
    // A null input is reported, and the later GetBool must answer false without dereferencing it.
    in.BeginCollection(nullptr);
    EXPECT_EQ(capture.Reported("in_value"), zqtest::kDebugChecksCompiled);
    EXPECT_FALSE(in.GetBool());
}

}  // namespace
