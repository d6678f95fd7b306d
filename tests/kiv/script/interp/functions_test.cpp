// Script functions: parameters, closures, registers and their frames.
#include <gtest/gtest.h>

#include "kiv/script/function/kiv_registers.h"
#include "kiv/script/gc/kiv_gc.h"
#include "kiv/script/value/kiv_delayed_release.h"
#include "kiv/script/value/kiv_ext_object.h"
#include "kiv/script/value/kiv_number.h"
#include "tests/kiv/script/interp/script_fixture.h"
#include "tests/support/needs_assertions.h"

namespace {

// Tests that clone a function use CloneIntoNewClip, which keeps its references in clip_ and copy_
// so that TearDown can drop them even when a failed ASSERT has ended the test early.
class FunctionTest : public ScriptTest {
  protected:
    // The global function `name` copied into a new clip; both are released at the end of the test.
    KivScriptFunctionBase* CloneIntoNewClip(const char* name) {
        clip_ = new FakeClip("clip");
        clip_->AddRef();
        auto* f = static_cast<KivScriptFunctionBase*>(Variable(name));
        if (f == nullptr) return nullptr;
        copy_ = f->Clone(clip_);
        // Clone can refuse and return null, as it does for a code block, so only a real copy is
        // counted.
        if (copy_ != nullptr) copy_->AddRef();
        return copy_;
    }
    void TearDown() override {
        if (copy_ != nullptr) {
            copy_->DestroyGCPointers();
            copy_->Release();
        }
        if (clip_ != nullptr) {
            clip_->DestroyGCPointers();
            clip_->Release();
        }
        // The base goes last, so that the copy and the clip are released while the runtime they
        // were made in is still up.
        ScriptTest::TearDown();
    }
    FakeClip* clip_ = nullptr;
    KivScriptFunctionBase* copy_ = nullptr;
};

// Flushes and collects in the middle of a call, then makes values that
// would reuse whatever the flush freed.
KivValue* CollectingNative(KivValue*, int32_t) {
    KivDelayedRelease::Flush();
    KivGarbageCollect();
    for (int i = 0; i < 4; ++i) {
        auto* made = new KivObject(KivVFT_Object, 8);
        made->AddRef();
        made->DestroyGCPointers();
        made->Release();
    }
    return KivValueStatics::Undefined();
}

// Removes itself from the clip or object it was called on, then collects.
KivValue* SelfRemovingNative(KivValue* thisValue, int32_t) {
    if (KivNativeHash* hash = thisValue != nullptr ? thisValue->GetNativeHashVirtual() : nullptr) {
        hash->Remove(VyStringC("gone"));
    }
    // The removal may have dropped the last holder of the function now running, so the flush and
    // the collection come after it, while the call is still open.
    CollectingNative(nullptr, 0);
    return KivInteger::Create(6);
}

// A function that the clip lets go of while it runs (its only holder) runs
// to its end and its result arrives; so does a native function or method
// that removes itself.
TEST_F(FunctionTest, AFunctionDroppedWhileItRunsFinishesItsRun) {
    // collect stays in the context for the whole run, so the script function can call it after
    // deleting itself. The two gone entries get a function object each, with one holder apiece.
    context->Set(VyStringC("collect"), KivExtObject::CreateNewKivFunction(CollectingNative));
    context->Set(VyStringC("gone"), KivExtObject::CreateNewKivFunction(SelfRemovingNative));
    auto* object = new KivObject(KivVFT_Object, 8);
    object->Set(VyStringC("gone"), KivExtObject::CreateNewKivFunction(SelfRemovingNative));
    context->Set(VyStringC("o"), object);
    Run(R"(
        definefunction2 "f", 0, 1:"x"
            push "f"
            delete2
            pop
            push 0, "collect"
            callfunction
            pop
            pushregister 1
            pushbyte 5
            add
            return
        endfunction
        push "r", 1, 1, "f"
        callfunction
        setvariable
        push "s", 0, "gone"
        callfunction
        setvariable
        push "t", 0, "o"
        getvariable
        push "gone"
        callmethod
        setvariable
    )");
    // The argument 1 arrives in register 1, and f reads it only after it has deleted itself and
    // collected: 1 + 5 = 6. A register or body code freed too early would spoil that sum.
    EXPECT_EQ(Describe(Variable("r")), "i:6");
    EXPECT_EQ(Describe(Variable("s")), "i:6");
    EXPECT_EQ(Describe(Variable("t")), "i:6");
    EXPECT_EQ(Variable("f"), nullptr);
    EXPECT_EQ(Variable("gone"), nullptr);
}

// `this` of a call through a path is the object the path named; the call
// keeps it alive even when the function drops its last holder (a prototype
// is destroyed at once, without waiting for a flush).
TEST_F(FunctionTest, AnObjectNamedByAPathOutlivesItsRemovalDuringTheCall) {
    context->Set(VyStringC("collect"), KivExtObject::CreateNewKivFunction(CollectingNative));
    auto* prototype = new KivPrototype();
    // f reads this 7 through this.x after p is deleted. The script also keeps f under its own name
    // in the context, so the prototype loses its last holder but the function does not.
    prototype->Set(VyStringC("x"), KivInteger::Create(7));
    context->Set(VyStringC("p"), prototype);
    Run(R"(
        definefunction "f"
            push "p"
            delete2
            pop
            push 0, "collect"
            callfunction
            pop
            push "this"
            getvariable
            push "x"
            getmember
            return
        endfunction
        push "p"
        getvariable
        push "f", "f"
        getvariable
        setmember
        push "r", 0, "p.f"
        callfunction
        setvariable
    )");
    EXPECT_EQ(Describe(Variable("r")), "i:7");
    EXPECT_EQ(Variable("p"), nullptr);
}

TEST_F(FunctionTest, ArgumentsBindInOrderAndMissingOnesAreUndefined) {
    Run(R"(
        definefunction "first", "x"
            push "x"
            getvariable
            return
        endfunction
        definefunction "pair", "x", "y"
            push "x"
            getvariable
            push "y"
            getvariable
            add2
            return
        endfunction
        definefunction "second", "x", "y"
            push "y"
            getvariable
            return
        endfunction
        push "a", 2, 1, 2, "first"     ; first(1, 2)
        callfunction
        setvariable
        push "b", 4, 3, 2, "pair"      ; pair(3, 4)
        callfunction
        setvariable
        push "c", 0, "second"          ; second()
        callfunction
        setvariable
    )");
    // A sum is the same in either order, so it is this result, 1 and not 2, that shows the order
    // of binding.
    EXPECT_EQ(Describe(Variable("a")), "i:1");
    EXPECT_EQ(Describe(Variable("b")), "i:7");
    EXPECT_EQ(Describe(Variable("c")), "undefined");
    EXPECT_EQ(gKivActionInterpreter.stackSize(), 0);
}

TEST_F(FunctionTest, ABodyWithoutReturnGivesUndefinedAndLocalsStayInside) {
    Run(R"(
        definefunction "f"
            push "local", 5
            definelocal
        endfunction
        push "r", 0, "f"
        callfunction
        setvariable
    )");
    // The call still leaves a value when the body has no return; without it setvariable would have
    // no value to store in r.
    EXPECT_EQ(Describe(Variable("r")), "undefined");
    EXPECT_EQ(Variable("local"), nullptr);
}

// n is read and stored through the scope that the inner function was defined in. Both calls of c
// work on the same n, 0 to 1 to 2, while d comes from a second makeCounter call whose n starts at
// 0 again.
TEST_F(FunctionTest, AnInnerFunctionKeepsItsOuterLocalsAfterTheOuterReturned) {
    Run(R"(
        definefunction "makeCounter"
            push "n", 0
            definelocal
            definefunction ""
                push "n", "n"
                getvariable
                increment
                setvariable
                push "n"
                getvariable
                return
            endfunction
            return
        endfunction
        push "c", 0, "makeCounter"
        callfunction
        setvariable
        push "d", 0, "makeCounter"
        callfunction
        setvariable
        push "a", 0, "c"
        callfunction
        setvariable
        push "b", 0, "c"
        callfunction
        setvariable
        push "other", 0, "d"
        callfunction
        setvariable
    )");
    EXPECT_EQ(Describe(Variable("a")), "i:1");
    EXPECT_EQ(Describe(Variable("b")), "i:2");
    EXPECT_EQ(Describe(Variable("other")), "i:1");  // each call made its own scope
    EXPECT_EQ(Variable("n"), nullptr);              // the assignment found the closure's n
}

TEST_F(FunctionTest, AFunctionWithManyLocalsStartsItsNextScopeLarger) {
    std::string body;
    for (int i = 0; i < 12; ++i) body += "push \"v" + std::to_string(i) + "\", 1\ndefinelocal\n";
    Run("definefunction \"f\"\n" + body + "endfunction\npush 0, \"f\"\ncallfunctionpop\n");
    KivValue* f = Variable("f");
    ASSERT_NE(f, nullptr);
    // The size is kept in the function object and updated by the call, so one call is enough to
    // see it grow; no second call is made.
    EXPECT_GT(static_cast<KivScriptFunctionBase*>(f)->GetActivationSize(), 4);
}

TEST_F(FunctionTest, PreloadedRegistersFollowTheFlagsInOrder) {
    // this (bit 0) and _global (bit 8): this in r1, _global in r2; _global alone: r1.
    RunProtocol(R"(
        definefunction2 "both", 0x101
            pushregister 1
            pushregister 2
            pushbyte 2
            initarray
            return
        endfunction
        definefunction2 "globalOnly", 0x100
            pushregister 1
            return
        endfunction
        push "a", 0, "both"
        callfunction
        setvariable
        push "g", 0, "globalOnly"
        callfunction
        setvariable
    )");
    KivValue* a = Variable("a");
    // The casts that follow check nothing at run time, so the test has to stop here if a is not an
    // array.
    ASSERT_EQ(Elements("a").find("not"), std::string::npos);
    EXPECT_EQ(static_cast<FakeArray*>(a)->elements[1], context);  // element 0 is the top: r2 pushed last
    EXPECT_EQ(static_cast<FakeArray*>(a)->elements[0], KivValueStatics::Global());
    EXPECT_EQ(Variable("g"), KivValueStatics::Global());
}

TEST_F(FunctionTest, RegisterParametersAreNotFoundByName) {
    RunProtocol(R"(
        definefunction2 "f", 0, "a", 3:"b"
            push "byName", "b"
            getvariable
            setvariable
            push "a"
            getvariable
            pushregister 3
            add2
            return
        endfunction
        push "r", 20, 1, 2, "f"        ; f(1, 20)
        callfunction
        setvariable
    )");
    // The argument on top is 1, so a = 1 and b = 20: a is read by name, b from register 3, and 1 +
    // 20 = 21.
    EXPECT_EQ(Describe(Variable("r")), "i:21");
    // The value is undefined and not null: f did store into byName, but the lookup of b found no
    // variable and was logged.
    EXPECT_EQ(Describe(Variable("byName")), "undefined");
    EXPECT_EQ(RecordingHost::undefinedNames, std::vector<std::string>{"b"});
}

TEST_F(FunctionTest, ParametersBindForEveryArgumentCountAroundTheDirectHandOver) {
    // Ten parameters, registers and locals mixed; calls with 0 to 12
    // arguments (the first on top) bind what they pass, in order, and leave
    // the rest undefined.
    const std::string body = R"(
        definefunction2 "f", 0, 1:"p0", "p1", 2:"p2", 3:"p3", "p4", 4:"p5", 5:"p6", 6:"p7", "p8", 7:"p9"
            pushregister 1
            push "p1"
            getvariable
            pushregister 2
            pushregister 3
            push "p4"
            getvariable
            pushregister 4
            pushregister 5
            pushregister 6
            push "p8"
            getvariable
            pushregister 7
            pushbyte 10
            initarray
            return
        endfunction
    )";
    // There are ten parameters, so counts 11 and 12 also cover surplus arguments.
    for (int32_t count = 0; count <= 12; ++count) {
        SCOPED_TRACE(count);
        std::string call = body + "        push \"r\"";
        // The loop counts down so that argument 0 ends up on top. For count 3 the line is push
        // "r", 102, 101, 100, 3, "f", which binds p0 = 100, p1 = 101 and p2 = 102 and leaves p3 to
        // p9 undefined.
        for (int32_t i = count - 1; i >= 0; --i) call += ", " + std::to_string(100 + i);
        call += ", " + std::to_string(count) + ", \"f\"\n        callfunction\n        setvariable\n";
        RunProtocol(call);
        KivValue* r = Variable("r");
        ASSERT_NE(r, nullptr);
        ASSERT_EQ(r->getVtblIndex(), KivVFT_Array);
        const auto& elements = static_cast<FakeArray*>(r)->elements;
        ASSERT_EQ(elements.size(), 10u);
        for (int32_t p = 0; p < 10; ++p) {
            // initarray takes the top first: element 0 is the last pushed (p9).
            const std::string expected = p < count ? "i:" + std::to_string(100 + p) : "undefined";
            // With count 3, p2 was the third of ten values pushed, so it is element 9 - 2 = 7 and
            // must read i:102.
            EXPECT_EQ(Describe(elements[static_cast<size_t>(9 - p)]), expected) << "p" << p;
        }
        // Surplus arguments bind to nothing, yet the call has to remove them too, or the runs with
        // 11 and 12 would leave operands behind.
        EXPECT_EQ(gKivActionInterpreter.stackSize(), 0);
        EXPECT_TRUE(KivRegisters::CheckAllClosed());
    }
}

