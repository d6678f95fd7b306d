// Integers the value opcodes make stay plain numbers on the value stack; a
// script, a native or the host must never tell them from integer values.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "kiv/script/gc/kiv_gc.h"
#include "kiv/script/interp/kiv_value_stack.h"
#include "kiv/script/value/kiv_delayed_release.h"
#include "kiv/script/value/kiv_ext_object.h"
#include "kiv/script/value/kiv_number.h"
#include "kiv/script/value/kiv_string_value.h"
#include "kiv/script/interp/kiv_action_opcodes.h"
#include "tests/kiv/script/interp/script_fixture.h"

namespace {

class PlainIntegerStackTest : public InterpreterTest {
  protected:
    void SetUp() override {
        InterpreterTest::SetUp();
        ASSERT_TRUE(stack.Create(4, "full"));
    }
    void TearDown() override {
        stack.Pop(stack.GetSize());
        stack.Destroy();
        InterpreterTest::TearDown();
    }
    KivValueStack stack;
};

TEST_F(PlainIntegerStackTest, AskingForTheValueBoxesItOnce) {
    ASSERT_TRUE(stack.PushInteger(-7));
    int32_t n = 0;
    ASSERT_TRUE(stack.IntegerAt(0, n));
    EXPECT_EQ(n, -7);
    KivValue* boxed = stack.At(0);
    ASSERT_NE(boxed, nullptr);
    EXPECT_EQ(Describe(boxed), "i:-7");
    EXPECT_EQ(stack.At(0), boxed);  // the same value on every read
    EXPECT_EQ(stack.Top(), boxed);
    ASSERT_TRUE(stack.IntegerAt(0, n));  // still read as an integer once boxed
    EXPECT_EQ(n, -7);
    EXPECT_FALSE(stack.IntegerAt(1, n));
    EXPECT_FALSE(stack.IntegerAt(-1, n));
}

TEST_F(PlainIntegerStackTest, OnlyIntegersAreReadAsIntegers) {
    stack.PushNoInc(KivFloat::CreateHeld(2.0f));
    stack.PushBorrowed(KivValueStatics::Undefined());
    int32_t n = 0;
    EXPECT_FALSE(stack.IntegerAt(0, n));
    EXPECT_FALSE(stack.IntegerAt(1, n));
}

TEST_F(PlainIntegerStackTest, PopsAndSwapsKeepEachElementsKind) {
    KivValue* text = KivString::Create("t");
    text->AddRef();
    stack.PushInteger(1);
    stack.PushBorrowed(text);
    ASSERT_TRUE(stack.SwapTop());
    int32_t n = 0;
    ASSERT_TRUE(stack.IntegerAt(0, n));
    EXPECT_EQ(n, 1);
    EXPECT_EQ(stack.At(1), text);
    // The popped integer comes with a reference for the caller.
    KivValue* popped = stack.PopNoDec();
    EXPECT_EQ(Describe(popped), "i:1");
    KivRelease(popped);
    stack.Pop();  // borrowed: releases nothing
    EXPECT_EQ(stack.GetSize(), 0);
    KivRelease(text);
}

TEST_F(PlainIntegerStackTest, TakingTheTopReferenceBoxesAPlainInteger) {
    stack.PushInteger(42);
    ASSERT_TRUE(stack.TakeTopReference());
    KivValue* value = stack.Top();
    stack.Pop();  // the reference now belongs to the taker
    EXPECT_EQ(Describe(value), "i:42");
    KivRelease(value);
}

TEST_F(PlainIntegerStackTest, ATopReplacedByAPlainIntegerLetsGoOfItsValueOnlyOnce) {
    // A held integer only the stack refers to is kept for the next boxing
    // (a new one waits on the delayed-release vector until a flush).
    KivInteger* held = KivInteger::CreateHeld(3);
    KivDelayedRelease::Flush();
    ASSERT_TRUE(held->HasSoleReference());
    stack.PushNoInc(held);
    stack.ReplaceTopWithInteger(8);
    int32_t n = 0;
    ASSERT_TRUE(stack.IntegerAt(0, n));
    EXPECT_EQ(n, 8);
    stack.PushInteger(9);
    EXPECT_EQ(stack.Top(), held);  // boxed into the kept value
    EXPECT_EQ(Describe(stack.At(0)), "i:9");
    EXPECT_EQ(Describe(stack.At(1)), "i:8");  // a value of its own
    EXPECT_NE(stack.At(1), held);
    // A borrowed or shared top keeps its value for its owner.
    KivValue* owned = KivInteger::Create(4);
    owned->AddRef();
    stack.PushBorrowed(owned);
    stack.ReplaceTopWithInteger(1);
    stack.Push(owned);
    stack.ReplaceTopWithInteger(2);
    stack.Pop(stack.GetSize());
    EXPECT_EQ(Describe(owned), "i:4");
    EXPECT_EQ(owned->getRefCount(), 1);
    KivRelease(owned);
    // A value kept for boxing and never used goes with the stack.
    KivInteger* unused = KivInteger::CreateHeld(5);
    KivDelayedRelease::Flush();
    stack.PushNoInc(unused);
    stack.ReplaceTopWithInteger(6);
    stack.Pop();
}

TEST_F(PlainIntegerStackTest, AFullStackRefusesAPlainInteger) {
    for (int32_t i = 0; i < 4; ++i) ASSERT_TRUE(stack.PushInteger(i));
    EXPECT_FALSE(stack.PushInteger(4));
    EXPECT_TRUE(zqtest::KivHost::Reported("full"));
    EXPECT_EQ(stack.GetSize(), 4);
    expectNoReports = false;
}

// Where a plain integer goes, it must arrive as an ordinary value.
KivValue* sNativeSaw = nullptr;
bool sNativeCollects = false;

KivValue* PlainIntegerNative(KivValue*, int32_t) {
    if (sNativeCollects) KivGarbageCollect();  // walks the operands below
    KivValue* first = KivExtObject::GetParam(0);
    KivRelease(sNativeSaw);
    sNativeSaw = first;
    KivAddRef(sNativeSaw);
    return first != nullptr ? first : KivValueStatics::Undefined();
}

class PlainIntegerScriptTest : public ScriptTest {
  protected:
    void SetUp() override {
        ScriptTest::SetUp();
        context->Set(VyStringC("native"), KivExtObject::CreateNewKivFunction(PlainIntegerNative));
        sNativeCollects = false;
    }
    void TearDown() override {
        KivRelease(sNativeSaw);
        sNativeSaw = nullptr;
        ScriptTest::TearDown();
    }
};

TEST_F(PlainIntegerScriptTest, StoredResultsAreValuesOfTheirOwn) {
    Run(R"(
        push "a", 5
        setvariable
        push "r", "a"
        getvariable
        increment
        setvariable
        push "o", 0
        initobject
        setvariable
        push "o"
        getvariable
        push "x"
        pushbyte 6
        pushbyte 7
        multiply
        setmember
        push "list", 0
        initarray
        setvariable
        push "list"
        getvariable
        pushbyte 0
        pushint 0x7FFFFFFF
        pushbyte 1
        add
        setmember
        push "d"
        pushbyte 5
        pushduplicate
        increment
        add
        setvariable
    )");
    EXPECT_EQ(Describe(Variable("a")), "i:5");  // the read value, not the variable, was stepped
    EXPECT_EQ(Describe(Variable("r")), "i:6");
    EXPECT_EQ(Describe(Member("o", "x")), "i:42");
    EXPECT_EQ(Elements("list"), "i:-2147483648");
    EXPECT_EQ(Describe(Variable("d")), "i:11");  // the duplicate kept 5
    EXPECT_EQ(gKivActionInterpreter.stackSize(), 0);
}

TEST_F(PlainIntegerScriptTest, BranchesTestThemAsNumbers) {
    Run(R"(
        pushbyte 0
        if zeroTaken
        push "zeroFalls", 1
        setvariable
    zeroTaken:
        pushbyte -1
        if minusTaken
        push "minusFalls", 1
        setvariable
    minusTaken:
        pushint -2147483648
        pushbyte 1
        subtract
        if wrapTaken
        push "wrapFalls", 1
        setvariable
    wrapTaken:
    )");
    EXPECT_EQ(Describe(Variable("zeroFalls")), "i:1");
    EXPECT_EQ(Describe(Variable("minusFalls")), "none");
    EXPECT_EQ(Describe(Variable("wrapFalls")), "none");
    EXPECT_EQ(gKivActionInterpreter.stackSize(), 0);
}

TEST_F(PlainIntegerScriptTest, RegistersAndFunctionsPassThemOn) {
    RunProtocol(R"(
        definefunction2 "twice", 0, 1:"x"
            pushregister 1
            pushbyte 2
            multiply
            storeregister 1
            pop
            pushregister 1
            pushbyte 1
            subtract
            return
        endfunction
        push "r", 21, 1, "twice"
        callfunction
        setvariable
    )");
    EXPECT_EQ(Describe(Variable("r")), "i:41");
}

TEST_F(PlainIntegerScriptTest, ComputedArgumentCountsCallFunctionsAndMethods) {
    Run(R"(
        definefunction "pair", "x", "y"
            push "x"
            getvariable
            push "y"
            getvariable
            subtract
            return
        endfunction
        push "o", 0
        initobject
        setvariable
        push "o"
        getvariable
        push "m", "pair"
        getvariable
        setmember
        push "r", 1, 10
        pushone
        pushone
        add
        push "pair"
        callfunction
        setvariable
        push "s", 1, 10
        pushbyte 2
        push "o"
        getvariable
        push "m"
        callmethod
        setvariable
    )");
    EXPECT_EQ(Describe(Variable("r")), "i:9");  // pair(10, 1)
    EXPECT_EQ(Describe(Variable("s")), "i:9");
    EXPECT_EQ(gKivActionInterpreter.stackSize(), 0);
}

TEST_F(PlainIntegerScriptTest, ANativeAndACollectionSeeOrdinaryIntegers) {
    sNativeCollects = true;
    RunProtocol(R"(
        push "r"
        pushbyte 100
        pushbyte 3
        pushbyte 4
        multiply
        pushbyte 1
        push "native"
        callfunction
        add
        setvariable
    )");
    ASSERT_NE(sNativeSaw, nullptr);
    EXPECT_EQ(Describe(sNativeSaw), "i:12");
    EXPECT_EQ(Describe(Variable("r")), "i:112");
}

// `setup`, then `body` three times as one loop (n = 0, 1, 2), so each
// instruction of the body runs again through its remembered slot.
std::string ThreePasses(const std::string& setup, const std::string& body) {
    return setup + "\n        push \"n\", 0\n        setvariable\n    top:\n" + body +
           R"(
        push "n", "n"
        getvariable
        increment
        setvariable
        push "n"
        getvariable
        pushbyte 3
        less
        if top
    )";
}

