/*
 * Runs short assembled stack programs through the interpreter and compares the single value left
 * by a program with a type-tagged text such as "i:3". A table of programs feeds one parameterised
 * test, which wraps the actions so that their result lands in the variable "r" and then checks
 * that the stack is empty again. Two further tests stand beside the table. One calls the
 * number-text check directly, without a script, and the other runs opcodes that raise a report and
 * must leave their operands alone.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "kiv/script/interp/kiv_value_tests.h"
#include "tests/kiv/script/interp/interp_fixture.h"
#include "tests/support/needs_assertions.h"

namespace {

struct Case {
    int version;
    const char* actions;  // leave one value
    // The prefix tells the type, i for integer, f for float, b for boolean and s for text, so
    // "f:2" and "i:2" are different results and a changed result type fails the row.
    const char* expected;
};

class ValueOpcodeTest : public InterpreterTest, public ::testing::WithParamInterface<Case> {};

TEST_P(ValueOpcodeTest, Computes) {
    const Case& c = GetParam();
    // The version must be set before the run, because the same actions can differ by it: 1 plus
    // undefined is "f:1" in version 6 and "undefined" in version 7.
    KivSetScriptVersion(c.version);
    // The name goes underneath the actions because setvariable takes the value from the top and
    // the name below it. For 1 2 add the stack goes from r 1 2 to r 3, and then r holds 3.
    Run(std::string("push \"r\"\n") + c.actions + "\nsetvariable\n");
    EXPECT_EQ(Describe(Variable("r")), c.expected) << c.actions;
    // An operand left behind by an opcode would show here, since the added push and setvariable
    // balance out for a program that leaves one value.
    EXPECT_EQ(gKivActionInterpreter.stackSize(), 0);
}

// The operand pushed first is the left one: 7 then 2 with subtract gives 5, and 1 0 stackswap
// subtract gives 0 - 1 = -1. Shift counts use their low five bits, so 1 shifted left by 33 moves
// by 1 and gives 2. In stringextract positions start at 1, a start below that counts as 1, and a
// count of -1 takes the rest, so "hello" from 2 gives "ello".
const Case kCases[] = {
    // arithmetic
    {6, "pushint 0x7FFFFFFF\npushbyte 1\nadd", "i:-2147483648"},
    {6, "pushbyte 1\npushfloat 0.5\nadd", "f:1.5"},
    {6, "pushbyte 1\npushbyte 2\nadd", "i:3"},
    {6, "pushbyte 7\npushbyte 2\nsubtract", "i:5"},
    {6, "pushbyte 4\npushduplicate\nmultiply", "i:16"},
    {6, "pushbyte 1\npushbyte 0\ndivide", "undefined"},
    {6, "pushbyte 5\npushbyte 0\nmodulo", "undefined"},
    {6, "pushbyte -7\npushbyte 3\nmodulo", "f:-1"},
    {6, "pushbyte 3\npushbyte 2\ndivide", "f:1.5"},
    {7, "pushbyte 1\npushundefined\nadd", "undefined"},
    {6, "pushbyte 1\npushundefined\nadd", "f:1"},
    {6, "pushfloat 1.5\nincrement", "f:2.5"},
    {6, "pushint 0x7FFFFFFF\nincrement", "i:-2147483648"},
    {7, "pushundefined\ndecrement", "undefined"},
    {6, "pushstring \"a\"\npushbyte 1\nadd2", "s:a1"},
    {6, "pushbyte 1\npushbyte 2\nadd2", "i:3"},
    {6, "pushbyte 1\npushtrue\nadd2", "i:2"},
    {6, "pushtrue\npushtrue\nadd2", "f:2"},
    // integer results wrap at 32 bits; any operand that is not an integer
    // (a text, a boolean, undefined) makes the result a float
    {6, "pushint -2147483648\npushbyte 1\nsubtract", "i:2147483647"},
    {6, "pushint 0x10000\npushint 0x10001\nmultiply", "i:65536"},
    {6, "pushint -2147483648\ndecrement", "i:2147483647"},
    {6, "pushstring \"3\"\npushbyte 4\nmultiply", "f:12"},
    {6, "pushtrue\npushbyte 1\nadd", "f:2"},
    {6, "pushbyte 2\npushstring \"3\"\nsubtract", "f:-1"},
    {6, "pushstring \"7\"\nincrement", "f:8"},
    // logic and bits
    {6, "pushbyte 0\nnot", "b:true"},
    {6, "pushbyte 1\npushbyte 0\nand", "b:false"},
    {6, "pushfloat 0.5\npushbyte 0\nor", "b:true"},
    {6, "pushbyte 1\npushbyte 33\nbitlshift", "i:2"},
    {6, "pushbyte -8\npushbyte 1\nbitrshift", "i:-4"},
    {6, "pushbyte 12\npushbyte 10\nbitxor", "i:6"},
    // comparisons
    {6, "pushfloat 0.1\npushfloat 0.1004\nequals", "b:true"},
    {6, "pushfloat 0.1\npushfloat 0.1004\nequals2", "b:false"},
    {6, "pushbyte 1\npushstring \"1.0004\"\nequals2", "b:true"},
    {6, "pushbyte 1\npushstring \"1\"\nequals2", "b:true"},
    {6, "pushstring \"abc\"\npushstring \"ABC\"\nequals2", "b:false"},
    {6, "pushstring \"abc\"\npushstring \"ABC\"\nstrictequals", "b:true"},
    {6, "pushbyte 1\npushstring \"1\"\nstrictequals", "b:false"},
    {6, "pushbyte 1\npushundefined\nequals2", "b:false"},
    {7, "pushbyte 1\npushundefined\nequals2", "b:false"},
    {7, "pushundefined\npushundefined\nequals2", "b:true"},
    {6, "pushstring \"10\"\npushstring \"9\"\nless2", "b:true"},
    {6, "pushstring \"x\"\npushbyte 3\nless2", "undefined"},
    {6, "pushbyte 2\npushfloat 2.5\nless2", "b:true"},
    {6, "pushstring \"b\"\npushstring \"a\"\ngreater", "b:true"},
    {6, "pushbyte 3\npushbyte 2\nless", "b:false"},
    {6, "pushint -2147483648\npushint 0x7FFFFFFF\nless", "b:true"},
    {6, "pushbyte 2\npushbyte 3\nless2", "b:true"},
    {6, "pushbyte 3\npushbyte 2\ngreater", "b:true"},
    {6, "pushbyte 3\npushbyte 3\nequals", "b:true"},
    {6, "pushbyte 3\npushstring \"3\"\nequals", "b:true"},
    {6, "pushbyte 3\npushstring \"4\"\nless2", "b:true"},
    {6, "pushstring \"a\"\npushstring \"a\"\nstringequals", "b:true"},
    {7, "pushundefined\npushundefined\nstringequals", "b:true"},
    {7, "pushstring \"a\"\npushundefined\nstringequals", "undefined"},
    // strings and conversions
    {6, "pushstring \"hello\"\npushbyte 0\npushbyte 2\nstringextract", "s:he"},
    {6, "pushstring \"hello\"\npushbyte 2\npushbyte -1\nstringextract", "s:ello"},
    {6, "pushstring \"hello\"\npushbyte 2\npushbyte 0\nstringextract", "s:"},
    {6, "pushstring \"hello\"\npushint -2147483648\npushbyte 2\nstringextract", "s:he"},
    {6, "pushstring \"hello\"\npushint 0x7FFFFFFF\npushbyte -1\nstringextract", "s:"},
    {6, "pushstring \"hello\"\nstringlength", "i:5"},
    {6, "pushstring \"ab\"\npushbyte 3\nstringadd", "s:ab3"},
    {6, "pushbyte 65\nasciitochar", "s:A"},
    {6, "pushfloat 2.75\ntointeger", "i:2"},
    {6, "pushstring \"12\"\ntonumber", "i:12"},
    {6, "pushstring \"1.5\"\ntonumber", "f:1.5"},
    {6, "pushstring \"x\"\ntonumber", "undefined"},
    {6, "pushbyte 3\ntostring", "s:3"},
    {6, "pushbyte 1\ntypeof", "s:number"},
    {6, "pushundefined\ntypeof", "s:undefined"},
    {6, "pushtrue\ntypeof", "s:boolean"},
    {6, "pushthisname\ntypeof", "s:string"},
    // literal pushes
    {6, "pushshort -300", "i:-300"},
    {6, "pushglobalname", "s:_global"},
    {6, "pushone\npushzero\nstackswap\nsubtract", "i:-1"},
};

INSTANTIATE_TEST_SUITE_P(Table, ValueOpcodeTest, ::testing::ValuesIn(kCases));

// The accepted texts differ from those of strtod: a lone "+" passes, and "1e5" fails although
// "12e5" passes. Putting a library parser in its place would change these answers.
TEST(NotANumberTest, ReadsTextsAsNumbers) {
    const struct {
        const char* text;
        bool number;
    } cases[] = {
        {"12", true},   {"0x1F", true}, {"1e5", false}, {"12e5", true}, {"1.2.3", false}, {"", false},
        {"-1.5", true}, {"+", true},    {"ab", false},  {"0x", false},  {"0xG1", false},  {"12e+5", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KivValueTests::IsNumberText(c.text, static_cast<int>(std::strlen(c.text))), c.number) << c.text;
    }
}

TEST_F(InterpreterTest, UnsupportedOpcodesReportAndLeaveTheStack) {
    ZQ_NEEDS_ASSERTIONS();
    expectNoReports = false;
    // The 1 sits on the stack while the two unsupported opcodes run. Then "r" is pushed above it
    // and stackswap brings the pair into the name, value order that setvariable needs. Had either
    // opcode popped the 1, it could not reach r.
    Run("pushbyte 1\nstringless\nbiturshift\npush \"r\"\nstackswap\nsetvariable\n");
    EXPECT_TRUE(zqtest::KivHost::Reported("false"));
    EXPECT_EQ(Describe(Variable("r")), "i:1");
}

}  // namespace
