// Arguments a call finds borrowed on the value stack stay borrowed in the
// callee's registers, and a call's debug entry may point at a borrowed name:
// whatever lets such values go must count the registers (or copy the name)
// first, and no shortcut may trust a sole reference while a register holds a
// value without one.
#include <gtest/gtest.h>

#include <string>

#include "kiv/script/debug/kiv_debug_call_stack.h"
#include "kiv/script/function/kiv_registers.h"
#include "kiv/script/gc/kiv_gc.h"
#include "kiv/script/value/kiv_delayed_release.h"
#include "kiv/script/value/kiv_ext_object.h"
#include "kiv/script/value/kiv_number.h"
#include "kiv/script/value/kiv_string_value.h"
#include "tests/kiv/script/interp/script_fixture.h"

namespace {

std::string sCallerName;  // the debug entry below the native's own

// Flushes and collects, then makes and drops numbers, texts and objects that
// would take the place of anything the flush freed; notes the name of the
// call below its own on the debug stack.
std::string CallerName() {
    const char* name = KivGetDebugCallStackSize() >= 2 ? KivGetDebugCallStackName(1) : nullptr;
    return name != nullptr ? name : "none";
}

KivValue* ChurningNative(KivValue*, int32_t) {
    sCallerName = CallerName();
    KivDelayedRelease::Flush();
    KivGarbageCollect();
    for (int i = 0; i < 8; ++i) {
        KivValue* made[] = {KivString::Create("churned text"), KivInteger::Create(-1), KivFloat::Create(-1.5f),
                            new KivObject(KivVFT_Object, 8)};
        for (KivValue* v : made) v->AddRef();
        for (KivValue* v : made) v->Release();
    }
    KivDelayedRelease::Flush();
    sCallerName += "|" + CallerName();
    return KivValueStatics::Undefined();
}

// o = {}, then o.k = 5 (an integer only o holds).
constexpr const char* kMakeObject = R"(
    push "o", 0
    initobject
    setvariable
)";
constexpr const char* kSetKToFive = R"(
    push "o"
    getvariable
    push "k"
    pushbyte 5
    setmember
)";

// f(o.k), leaving its result.
constexpr const char* kCallFWithK = R"(
    push "o"
    getvariable
    push "k"
    getmember
    pushone
    push "f"
    callfunction
)";

// Consumes the counted number on top (top + 1), then makes a number, which
// takes a recycled one's place.
constexpr const char* kConsumeThenMakeANumber = R"(
    pushbyte 1
    add
    pop
    pushbyte 99
    storeregister 2
    pop
)";

class BorrowedArgumentTest : public ScriptTest {
  protected:
    void SetUp() override {
        ScriptTest::SetUp();
        sCallerName.clear();
        context->Set(VyStringC("churn"), KivExtObject::CreateNewKivFunction(ChurningNative));
    }
};