TEST_F(FunctionTest, AKind2CallHasItsOwnRegistersAndAKind1CallSharesTheCallers) {
    RunProtocol(R"(
        push 7
        storeregister 1
        pop
        definefunction2 "own", 0
            push 99
            storeregister 1
            pop
        endfunction
        definefunction "shared"
            push 55
            storeregister 1
            pop
        endfunction
        push 0, "own"
        callfunctionpop
        push "afterOwn"
        pushregister 1
        setvariable
        push 0, "shared"
        callfunctionpop
        push "afterShared"
        pushregister 1
        setvariable
    )");
    // own writes 99 to its register 1, yet the caller still reads 7, because that call had a frame
    // of its own; shared writes 55 straight into the caller's register.
    EXPECT_EQ(Describe(Variable("afterOwn")), "i:7");
    EXPECT_EQ(Describe(Variable("afterShared")), "i:55");
    // Every frame was closed and every register set back.
    EXPECT_EQ(KivRegisters::GetFrameBase(), 0);
    EXPECT_TRUE(KivRegisters::CheckAllClosed());
}

// fact keeps n in register 1 and also leaves it on the stack while it calls itself with n - 1, so
// each level needs its own registers. Below 2 it returns 1, which gives 5 * 4 * 3 * 2 * 1 = 120.
// forever has no such end and runs until a bounds check fails.
TEST_F(FunctionTest, RecursionWorksAndARunawayRecursionStopsWithAReport) {
    // The test looks for the text of a failed check, which exists only in builds that compile
    // those checks in.
    ZQ_NEEDS_ASSERTIONS();
    expectNoReports = false;
    Run(R"(
        definefunction2 "fact", 0, 1:"n"
            pushregister 1
            pushbyte 2
            less2
            branchiffalse recurse
            pushone
            return
        recurse:
            pushregister 1
            pushregister 1
            decrement
            pushone
            push "fact"
            callfunction
            multiply
            return
        endfunction
        definefunction "forever"
            push 0, "forever"
            callfunction
            return
        endfunction
        push "r", 5, 1, "fact"
        callfunction
        setvariable
        push "x", 0, "forever"
        callfunction
        setvariable
    )");
    EXPECT_EQ(Describe(Variable("r")), "i:120");
    // The call that cannot go deeper still gives a value back, so the waiting levels return and
    // the store into x takes place.
    EXPECT_EQ(Describe(Variable("x")), "undefined");
    EXPECT_TRUE(zqtest::KivHost::Reported("m_nElements < m_nSize"));
    EXPECT_EQ(gKivActionInterpreter.stackSize(), 0);
    EXPECT_EQ(gKivActionInterpreter.thisStack.GetSize(), 0);
}

