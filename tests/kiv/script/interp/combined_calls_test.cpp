// The converter's combined call opcodes, DiscardCall, native callbacks and
// what the debug call stack shows while they run.
#include <gtest/gtest.h>

#include <cstring>

#include "kiv/script/debug/kiv_debug_call_stack.h"
#include "kiv/script/interp/kiv_action_opcodes.h"
#include "tests/kiv/script/interp/script_fixture.h"

namespace {

// Names seen by the latest native call, with the innermost entry first.
std::vector<std::string> sSeenNames;
int32_t sSeenArguments = -1;

// Copies the debug stack while the call is running, because its entries are gone once the call
// returns. Handing back the first argument lets a test recognise in the result which call produced
// it; without arguments the result is undefined.
KivValue* RecordingNative(KivValue*, int32_t argumentCount) {
    sSeenNames.clear();
    for (int32_t i = 0; i < KivGetDebugCallStackSize(); ++i) sSeenNames.emplace_back(KivGetDebugCallStackName(i));
    sSeenArguments = argumentCount;
    KivValue* first = KivExtObject::GetParam(0);
    return first != nullptr ? first : KivValueStatics::Undefined();
}

class CombinedCallTest : public ScriptTest {
  protected:
    void SetUp() override {
        ScriptTest::SetUp();
        native = KivExtObject::CreateNewKivFunction(RecordingNative);
        context->Set(VyStringC("native"), native);
        sSeenNames.clear();
        sSeenArguments = -1;
    }
    KivNativeFunction* native = nullptr;
};

TEST_F(CombinedCallTest, ANativeSeesItsArgumentsAndTheRunningEntries) {
    // The target name "r" is pushed first and stays below the call's values: argument, argument
    // count, callee name. The call replaces those with its result, so setvariable finds name and
    // value in order.
    RunProtocol(R"(
        push "r", "arg", 1, "native"
        callfunction
        setvariable
    )");
    EXPECT_EQ(Describe(Variable("r")), "s:arg");
    EXPECT_EQ(sSeenArguments, 1);
    EXPECT_EQ(sSeenNames, (std::vector<std::string>{"native", "KivFrameActions"}));
    // Both entries, the native's and the frame's, have been popped again.
    EXPECT_EQ(KivGetDebugCallStackSize(), 0);
}

TEST_F(CombinedCallTest, ACalleeNameBuiltAtRunTimeNamesItsEntry) {
    // The name is a temporary text that dies with its stack element; the
    // entry keeps its own copy for the length of the call.
    RunProtocol(R"(
        push "r", "arg", 1, "nat", "ive"
        add2
        callfunction
        setvariable
    )");
    EXPECT_EQ(Describe(Variable("r")), "s:arg");
    EXPECT_EQ(sSeenNames, (std::vector<std::string>{"native", "KivFrameActions"}));
    EXPECT_EQ(KivGetDebugCallStackSize(), 0);
}

TEST_F(CombinedCallTest, CombinedOpcodesCallThenDropOrStoreTheResult) {
    // The operand is an index into the constant pool: 0 names the function "native" and 1 the
    // method "m". The storing forms take their variable name from below the arguments, so "a"
    // receives "first"; the popping forms need no name. A method call expects its object on top of
    // the argument count.
    Run(R"(
        constantpool "native", "m"
        push "o", 0, "Object"
        newobject
        setvariable
        push "o"
        getvariable
        push "m", "native"
        getvariable
        setmember
        push "a", "first", 1
        callfunctionbyconstantsetvariable 0
        push 5, 1
        callfunctionbyconstantpop 0
        push "b", "second", 1, "o"
        getvariable
        callmethodbyconstantsetvariable 1
        push "third", 1, "o"
        getvariable
        callmethodbyconstantpop 1
        push "c", "fourth", 1, "native"
        callfunctionsetvariable
    )");
    EXPECT_EQ(Describe(Variable("a")), "s:first");
    EXPECT_EQ(Describe(Variable("b")), "s:second");
    EXPECT_EQ(Describe(Variable("c")), "s:fourth");
    // A result left behind by one of the popping forms would show up here.
    EXPECT_EQ(gKivActionInterpreter.stackSize(), 0);
}

TEST_F(CombinedCallTest, DiscardCallDropsTheCallsValuesAndContinuesAfterIt) {
    // Five values go: the name, the count 3 and three arguments. The final pop takes "x", so an
    // empty stack at the end proves the number is right. The function fn is not defined in the
    // script, as it is never called.
    Run(R"(
        push "x", 1, 2, 3, 3, "fn"     ; fn(3, 2, 1) as pushed for a call
        discardcall 4
        push "after", true
        setvariable
        pop
    )");
    EXPECT_EQ(Describe(Variable("after")), "b:true");
    EXPECT_EQ(gKivActionInterpreter.stackSize(), 0);
}

class SkippingTest : public CombinedCallTest {
  protected:
    // Overridden so that the tests of this class run with the skip flag on, while the rest of the
    // setup stays the same.
    KivInterpreterSizes Sizes() const override {
        KivInterpreterSizes sizes;
        sizes.bInterpreterSkipFlag = true;
        return sizes;
    }
};

TEST_F(SkippingTest, WithTheSkipFlagDiscardCallMovesByItsDistance) {
    // The distance counts from the operand: 4 reaches the next action, and
    // 4 + 2 jumps over the two one-byte actions that would throw.
    Run(R"(
        pushglobal
        pushzero
        discardcall 6
        pushone
        throw
        push "after", true
        setvariable
    )");
    EXPECT_EQ(Describe(Variable("after")), "b:true");
    // Also shows that pushone was jumped over, since its value would still be on the stack.
    EXPECT_EQ(gKivActionInterpreter.stackSize(), 0);
}

TEST_F(CombinedCallTest, ABlockThatEndsInsideAnActionCutsTheStreamAtItsRecord) {
    // The damaged block is expected to be reported.
    expectNoReports = false;
    ASSERT_TRUE(Load(R"(
        push "before", 1
        setvariable
        definefunction "f"
            pushint 5
        endfunction
        push "after", 1
        setvariable
    )"));
    const KivActionStream good = streams[0];
    EXPECT_TRUE(good.valid);
    // Make the body one byte longer, so it ends inside the next action.
    uint8_t* data = assembly.data.data();
    // Compares raw bytes, not whole actions, so it relies on no operand byte ahead of the function
    // having the opcode's value.
    uint32_t at = streams[0].start;
    while (data[at] != KivOp::DefineFunction) ++at;
    // The body size is the fourth 32-bit word of the record, 12 bytes past the first. Raising its
    // lowest byte by one is enough, as the body is just a few bytes long.
    const uint32_t sizeWord = KivFirstWordOffset(at, 0) + 12;
    data[sizeWord] = static_cast<uint8_t>(data[sizeWord] + 1);
    // The old binding is undone before the same bytes are bound again. Load is not used this time
    // because it would assemble the text afresh and lose the changed byte.
    Unload();
    ASSERT_TRUE(KivBindMovieActions(movie, data, static_cast<uint32_t>(assembly.data.size()),
                                    assembly.constantFile.data(), static_cast<uint32_t>(assembly.constantFile.size()),
                                    assembly.constantTableOffset, assembly.constantCount));
    loaded = true;
    EXPECT_FALSE(FixUpActions(movie, assembly.streams[0], streams[0]));
    // A failed fix-up still leaves a usable prefix. It ends where the function's record starts, so
    // "before" is set, while neither f nor "after" comes into being.
    EXPECT_EQ(streams[0].validEnd, at);
    gKivActionInterpreter.Execute(streams[0], streams[0].start, context, -1, nullptr);
    EXPECT_EQ(Describe(Variable("before")), "i:1");
    EXPECT_EQ(Variable("f"), nullptr);
    EXPECT_EQ(Variable("after"), nullptr);
}

}  // namespace