// Three passes of one loop, so each store runs again through its remembered
// slot. Every pass first copies the old value of a variable where a second
// holder keeps it (another variable, a register, the stack below the store),
// then stores a new number into the variable; the holder must keep the old
// number. "plain" has no other holder.
TEST_F(PlainIntegerScriptTest, AStoredNumberNeverChangesAnotherHoldersValue) {
    RunProtocol(ThreePasses("", R"(
        push "shared", "a"
        getvariable
        setvariable
        push "a"
        push "n"
        getvariable
        pushbyte 10
        add
        setvariable
        push "b"
        getvariable
        storeregister 1
        pop
        push "b"
        push "n"
        getvariable
        pushbyte 20
        add
        setvariable
        push "fromRegister"
        pushregister 1
        setvariable
        push "belowStore", "c"
        getvariable
        push "c"
        push "n"
        getvariable
        pushbyte 30
        add
        setvariable
        setvariable
        push "plain"
        push "n"
        getvariable
        pushbyte 40
        add
        setvariable
        push "f"
        push "n"
        getvariable
        pushfloat 0.5
        add
        setvariable
    )"));
    const struct {
        const char* name;
        const char* expected;
    } cases[] = {
        {"a", "i:12"},           {"shared", "i:11"},  {"b", "i:22"},    {"fromRegister", "i:21"},
        {"c", "i:32"},           {"belowStore", "i:31"}, {"plain", "i:42"}, {"f", "f:2.5"},
        {"n", "i:3"},
    };
    for (const auto& each : cases) EXPECT_EQ(Describe(Variable(each.name)), each.expected) << each.name;
    EXPECT_EQ(gKivActionInterpreter.stackSize(), 0);
}

TEST_F(PlainIntegerScriptTest, AMemberStoreKeepsWhatANativeWasHandedBefore) {
    // Each pass hands o.x to the native, which keeps it with a count of its
    // own, then stores a new number into o.x: the kept value stays as it was.
    Run(ThreePasses(R"(
        push "o", 0
        initobject
        setvariable
        push "o"
        getvariable
        push "x", 0
        setmember
    )", R"(
        push "o"
        getvariable
        push "x"
        getmember
        pushbyte 1
        push "native"
        callfunctionpop
        push "o"
        getvariable
        push "x", "n"
        getvariable
        pushbyte 5
        multiply
        setmember
    )"));
    ASSERT_NE(sNativeSaw, nullptr);
    EXPECT_EQ(Describe(sNativeSaw), "i:5");
    EXPECT_EQ(Describe(Member("o", "x")), "i:10");
}

// A comparison of integers followed by `if` (or `not` and `if`) branches at
// once; everything the main loop would do between the actions still happens.
TEST_F(PlainIntegerScriptTest, ABranchRightAfterAComparisonSeesWhatTheMainLoopWouldGive) {
    const struct {
        const char* compare;
        const char* expected;
    } cases[] = {
        {"pushbyte 1\npushbyte 2\nless", "s:taken"},
        {"pushbyte 2\npushbyte 1\nless", "s:fell"},
        {"pushbyte 2\npushbyte 1\ngreater", "s:taken"},
        {"pushbyte 2\npushbyte 2\nequals", "s:taken"},
        {"pushbyte 1\npushbyte 2\nless2\nnot", "s:fell"},
        {"pushbyte 2\npushbyte 1\nless2\nnot", "s:taken"},
    };
    for (const auto& each : cases) {
        Run(std::string(each.compare) + R"(
            if taken
            push "r", "fell"
            setvariable
            jump done
        taken:
            push "r", "taken"
            setvariable
        done:
        )");
        EXPECT_EQ(Describe(Variable("r")), each.expected) << each.compare;
        EXPECT_EQ(gKivActionInterpreter.stackSize(), 0) << each.compare;
    }

    // A with-block ends between the comparison and the branch: x is read
    // from this after it, not from o.
    Run(std::string(kOuterAndInnerX) + R"(
        with done
            pushbyte 1
            pushbyte 2
            less
        done:
        if taken
        taken:
        push "r", "x"
        getvariable
        setvariable
    )");
    EXPECT_EQ(Describe(Variable("r")), "s:outer");

    // A function body ending in a comparison returns its value, even when
    // the action after the body is `if`.
    Run(R"(
        pushtrue
        definefunction2 "lt", 0, 1:"a"
            pushregister 1
            pushbyte 3
            less
        endfunction
        if skip
    skip:
        push "r", 2, 1, "lt"
        callfunction
        setvariable
    )");
    EXPECT_EQ(Describe(Variable("r")), "b:true");

    // A branch installed over `if` or `not` still runs.
    const KivOpHandler savedIf = KivGetOpHandler(KivOp::If);
    KivSetOpHandler(KivOp::If, [](KivActionInterpreter& in, KivExecContext& c) {
        KivExec::SkipWords(c, 1);
        in.stackPop();
    });
    Run("pushbyte 1\npushbyte 2\nless\nif taken\npush \"r\", \"fell\"\nsetvariable\ntaken:\n");
    KivSetOpHandler(KivOp::If, savedIf);
    EXPECT_EQ(Describe(Variable("r")), "s:fell");
    const KivOpHandler savedNot = KivGetOpHandler(KivOp::Not);
    KivSetOpHandler(KivOp::Not, [](KivActionInterpreter&, KivExecContext&) {});
    Run("push \"r\", \"fell\"\nsetvariable\npushbyte 1\npushbyte 2\nless\nnot\nif taken\npush \"r\", \"not kept\"\n"
        "setvariable\ntaken:\n");
    KivSetOpHandler(KivOp::Not, savedNot);
    EXPECT_EQ(Describe(Variable("r")), "s:fell");
}

KivValue* FlushingNative(KivValue*, int32_t) {
    KivDelayedRelease::Flush();
    // A number freed by the flush would be handed out again here.
    KivValue* reused[4];
    for (KivValue*& made : reused) made = KivInteger::CreateHeld(99);
    for (KivValue* made : reused) made->Release();
    return KivValueStatics::Undefined();
}

// A register's value read onto the stack keeps its value when the register
// changes and a flush runs before the value is used.
TEST_F(PlainIntegerScriptTest, ARegistersValueOnTheStackOutlivesItsReplacement) {
    context->Set(VyStringC("flush"), KivExtObject::CreateNewKivFunction(FlushingNative));
    Run(R"(
        definefunction2 "f", 0, 1:"x"
            pushregister 1
            pushbyte 0
            storeregister 1
            pop
            push 0, "flush"
            callfunction
            pop
            return
        endfunction
        push "r"
        pushbyte 3
        pushbyte 4
        add
        pushone
        push "f"
        callfunction
        setvariable
    )");
    EXPECT_EQ(Describe(Variable("r")), "i:7");
}

TEST_F(PlainIntegerScriptTest, NonIntegerOperandsLeaveTheIntegerPath) {
    Run(R"(
        push "big"
        pushfloat 3e38
        pushbyte 10
        multiply
        setvariable
        push "inf", "big"
        getvariable
        pushbyte 1
        add
        setvariable
        push "nan", "big"
        getvariable
        pushbyte 0
        multiply
        setvariable
        push "nanEq", "nan"
        getvariable
        pushbyte 0
        equals
        setvariable
        push "nanLess", "nan"
        getvariable
        pushbyte 1
        less
        setvariable
        push "infGreater", "big"
        getvariable
        pushint 0x7FFFFFFF
        greater
        setvariable
    )");
    EXPECT_TRUE(std::isinf(Variable("inf")->toFloat()));
    EXPECT_TRUE(Variable("inf")->isFloat());
    EXPECT_TRUE(std::isnan(Variable("nan")->toFloat()));
    EXPECT_EQ(Describe(Variable("nanEq")), "b:false");
    EXPECT_EQ(Describe(Variable("nanLess")), "b:false");
    EXPECT_EQ(Describe(Variable("infGreater")), "b:true");
}

}  // namespace