TEST_F(FunctionTest, AFunctionOfARemovedClipReturnsUndefinedWithoutRunning) {
    auto* clip = new FakeClip("clip");
    clip->AddRef();
    // Stream 0 defines f in the clip; stream 1 calls it twice from elsewhere.
    ASSERT_TRUE(Load(R"(
        definefunction "f"
            push "ran", true
            setvariable
            pushbyte 1
            return
        endfunction
        stream
        push "r", 0, "f"
        callfunction
        setvariable
    )"));
    // The clip is the context here, so f is defined in it; a length of -1 runs the stream to its
    // end.
    gKivActionInterpreter.Execute(streams[0], streams[0].start, clip, -1, nullptr);
    KivValue* f = clip->Lookup(VyStringC("f"));
    ASSERT_NE(f, nullptr);
    context->Set(VyStringC("f"), f);
    gKivActionInterpreter.Execute(streams[1], streams[1].start, context, -1, nullptr);
    EXPECT_EQ(Describe(Variable("r")), "i:1");
    EXPECT_EQ(Describe(clip->Lookup(VyStringC("ran"))), "b:true");  // names resolve in the defining clip
    // Cleared so that a second run of the body would show up again below.
    clip->Set(VyStringC("ran"), nullptr);

    // Marks the clip as removed while the test still holds its reference, so the memory stays
    // valid for the checks that follow.
    Removed()[clip] = true;
    gKivActionInterpreter.Execute(streams[1], streams[1].start, context, -1, nullptr);
    EXPECT_EQ(Describe(Variable("r")), "undefined");
    EXPECT_EQ(clip->Lookup(VyStringC("ran")), nullptr);
    EXPECT_NE(static_cast<KivScriptFunctionBase*>(f)->GetCIH(), clip);  // detached from the clip
    // The table is keyed by address; an entry that outlived the clip could match a later object
    // placed at the same address.
    Removed().clear();
    clip->DestroyGCPointers();
    clip->Release();
}

TEST_F(FunctionTest, ACloneSharesCodeAndPrototypeButRunsInItsNewClip) {
    Run(R"(
        definefunction "f"
            push "where", "here"
            setvariable
        endfunction
    )");
    KivScriptFunctionBase* copy = CloneIntoNewClip("f");
    ASSERT_NE(copy, nullptr);
    auto* f = static_cast<KivScriptFunctionBase*>(Variable("f"));
    EXPECT_EQ(copy->GetCIH(), clip_);
    EXPECT_EQ(copy->GetHash().GetPrototype(), f->GetHash().GetPrototype());
    EXPECT_EQ(copy->GetCodeOffset(), f->GetCodeOffset());
    gKivActionInterpreter.CallFunction(context, copy, 0, nullptr, nullptr);
    // CallFunction leaves its result on the stack even when the body returns nothing, so a direct
    // call from C++ needs its own pop.
    gKivActionInterpreter.stackPop();
    EXPECT_EQ(Describe(clip_->Lookup(VyStringC("where"))), "s:here");
    EXPECT_EQ(Variable("where"), nullptr);
}

TEST_F(FunctionTest, ACloneOfADefineFunction2KeepsItsPreloadsAndRegisterParameters) {
    // The copy carries the record's flags and parameter places: _global in
    // r1, the first parameter in r2, the second a local found by name.
    Run(R"(
        definefunction2 "f", 0x100, 2:"x", "y"
            push "who"
            pushregister 1
            setvariable
            push "sum"
            pushregister 2
            push "y"
            getvariable
            add2
            setvariable
        endfunction
    )");
    KivScriptFunctionBase* copy = CloneIntoNewClip("f");
    ASSERT_NE(copy, nullptr);
    // Pushed last argument first, as a script does it, so that x = 7 is on top; the 2 passed to
    // CallFunction is their count.
    ASSERT_TRUE(gKivActionInterpreter.stackPush(KivInteger::Create(5)));  // y
    ASSERT_TRUE(gKivActionInterpreter.stackPush(KivInteger::Create(7)));  // x, on top
    gKivActionInterpreter.CallFunction(context, copy, 2, nullptr, nullptr);
    gKivActionInterpreter.stackPop();
    EXPECT_EQ(clip_->Lookup(VyStringC("who")), KivValueStatics::Global());
    // x comes from register 2 and y by name, so 7 + 5 = 12 needs both kinds of parameter to have
    // been copied.
    EXPECT_EQ(Describe(clip_->Lookup(VyStringC("sum"))), "i:12");
}

TEST_F(FunctionTest, ACodeBlockRunsItsCodeInTheClipItWasMadeFor) {
    expectNoReports = false;
    ASSERT_TRUE(Load("push \"ran\", true\nsetvariable\n"));
    // No definefunction makes this block, so the test fills in the record itself, with a range
    // that covers all of stream 0.
    KivFunctionCode code;
    code.movie = &movie;
    code.life = movie.life;
    code.base = movie.base;
    code.streamStart = streams[0].start;
    code.streamEnd = streams[0].validEnd;
    code.codeOffset = streams[0].start;
    code.codeSize = streams[0].validEnd - streams[0].start;
    auto* block = new KivScriptFunctionByteCodeBlock(code, nullptr, 0, VyStringC("onEnterFrame"), context, nullptr);
    block->AddRef();
    EXPECT_STREQ(block->GetName(), "onEnterFrame");
    EXPECT_EQ(block->GetHash().GetPrototype(), nullptr);
    gKivActionInterpreter.CallFunction(context, block, 0, nullptr, nullptr);
    gKivActionInterpreter.stackPop();
    EXPECT_EQ(Describe(Variable("ran")), "b:true");
    EXPECT_EQ(block->Clone(context), nullptr);
    // A code block refuses to be cloned, and the refusal also trips a check. Comparing with
    // kDebugChecksCompiled makes the line hold in builds with and without those checks.
    EXPECT_EQ(zqtest::KivHost::Reported("false"), zqtest::kDebugChecksCompiled);
    // Once the movie is released the block no longer runs.
    context->Set(VyStringC("ran"), nullptr);
    Unload();
    gKivActionInterpreter.CallFunction(context, block, 0, nullptr, nullptr);
    // A refused call still pushes undefined, so the caller pops one value in either case.
    EXPECT_EQ(Describe(gKivActionInterpreter.stackAt(0)), "undefined");
    gKivActionInterpreter.stackPop();
    EXPECT_EQ(Variable("ran"), nullptr);
    block->DestroyGCPointers();
    block->Release();
}

// A function can outlive the record of the movie it was defined in (a movie
// image freed while _global still holds the function): calling it or
// constructing with it then finds its code gone, without touching the freed
// record.
TEST_F(FunctionTest, AFunctionOutlivingItsMovieRecordNoLongerRuns) {
    // Assembled by hand and not through Load, which would bind the fixture's own movie; the record
    // here must be deleted while the test goes on.
    ASSERT_TRUE(KivAssemble(R"(
        definefunction "Maker"
            push "ran", true
            setvariable
        endfunction
    )", assembly));
    auto* record = new KivMovieActions;
    ASSERT_TRUE(KivBindMovieActions(*record, assembly.data.data(), static_cast<uint32_t>(assembly.data.size()),
                                    assembly.constantFile.data(), static_cast<uint32_t>(assembly.constantFile.size()),
                                    assembly.constantTableOffset, assembly.constantCount));
    KivActionStream stream;
    FixUpActions(*record, assembly.streams[0], stream);
    gKivActionInterpreter.Execute(stream, stream.start, context, -1, nullptr);
    KivValue* maker = Variable("Maker");
    ASSERT_NE(maker, nullptr);
    ASSERT_TRUE(maker->isScriptFunction());
    // Taken down in the reverse order of setup: the stream is unfixed and the actions unbound
    // while the record still exists, and only then is it deleted. Maker stays alive because
    // context holds it.
    UnfixActions(*record, stream);
    KivUnbindMovieActions(*record);
    delete record;

    gKivActionInterpreter.CallFunction(context, maker, 0, nullptr, nullptr);
    EXPECT_EQ(Describe(gKivActionInterpreter.stackAt(0)), "undefined");
    gKivActionInterpreter.stackPop();
    Run(R"(
        push "made", 0, "Maker"
        newobject
        setvariable
    )");
    // newobject still makes an object when the constructor's code is gone; only the body is
    // skipped, as the null for ran shows.
    EXPECT_NE(Variable("made"), nullptr);
    EXPECT_EQ(Variable("ran"), nullptr);
}

}  // namespace

namespace {

// Whether a function's body can reach a method call decides whether its
// runs look up "super"; a body that might must never be told it cannot.
TEST_F(FunctionTest, ABodyThatCanReachAMethodCallIsMarkedSo) {
    // leaves only jumps out of its body, to a place with no method call, and nests only defines a
    // function that makes one. Both still count as true, because the answer has to err on that
    // side.
    Run(R"(
        definefunction "plain", "x"
            push "x"
            getvariable
            if done
            pushbyte 1
            return
        done:
            pushbyte 2
            return
        endfunction
        definefunction "calls"
            push 0, "o"
            getvariable
            push "m"
            callmethod
            return
        endfunction
        definefunction "leaves"
            jump outside
        endfunction
        definefunction "nests"
            definefunction "inner"
                push 0, "o"
                getvariable
                push "m"
                callmethod
                return
            endfunction
        endfunction
        push "o", 0
        setvariable
    outside:
    )");
    // plain shares its stream with calls and must still be false, so the mark belongs to each body
    // and not to the stream as a whole.
    const struct {
        const char* name;
        bool callsMethods;
    } cases[] = {{"plain", false}, {"calls", true}, {"leaves", true}, {"nests", true}};
    for (const auto& c : cases) {
        KivValue* function = Variable(c.name);
        ASSERT_TRUE(function != nullptr && function->isScriptFunction()) << c.name;
        EXPECT_EQ(static_cast<KivScriptFunctionBase*>(function)->GetCode().callsMethods, c.callsMethods) << c.name;
    }
    EXPECT_TRUE(streams[0].callsMethods);

    // A stream with no method call anywhere marks its functions and itself.
    Run("definefunction \"f\"\n push \"o\"\n getvariable\n return\nendfunction\n");
    // Run loaded a new script, so streams[0] is now this one and no longer the stream checked
    // above.
    EXPECT_FALSE(streams[0].callsMethods);
    EXPECT_FALSE(static_cast<KivScriptFunctionBase*>(Variable("f"))->GetCode().callsMethods);
}

}  // namespace
