// Conversions of values to integers, floats, booleans and texts, and the
// member encodings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "tests/kiv/script/value/value_fixture.h"
#include "tests/support/needs_assertions.h"

namespace {

// Text and Float pass each new value to Hold, so a test may use the raw pointer until it calls
// DropHeld. Values from KivValueStatics and KivBoolean::Create are shared here without Hold.
class ConversionsTest : public ValueTest {
  protected:
    KivValue* Text(const char* text) { return Hold(KivString::Create(text)); }
    KivValue* Float(float value) { return Hold(KivFloat::Create(value)); }
    // The result is built as a std::string of its own, because the characters of `out` are gone
    // once this function returns.
    static std::string TextOf(const KivValue* value) {
        VyStringC out;
        value->toString(out);
        return out.c_str();
    }
};

TEST_F(ConversionsTest, ToInteger) {
    // Some floats in the table are meant to raise a report, so the fixture's demand for a silent
    // run is switched off.
    expectNoReports = false;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        KivValue* value;
        int32_t expected;
        // Clamping and reporting are separate. 1e10f becomes INT32_MAX with a report, while
        // 2147483648.0f becomes INT32_MAX without one: INT32_MAX has no exact float and rounds to
        // that same value.
        bool reported;
    } cases[] = {
        {Text("0x1F"), 31, false},
        {Text("0x"), 0, false},           // too short for hex: decimal, stops at 'x'
        {Text("0X1F"), 0, false},         // only "0x" switches to hex
        {Text("12abc"), 12, false},
        {Text("  -7"), -7, false},
        {Text(""), 0, false},
        {Text("0xFFFFFFFF"), INT32_MAX, false},  // out of range stops at the end, as on 32 bits
        {Text("99999999999"), INT32_MAX, false},
        {Float(3.9f), 3, false},
        {Float(-3.9f), -3, false},
        {Float(1e10f), INT32_MAX, true},
        {Float(-1e10f), INT32_MIN, true},
        {Float(2147483648.0f), INT32_MAX, false},
        {Float(inf), INT32_MAX, true},
        {Float(nan), 0, true},
        {KivBoolean::Create(true), 1, false},
        {Hold(KivInteger::Create(-42)), -42, false},
        {KivValueStatics::Undefined(), 0, false},
        {KivValueStatics::Math(), 1, false},
    };
    for (const auto& c : cases) {
        // Cleared for each case, so that a report raised by an earlier row cannot satisfy or spoil
        // this one.
        zqtest::KivHost::Reports().clear();
        EXPECT_EQ(c.value->toInteger(), c.expected) << TextOf(c.value);
        // The number is checked in all builds, but the report only where debug checks are compiled
        // in.
        if (zqtest::kDebugChecksCompiled) {
            EXPECT_EQ(zqtest::KivHost::Reported("This float value does not lie in the integer value range"), c.reported)
                << TextOf(c.value);
        }
    }
    // The table keeps raw pointers, so the values may be dropped only after the loop.
    DropHeld();
}

// Text without a leading number gives 0, and an object such as _global gives 1, just as a true
// boolean does.
TEST_F(ConversionsTest, ToFloat) {
    EXPECT_EQ(Text("2.5e1")->toFloat(), 25.0f);
    EXPECT_EQ(Text("abc")->toFloat(), 0.0f);
    EXPECT_EQ(Hold(KivInteger::Create(7))->toFloat(), 7.0f);
    EXPECT_EQ(KivBoolean::Create(true)->toFloat(), 1.0f);
    EXPECT_EQ(KivValueStatics::Undefined()->toFloat(), 0.0f);
    EXPECT_EQ(KivValueStatics::Global()->toFloat(), 1.0f);
    DropHeld();
}

TEST_F(ConversionsTest, ToBoolByScriptVersion) {
    const struct {
        KivValue* value;
        // Up to version 6 a text is judged by its number: "abc" reads as 0 and is false, "0x10"
        // reads as 16 and is true.
        bool version6;
        // From version 7 a text is true as soon as it has a character, so "0" and "0x0" turn true
        // and only "" stays false. The other kinds of value answer alike in both versions.
        bool version7;
    } cases[] = {
        {Text("0"), false, true},
        {Text("abc"), false, true},
        {Text(""), false, false},
        {Text("0x10"), true, true},
        {Text("0x0"), false, true},
        {Text("1.5"), true, true},
        {Float(std::numeric_limits<float>::quiet_NaN()), true, true},
        {Float(0.0f), false, false},
        {Hold(KivInteger::Create(0)), false, false},
        {KivValueStatics::Undefined(), false, false},
        {KivValueStatics::Global(), true, true},
        {Hold(KivExtObject::CreateNewKivFunction(nullptr)), true, true},
        {Hold(new FakeClip("clip")), true, true},
    };
    for (const auto& c : cases) {
        // The script version is global state, and the round before left it at 7, so it must be set
        // before each of the two checks.
        KivSetScriptVersion(6);
        EXPECT_EQ(c.value->toBool(), c.version6) << TextOf(c.value);
        KivSetScriptVersion(7);
        EXPECT_EQ(c.value->toBool(), c.version7) << TextOf(c.value);
    }
    DropHeld();
}