// The value a variable held when it was passed stays the argument after the
// body replaces the variable and a flush and a collection run; the call's
// debug entry keeps the name it was called by, taken from a variable's text.
TEST_F(BorrowedArgumentTest, AnArgumentOutlivesItsOnlyHolderDuringTheCall) {
    struct Case {
        const char* made;  // actions leaving the value to pass on the stack
        const char* expected;
    };
    const Case cases[] = {
        {"push \"ab\", \"cd\"\nadd2", "s:abcd"},
        {"pushbyte 40\npushbyte 2\nadd", "i:42"},
        {"push 0.25, 0.5\nadd", "f:0.75"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.made);
        Run(std::string(R"(
            definefunction2 "funt", 0, 1:"x"
                push "v", 0
                setvariable
                push "name", 0
                setvariable
                push 0, "churn"
                callfunction
                pop
                pushregister 1
                return
            endfunction
            push "name", "f", "unt"
            add2
            setvariable
            push "v"
            )") + c.made + R"(
            setvariable
            push "r", "v"
            getvariable
            pushone
            push "name"
            getvariable
            callfunction
            setvariable
        )");
        EXPECT_EQ(Describe(Variable("r")), c.expected);
        EXPECT_EQ(sCallerName, "funt|funt");
        EXPECT_EQ(KivRegisters::GetFrameBase(), 0);
        EXPECT_TRUE(KivRuntimeBlocks::NoRegisterBorrows());
    }
}

// A store that ends its statement may write a new number into an integer
// nothing else counts; an integer a register borrows as an argument is not
// such an integer. The store runs again on the second call, when its
// instruction remembers the member's slot: by an integer kept plain, and by
// a copy of another variable's integer.
TEST_F(BorrowedArgumentTest, AStoreInsideTheCallLeavesABorrowedArgumentAsPassed) {
    struct Case {
        const char* store;
        const char* stored;
    };
    const Case cases[] = {
        {"push \"o\"\ngetvariable\npush \"k\", \"o\"\ngetvariable\npush \"k\"\ngetmember\nincrement\nsetmember", "i:6"},
        {"push \"o\"\ngetvariable\npush \"k\", \"m\"\ngetvariable\nsetmember", "i:101"},
    };
    // o.k = 5, then f(o.k) as a statement.
    const std::string call = std::string(kSetKToFive) + kCallFWithK + "pop\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.store);
        Run(std::string(R"(
            definefunction2 "f", 0, 1:"x"
            )") + c.store + R"(
                push "seen"
                pushregister 1
                setvariable
            endfunction
            push "m"
            pushbyte 100
            pushbyte 1
            add
            setvariable
            )" + kMakeObject + call + R"(
            push "first", "seen"
            getvariable
            setvariable
            )" + call);
        EXPECT_EQ(Describe(Variable("first")), "i:5");
        EXPECT_EQ(Describe(Variable("seen")), "i:5");
        EXPECT_EQ(Describe(Member("o", "k")), c.stored);
    }
}

// A number only the stack counts goes back to its free list at once when an
// operation consumes it, but not while a register borrows it: the next
// number made would take its place.
TEST_F(BorrowedArgumentTest, AConsumedNumberAlsoHeldByARegisterIsNotRecycled) {
    Run(std::string(R"(
        definefunction2 "f", 0, 1:"x"
            push r:1
            push "o"
            getvariable
            push "k", 0
            setmember
            )") + kConsumeThenMakeANumber + R"(
            pushregister 1
            return
        endfunction
        )" + kMakeObject + kSetKToFive + "push \"r\"\n" + kCallFWithK + "setvariable\n");
    EXPECT_EQ(Describe(Variable("r")), "i:5");
}

// The same holds for a number the value stack shows borrowed while an
// operation consumes the counted element that became its only holder.
TEST_F(BorrowedArgumentTest, AConsumedNumberAStackElementStillShowsIsNotRecycled) {
    RunProtocol(R"(
        push "i"
        pushbyte 40
        pushbyte 2
        add
        setvariable
        push "i"
        getvariable
        storeregister 1
        push "i", 0
        setvariable
        push r:1
        push 0
        storeregister 1
        pop
        )" + std::string(kConsumeThenMakeANumber) + R"(
        push "r"
        stackswap
        setvariable
    )");
    EXPECT_EQ(Describe(Variable("r")), "i:42");
}

// A constant of another movie passed as an argument outlives that movie's
// release during the call (the released constant waits for a flush, which
// counts the registers).
TEST_F(BorrowedArgumentTest, AConstantArgumentOutlivesItsMovieDuringTheCall) {
    KivAssembly other;
    ASSERT_TRUE(KivAssemble("push \"far text\"\n", other));
    static KivMovieActions* sOther = nullptr;
    static KivActionStream sOtherStream;
    sOther = new KivMovieActions;
    ASSERT_TRUE(KivBindMovieActions(*sOther, other.data.data(), static_cast<uint32_t>(other.data.size()),
                                    other.constantFile.data(), static_cast<uint32_t>(other.constantFile.size()),
                                    other.constantTableOffset, other.constantCount));
    FixUpActions(*sOther, other.streams[0], sOtherStream);
    ASSERT_GE(sOther->constantCount, 1u);
    context->Set(VyStringC("unload"), KivExtObject::CreateNewKivFunction([](KivValue*, int32_t) -> KivValue* {
                     UnfixActions(*sOther, sOtherStream);
                     KivUnbindMovieActions(*sOther);
                     delete sOther;
                     sOther = nullptr;
                     return ChurningNative(nullptr, 0);
                 }));
    ASSERT_TRUE(Load(R"(
        definefunction2 "f", 0, 1:"x"
            push 0, "unload"
            callfunction
            pop
            pushregister 1
            return
        endfunction
    )"));
    gKivActionInterpreter.Execute(streams[0], streams[0].start, context, -1, nullptr);
    KivValue* text = sOther->constants[0];
    ASSERT_NE(text, nullptr);
    ASSERT_TRUE(text->isString());
    gKivActionInterpreter.stackPushConstant(text);  // as a push of that movie leaves it
    gKivActionInterpreter.CallFunction(context, Variable("f"), 1, nullptr, nullptr);
    EXPECT_EQ(sOther, nullptr);
    EXPECT_EQ(Describe(gKivActionInterpreter.stackAt(0)), "s:far text");
    gKivActionInterpreter.stackPop();
}

// A walk of the registers may move or drop what it is shown, as it may
// with any counted reference: borrowed registers are counted before it.
TEST_F(BorrowedArgumentTest, AWalkOfTheRegistersMayDropWhatItIsShown) {
    struct Dropper : KivReferenceVisitor {
        void Visit(KivValue** reference, const VyStringC&) override { Drop(reference); }
        void Visit(KivValue** reference, const char*) override { Drop(reference); }
        void Drop(KivValue** reference) {
            KivValue* old = *reference;
            *reference = KivValueStatics::Undefined();
            if (old != KivValueStatics::Undefined()) KivRelease(old);
            ++seen;
        }
        int seen = 0;
    };
    KivValue* kept = KivString::Create("kept");
    kept->AddRef();
    const int32_t base = KivRegisters::OpenFrame();
    KivRegisters::SetBorrowed(1, kept);
    EXPECT_FALSE(KivRuntimeBlocks::NoRegisterBorrows());
    Dropper dropper;
    KivRegisters::TraverseReferences(dropper);
    EXPECT_GE(dropper.seen, 2);
    EXPECT_TRUE(KivRuntimeBlocks::NoRegisterBorrows());
    // The walk's release was the count the walk gave it: the holder's stays.
    EXPECT_EQ(kept->getRefCount(), 1);
    KivRegisters::CloseFrame(base);
    EXPECT_EQ(Describe(kept), "s:kept");
    kept->Release();
}

}  // namespace
