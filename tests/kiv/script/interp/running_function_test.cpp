// A call holds its script function without a count or a root: whatever
// could free the function while it runs (a flush, a collection) must give it
// both first, and the call's end gives back only what it was given.
#include <gtest/gtest.h>

#include <string>

#include "kiv/script/gc/kiv_gc.h"
#include "kiv/script/value/kiv_delayed_release.h"
#include "kiv/script/value/kiv_ext_object.h"
#include "kiv/script/value/kiv_number.h"
#include "tests/kiv/script/interp/script_fixture.h"

namespace {

int32_t sSweptInBody = -1;

// Makes and drops objects that would take the place of anything just freed.
void ChurnObjects() {
    for (int i = 0; i < 8; ++i) {
        auto* made = new KivObject(KivVFT_Object, 8);
        made->AddRef();
        made->DestroyGCPointers();
        made->Release();
    }
}

KivValue* FlushTwiceNative(KivValue*, int32_t) {
    KivDelayedRelease::Flush();
    ChurnObjects();
    KivDelayedRelease::Flush();
    return KivValueStatics::Undefined();
}

// A collection alone: nothing flushed before it.
KivValue* CollectOnlyNative(KivValue*, int32_t) {
    sSweptInBody = KivGarbageCollect();
    ChurnObjects();
    return KivValueStatics::Undefined();
}

class RunningFunctionTest : public ScriptTest {
  protected:
    void SetUp() override {
        ScriptTest::SetUp();
        sSweptInBody = -1;
        context->Set(VyStringC("flush"), KivExtObject::CreateNewKivFunction(FlushTwiceNative));
        context->Set(VyStringC("collect"), KivExtObject::CreateNewKivFunction(CollectOnlyNative));
    }

    // Defines g (a function made inside make(), over its local v = 42),
    // runs `setup` and then r = g(): g runs `drop`, calls `native`, and
    // returns v, which it reads through its own scope chain.
    void RunClosure(const std::string& setup, const std::string& drop, const char* native) {
        Run(R"(
            definefunction "make"
                push "v", 42
                definelocal
                push "g"
                definefunction2 "", 0, 1:"x"
        )" + drop + R"(
                    push 0, ")" + native + R"("
                    callfunction
                    pop
                    push "v"
                    getvariable
                    return
                endfunction
                setvariable
            endfunction
            push 0, "make"
            callfunctionpop
        )" + setup + R"(
            push "r", 0, "g"
            callfunction
            setvariable
        )");
    }
};

// The clip was the function's only holder: the flush in its body would
// destroy it (and the scope it reads v through).
TEST_F(RunningFunctionTest, AFunctionItsOnlyHolderDropsSurvivesAFlushInItsBody) {
    RunClosure("", R"(
                    push "g"
                    delete2
                    pop
    )",
               "flush");
    EXPECT_EQ(Describe(Variable("r")), "i:42");
    EXPECT_EQ(Variable("g"), nullptr);
}

// The function and an object hold each other and nothing else holds
// either: only its root keeps the collection from sweeping it, and no flush
// ran first to give it one.
TEST_F(RunningFunctionTest, AFunctionOnlyACycleHoldsSurvivesACollectionInItsBody) {
    // o.g = g and g.o = o, made before the call, and the body replaces both
    // names with a constant text: nothing waits for a flush when it collects.
    RunClosure(R"(
            push "o", 0
            initobject
            setvariable
            push "o"
            getvariable
            push "g", "g"
            getvariable
            setmember
            push "g"
            getvariable
            push "o", "o"
            getvariable
            setmember
    )",
               R"(
                    push "o", ""
                    setvariable
                    push "g", ""
                    setvariable
    )",
               "collect");
    EXPECT_EQ(sSweptInBody, 0);
    EXPECT_EQ(Describe(Variable("r")), "i:42");
    // Once the call is over the cycle is garbage.
    EXPECT_GT(KivGarbageCollect(), 0);
}

// Calls nested inside a flush: the functions counted by it give their
// counts back as their calls end, the ones called after it have none to
// give (a wrong count frees a function that is still defined, or leaks one).
TEST_F(RunningFunctionTest, NestedCallsAroundAFlushGiveBackOnlyWhatTheyWereGiven) {
    Run(R"(
        definefunction2 "inner", 0, 1:"x"
            pushregister 1
            return
        endfunction
        definefunction2 "outer", 0, 1:"x"
            push 0, "flush"
            callfunction
            pop
            pushregister 1
            pushone
            push "inner"
            callfunction
            return
        endfunction
        push "r", 7, 1, "outer"
        callfunction
        setvariable
        push "s", 8, 1, "outer"
        callfunction
        setvariable
    )");
    EXPECT_EQ(Describe(Variable("r")), "i:7");
    EXPECT_EQ(Describe(Variable("s")), "i:8");
    KivDelayedRelease::Flush();
    KivGarbageCollect();
    for (const char* name : {"inner", "outer"}) {
        KivValue* function = Variable(name);
        ASSERT_NE(function, nullptr) << name;
        EXPECT_EQ(function->getRefCount(), 1) << name;
        EXPECT_EQ(function->getGCRoot(), 0) << name;
    }
    EXPECT_EQ(gKivActionInterpreter.GetRunningCalleeCount(), 0);
}

}  // namespace