// A float with a whole value prints without decimals and others print with six, so 2.0f gives "2"
// and 2.5f gives "2.500000".
TEST_F(ConversionsTest, ToString) {
    const struct {
        KivValue* value;
        const char* expected;
    } cases[] = {
        {Float(2.0f), "2"},
        {Float(2.5f), "2.500000"},
        {Float(-0.25f), "-0.250000"},
        {Float(3e9f), "3000000000"},  // whole values past 2^31 print whole
        {Float(-4294967296.0f), "-4294967296"},
        {Float(std::numeric_limits<float>::infinity()), "inf"},
        {Hold(KivInteger::Create(-12)), "-12"},
        {KivBoolean::Create(false), "false"},
        {GetRegister(1), "[Register]"},
        {GetLookup(1), "[Lookup]"},
        {KivValueStatics::Extern(), "[Extern]"},
        {KivValueStatics::Math(), "[object Object]"},
        {Hold(KivExtObject::CreateNewKivObject()), "[object Object]"},
        {KivValueStatics::ObjectPrototype(), "[object (prototype)]"},
        {Hold(new FakeClip("_level0.clip")), "_level0.clip"},
        {Text("text"), "text"},
    };
    for (const auto& c : cases) EXPECT_EQ(TextOf(c.value), c.expected);

    KivNativeFunction* function = Hold(KivExtObject::CreateNewKivFunction(nullptr));
    // The address differs from run to run, so only the start is compared. Searching backwards from
    // position 0 can match nowhere but at the start, which makes the result 0 for a match and npos
    // otherwise.
    EXPECT_EQ(TextOf(function).rfind("[native function 0x", 0), 0u) << TextOf(function);

    KivObject* retyped = Hold(KivExtObject::CreateNewKivObject());
    // A type index without a text of its own falls back to printing the index in hexadecimal.
    retyped->setVtblIndex(KivVFT_CIHNone);
    EXPECT_EQ(TextOf(retyped), "[Type=0x25]");
    // The index is put back before DropHeld, so the object is released as the kind it was created
    // as.
    retyped->setVtblIndex(KivVFT_Object);

    // Undefined stays out of the table above because its text depends on the script version.
    KivSetScriptVersion(6);
    EXPECT_EQ(TextOf(KivValueStatics::Undefined()), "");
    KivSetScriptVersion(7);
    EXPECT_EQ(TextOf(KivValueStatics::Undefined()), "undefined");
    DropHeld();
}

TEST_F(ConversionsTest, ToStringIntoABufferCutsAndTerminates) {
    KivValue* value = Text("abcdefgh");
    char buffer[5];
    // The filler leaves no zero byte in the buffer, so the end of the text can only come from
    // toString itself.
    std::memset(buffer, '#', sizeof buffer);
    // The return value is the full length, 8, not the number of characters stored. Five bytes take
    // "abcd" and the terminator, so a result at or above the buffer size means the text was cut.
    EXPECT_EQ(value->toString(buffer, sizeof buffer), 8u);
    EXPECT_STREQ(buffer, "abcd");
    char big[16];
    value->toString(big, sizeof big);
    EXPECT_STREQ(big, "abcdefgh");
    DropHeld();
}

TEST_F(ConversionsTest, StringOrConvertAndAppend) {
    KivValue* text = Text("abc");
    VyStringC scratch;
    // A text value hands out its own string instead of a copy, so the pointer is good only while
    // that value lives. Other kinds write into the scratch string and return its address.
    EXPECT_EQ(text->GetStringOrConvert(scratch), &static_cast<KivString*>(text)->GetInternalString());
    EXPECT_EQ(Float(1.0f)->GetStringOrConvert(scratch), &scratch);
    EXPECT_STREQ(scratch.c_str(), "1");
    VyStringC target;
    // Appending keeps what the target already has: "4", then "4abc", then "4abctrue".
    Float(4.0f)->AppendToString(target);
    text->AppendToString(target);
    KivBoolean::Create(true)->AppendToString(target);
    EXPECT_STREQ(target.c_str(), "4abctrue");
    DropHeld();
}

TEST_F(ConversionsTest, MemberEncodings) {
    KivObject* object = Hold(KivExtObject::CreateNewKivObject());
    // The new values are not held by the test; the member table takes the reference that keeps
    // them alive.
    object->Set(VyStringC("name"), KivString::Create("kiv"));
    object->Set(VyStringC("_x"), KivInteger::Create(3));
    object->Set(VyStringC("_type"), KivInteger::Create(1));
    object->Set(VyStringC("_call"), KivExtObject::CreateNewKivFunction(nullptr));
    object->Set(VyStringC("__proto__"), KivValueStatics::ObjectPrototype());
    const std::string all = object->EncodeMembers().c_str();
    // The order of members follows their slots in the table, so the parts are searched for one by
    // one instead of comparing the whole text.
    EXPECT_NE(all.find("name=kiv"), std::string::npos) << all;
    EXPECT_NE(all.find("_x=3"), std::string::npos) << all;
    EXPECT_EQ(all.find("__proto__"), std::string::npos) << all;
    // Four ordinary members need three separators. A fourth '&' would mean that __proto__, which
    // lives in a fixed slot, had been written too.
    EXPECT_EQ(std::count(all.begin(), all.end(), '&'), 3) << all;
    // An underscore alone is not enough: _type and _call are left out and only _x is written.
    EXPECT_STREQ(object->EncodeUnderscoreMembers().c_str(), "_x=3");
    VyStringC dump;
    Hold(KivExtObject::CreateNewKivObject())->DumpMembers(dump);
    EXPECT_STREQ(dump.c_str(), "{}");
    // A value that has no members still returns a string, an empty one, so callers can use the
    // result directly.
    EXPECT_STREQ(KivValueStatics::Undefined()->EncodeMembers().c_str(), "");
    DropHeld();
}

}  // namespace
