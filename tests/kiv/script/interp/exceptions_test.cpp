// Exceptions: throw, try, catch into a variable or a register, finally,
// and the report of an exception nothing caught.
#include <gtest/gtest.h>

#include "kiv/script/function/kiv_registers.h"
#include "tests/kiv/script/interp/script_fixture.h"

namespace {

class ExceptionTest : public ScriptTest {};

// Control leaves the try block at the throw, passes through the catch and then the finally, and
// goes on after endtry. Each stretch of the script sets its own variable to show whether it ran.
TEST_F(ExceptionTest, ACaughtValueReachesTheCatchVariableAndFinallyRuns) {
    Run(R"(
        try "e"
            push "before", 1
            setvariable
            push "oops"
            throw
            push "after", 1
            setvariable
        catch
            push "caught", "e"
            getvariable
            setvariable
        finally
            push "finally", true
            setvariable
        endtry
        push "next", true
        setvariable
    )");
    EXPECT_EQ(Describe(Variable("before")), "i:1");
    EXPECT_EQ(Variable("after"), nullptr);
    EXPECT_EQ(Describe(Variable("caught")), "s:oops");
    EXPECT_EQ(Describe(Variable("finally")), "b:true");
    EXPECT_EQ(Describe(Variable("next")), "b:true");
    // The catch has to take the pending value away; if it stayed set, the script would end as
    // though the exception were still in flight.
    EXPECT_FALSE(gKivActionInterpreter.hasThrownValue());
}

// With no function around it, the return ends the try block alone: the finally still runs, and so
// does the code after endtry.
TEST_F(ExceptionTest, AReturnInsideATryEndsOnlyThatBlock) {
    Run(R"(
        try
            pushbyte 5
            return
            push "skipped", 1
            setvariable
        finally
            push "finally", true
            setvariable
        endtry
        push "next", true
        setvariable
    )");
    EXPECT_EQ(Variable("skipped"), nullptr);
    EXPECT_EQ(Describe(Variable("finally")), "b:true");
    EXPECT_EQ(Describe(Variable("next")), "b:true");
    // The 5 pushed for the return must not stay behind as a leftover operand.
    EXPECT_EQ(gKivActionInterpreter.stackSize(), 0);
}

TEST_F(ExceptionTest, AnUncaughtExceptionRunsFinallyEndsTheStreamsAndIsReported) {
    RunProtocol(R"(
        definefunction "f"
            try
                push "deep"
                throw
            finally
                push "finally", true
                setvariable
            endtry
            push "afterTry", true
            setvariable
        endfunction
        push 0, "f"
        callfunctionpop
        push "afterCall", true
        setvariable
    )", "KivClipEvents");
    EXPECT_EQ(Describe(Variable("finally")), "b:true");
    // The exception passes through two levels. It leaves f after the finally, so afterTry is not
    // set, and then leaves the calling stream, so afterCall is not set either.
    EXPECT_EQ(Variable("afterTry"), nullptr);
    EXPECT_EQ(Variable("afterCall"), nullptr);
    EXPECT_FALSE(gKivActionInterpreter.hasThrownValue());
    EXPECT_EQ(gKivActionInterpreter.stackSize(), 0);
    const std::vector<std::string> expected = {
        "<WARNING> Actionscript un-caught exception encountered during \"KivClipEvents\"\n",
        "<WARNING> Actionscript error message: \"deep\"\n"};
    // Comparing the whole list fixes the order and number of the lines: first the name given to
    // RunProtocol, then the thrown value as text.
    EXPECT_EQ(RecordingHost::prints, expected);
}

// The inner try has no catch, so "first" is still pending when its finally throws "second"; the
// outer catch then sees only the later value.
TEST_F(ExceptionTest, AFinallyThatThrowsReplacesThePendingValue) {
    Run(R"(
        try "outer"
            try
                push "first"
                throw
            finally
                push "second"
                throw
            endtry
        catch
            push "caught", "outer"
            getvariable
            setvariable
        endtry
    )");
    EXPECT_EQ(Describe(Variable("caught")), "s:second");
}

TEST_F(ExceptionTest, ACatchIntoARegisterKeepsTheValueInTheCurrentFrame) {
    RunProtocol(R"(
        try r:3
            pushbyte 42
            throw
        catch
            push "inRegister"
            pushregister 3
            setvariable
        endtry
    )");
    EXPECT_EQ(Describe(Variable("inRegister")), "i:42");
    EXPECT_TRUE(KivRegisters::CheckAllClosed());  // EndExecute closed the frame
}

TEST_F(ExceptionTest, AThrowInsideAMethodUnwindsTheCallStacks) {
    Run(R"(
        definefunction "Thrower"
        endfunction
        push "Thrower"
        getvariable
        push "prototype"
        getmember
        push "go"
        definefunction ""
            push "from method"
            throw
        endfunction
        setmember
        push "t", 0, "Thrower"
        newobject
        setvariable
        try "e"
            push 1, 2, 3, 0, "t"
            getvariable
            push "go"
            callmethod
        catch
            push "caught", "e"
            getvariable
            setvariable
        endtry
    )");
    EXPECT_EQ(Describe(Variable("caught")), "s:from method");
    // The 1, 2 and 3 lie below an argument count of 0, so they are not arguments and nothing in
    // the script pops them. An empty stack shows that the interpreter dropped them.
    EXPECT_EQ(gKivActionInterpreter.stackSize(), 0);
    // A throw skips the method's normal return, so whatever the call put on these stacks has to
    // come off during the unwinding.
    EXPECT_EQ(gKivActionInterpreter.thisStack.GetSize(), 0);
    EXPECT_EQ(gKivActionInterpreter.withStack.GetSize(), 0);
    EXPECT_EQ(gKivActionInterpreter.debugCallStack.GetSize(), 0);
}

}  // namespace
