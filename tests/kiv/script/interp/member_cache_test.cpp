// Name instructions remember where they found a member. The same
// instructions run again after the object, its table or the name's place in
// it changed, and must see exactly what a fresh look-up sees.
#include <gtest/gtest.h>

#include <string>

#include "kiv/script/interp/kiv_action_opcodes.h"
#include "kiv/script/value/kiv_delayed_release.h"
#include "kiv/script/value/kiv_native_hash.h"
#include "kiv/script/value/kiv_value_statics.h"
#include "tests/kiv/script/interp/script_fixture.h"

namespace {

class MemberCacheTest : public ScriptTest {
  protected:
    void RunStream(size_t index) {
        gKivActionInterpreter.Execute(streams[index], streams[index].start, context, -1, nullptr);
    }
    void SetContext(const char* name, KivValue* value) { context->Set(VyStringC(name), value); }
    KivObject* NewObject() {
        auto* object = new KivObject(KivVFT_Object, 8);
        return object;
    }
    // Loads stream 0, r = o.x, and runs it twice on a new object o whose x
    // is 1, so the second run reads through the remembered slot; null when
    // r is not 1.
    KivObject* ReadXTwice() {
        if (!Load("push \"r\", \"o\"\ngetvariable\npush \"x\"\ngetmember\nsetvariable\n")) return nullptr;
        KivObject* object = NewObject();
        object->Set(VyStringC("x"), KivInteger::Create(1));
        SetContext("o", object);
        RunStream(0);
        RunStream(0);
        return Describe(Variable("r")) == "i:1" ? object : nullptr;
    }
};

// Stream 0 reads x into r; stream 1 stores v into x. Both run again and
// again while the table changes under them.
TEST_F(MemberCacheTest, VariablesAreSeenAfterReplaceRemoveGrowthAndClear) {
    ASSERT_TRUE(Load(R"(
        push "r", "x"
        getvariable
        setvariable
        stream
        push "x", "v"
        getvariable
        setvariable
    )"));
    auto store = [&](KivValue* value) {
        SetContext("v", value);
        RunStream(1);
    };
    auto read = [&] {
        RunStream(0);
        return Describe(Variable("r"));
    };
    store(KivInteger::Create(1));
    EXPECT_EQ(read(), "i:1");
    EXPECT_EQ(read(), "i:1");
    store(KivInteger::Create(2));  // the remembered slot is written
    EXPECT_EQ(read(), "i:2");
    EXPECT_EQ(Describe(Variable("x")), "i:2");

    // Removed: the slot is a tombstone now; the prototype's x shows through.
    SetContext("x", nullptr);
    KivObject* proto = NewObject();
    proto->Set(VyStringC("x"), KivInteger::Create(7));
    context->GetHash().Set__Proto__(proto);
    EXPECT_EQ(read(), "i:7");
    store(KivInteger::Create(3));  // an own x again, in whatever slot it lands
    EXPECT_EQ(read(), "i:3");
    EXPECT_EQ(Describe(proto->Lookup(VyStringC("x"))), "i:7");

    // Growth moves every slot to a new array.
    const int32_t sizeBefore = context->GetHash().GetTotalSize();
    for (int i = 0; i < 64; ++i) SetContext(("m" + std::to_string(i)).c_str(), KivInteger::Create(i));
    ASSERT_GT(context->GetHash().GetTotalSize(), sizeBefore);
    EXPECT_EQ(read(), "i:3");
    store(KivInteger::Create(4));
    EXPECT_EQ(read(), "i:4");
    EXPECT_EQ(Describe(Variable("x")), "i:4");

    // Cleared and refilled: the array may even come back at the same place.
    context->GetHash().Set__Proto__(nullptr);
    context->GetHash().Clear();
    EXPECT_EQ(read(), "undefined");
    store(KivInteger::Create(5));
    EXPECT_EQ(read(), "i:5");
}

// One getmember/setmember instruction meets different objects in turn.
TEST_F(MemberCacheTest, OneMemberInstructionServesEveryObjectItMeets) {
    ASSERT_TRUE(Load(R"(
        push "r", "o"
        getvariable
        push "x"
        getmember
        setvariable
        stream
        push "o"
        getvariable
        push "x", "v"
        getvariable
        setmember
    )"));
    KivObject* a = NewObject();
    KivObject* b = NewObject();
    SetContext("a", a);
    SetContext("b", b);
    auto storeInto = [&](KivObject* object, int value) {
        SetContext("o", object);
        SetContext("v", KivInteger::Create(value));
        RunStream(1);
    };
    auto readFrom = [&](KivObject* object) {
        SetContext("o", object);
        RunStream(0);
        return Describe(Variable("r"));
    };
    storeInto(a, 1);
    storeInto(b, 2);
    storeInto(a, 3);
    EXPECT_EQ(readFrom(a), "i:3");
    EXPECT_EQ(readFrom(b), "i:2");
    EXPECT_EQ(readFrom(a), "i:3");
    EXPECT_EQ(Describe(b->Lookup(VyStringC("x"))), "i:2");
}

// A store through a remembered slot keeps the table's event-handler flags.
TEST_F(MemberCacheTest, StoresThroughTheRememberedSlotKeepEventFlags) {
    ASSERT_TRUE(Load(R"(
        push "o"
        getvariable
        push "onLoad", "v"
        getvariable
        setmember
    )"));
    KivObject* object = NewObject();
    SetContext("o", object);
    const uint32_t onLoad = KivNativeHash::EventHandlerBit(VyStringC("onLoad"));
    ASSERT_NE(onLoad, 0u);
    SetContext("v", KivInteger::Create(1));
    RunStream(0);
    SetContext("v", KivInteger::Create(2));
    RunStream(0);
    EXPECT_NE(object->GetHash().HasEventHandler(onLoad), 0u);
    SetContext("v", KivValueStatics::Undefined());
    RunStream(0);
    EXPECT_EQ(object->GetHash().HasEventHandler(onLoad), 0u);
    SetContext("v", KivInteger::Create(3));
    RunStream(0);
    EXPECT_NE(object->GetHash().HasEventHandler(onLoad), 0u);
}


// A plain object answers "registerClass" itself, before its table: a
// remembered slot of a member stored under that name never hides it.
TEST_F(MemberCacheTest, APlainObjectsOwnAnswerComesBeforeItsRememberedSlot) {
    ASSERT_TRUE(Load(R"(
        push "r", "o"
        getvariable
        push "registerClass"
        getmember
        setvariable
        stream
        push "o"
        getvariable
        push "registerClass", "v"
        getvariable
        setmember
    )"));
    KivObject* object = NewObject();
    object->Set(VyStringC("registerClass"), KivInteger::Create(1));
    SetContext("o", object);
    for (int i = 0; i < 3; ++i) {
        RunStream(0);
        EXPECT_EQ(Variable("r"), KivValueStatics::RegisterClassFunction()) << "read " << i;
    }
    // A store goes to the table whatever was remembered.
    for (int i = 0; i < 3; ++i) {
        SetContext("v", KivInteger::Create(10 + i));
        RunStream(1);
        EXPECT_EQ(Describe(object->Lookup(VyStringC("registerClass"))), "i:" + std::to_string(10 + i));
    }
}

// An object whose type changes is looked at afresh: as an empty handle it
// holds nothing, and its members come back with its type.
TEST_F(MemberCacheTest, AnObjectWhoseTypeChangedIsLookedAtAfresh) {
    KivObject* object = ReadXTwice();
    ASSERT_NE(object, nullptr);
    object->setVtblIndex(KivVFT_CIHNone);
    RunStream(0);
    object->setVtblIndex(KivVFT_Object);
    EXPECT_EQ(Describe(Variable("r")), "undefined");
    RunStream(0);
    EXPECT_EQ(Describe(Variable("r")), "i:1");
}

// An object destroyed and another made in its place (the pool hands the
// block out again) is never read through the first one's slot.
TEST_F(MemberCacheTest, AnObjectMadeWhereADestroyedOneWasIsLookedAtAfresh) {
    KivObject* first = ReadXTwice();
    ASSERT_NE(first, nullptr);
    const KivHashItem* firstSlot = first->GetHash().FindSlot(VyStringC("x"));
    SetContext("o", KivValueStatics::Undefined());  // replaced in place: no member removed
    KivDelayedRelease::Flush();
    auto* second = new KivObject(KivVFT_Object, 64);
    ASSERT_EQ(static_cast<KivValue*>(second), static_cast<KivValue*>(first)) << "the pool gave another block";
    // Should the new table lie where the old one was, another member takes
    // the place where x was.
    for (int i = 0; i < 40; ++i) {
        const VyStringC name(("m" + std::to_string(i)).c_str());
        second->Set(name, KivInteger::Create(i));
        if (second->GetHash().FindSlot(name) == firstSlot) break;
    }
    second->Set(VyStringC("x"), KivInteger::Create(2));
    ASSERT_NE(second->GetHash().FindSlot(VyStringC("x")), firstSlot);
    SetContext("o", second);
    RunStream(0);
    EXPECT_EQ(Describe(Variable("r")), "i:2");
}

// Names match without regard to case; a remembered slot never changes the
// spelling of the member's name that enumeration shows.
TEST_F(MemberCacheTest, AMemberKeepsTheSpellingItWasStoredWith) {
    ASSERT_TRUE(Load(R"(
        push "r", "name"
        getvariable
        setvariable
        stream
        push "name", 2
        setvariable
    )"));
    context->GetHash().Clear();
    SetContext("Name", KivInteger::Create(1));
    for (int i = 0; i < 2; ++i) RunStream(0);
    EXPECT_EQ(Describe(Variable("r")), "i:1");
    for (int i = 0; i < 2; ++i) RunStream(1);
    RunStream(0);
    EXPECT_EQ(Describe(Variable("r")), "i:2");
    std::string names;
    for (KivHashItem* item = context->GetHash().GetFirst(); item != nullptr; item = context->GetHash().GetNext(item)) {
        names += std::string(item->mKey.c_str()) + ";";
    }
    EXPECT_EQ(names.find("name;"), std::string::npos) << names;
    EXPECT_NE(names.find("Name;"), std::string::npos) << names;
}

// A constant name pushed right before getvariable or getmember is read at
// once, without going on the stack; everything the main loop would do
// between the two actions still happens.
TEST_F(MemberCacheTest, ANameReadRightAfterItsPushSeesWhatTheMainLoopWouldGive) {
    // The with-block ends between the push and the read: x is read from
    // this, not from o.
    Run(std::string(kOuterAndInnerX) + R"(
        with done
            push "r", "x"
        done:
        getvariable
        setvariable
        push "o"
        getvariable
        push "X"
        getmember
        push "m"
        stackswap
        setvariable
    )");
    EXPECT_EQ(Describe(Variable("r")), "s:outer");
    EXPECT_EQ(Describe(Variable("m")), "s:inner");  // member names ignore case

    // A handler installed over getvariable still runs.
    const KivOpHandler saved = KivGetOpHandler(KivOp::GetVariable);
    KivSetOpHandler(KivOp::GetVariable,
                    [](KivActionInterpreter& in, KivExecContext&) { in.stackPopAndPush(1, KivValueStatics::Global()); });
    Run("push \"r\", \"x\"\ngetvariable\nsetvariable\n");
    KivSetOpHandler(KivOp::GetVariable, saved);
    EXPECT_EQ(Variable("r"), KivValueStatics::Global());
}

// A with-block ends when the run reaches its end, also after a jump out
// of the block and back to its end.
TEST_F(MemberCacheTest, AWithBlockEndsWhereverTheRunReachesItsEnd) {
    expectNoReports = false;  // the jump out of the block is reported
    Run(std::string(kOuterAndInnerX) + R"(
        with done
            jump later
        done:
        push "r", "x"
        getvariable
        setvariable
        jump finish
    later:
        push "before", "x"
        getvariable
        setvariable
        jump done
    finish:
    )");
    EXPECT_EQ(Describe(Member("o", "before")), "s:inner");  // stored through the with-object
    EXPECT_EQ(Describe(Variable("r")), "s:outer");
}

class FullStackTest : public MemberCacheTest {
  protected:
    KivInterpreterSizes Sizes() const override {
        KivInterpreterSizes sizes;
        sizes.iValueStackSize = 2;
        return sizes;
    }
};

// The name does not fit: the push is refused and getvariable reads the
// value below it as the name, as it always did.
TEST_F(FullStackTest, ANameThatDoesNotFitIsNotReadAtOnce) {
    expectNoReports = false;
    Run(R"(
        push "x", "outer"
        setvariable
        push "r", 1, "x"
        getvariable
        setvariable
    )");
    EXPECT_TRUE(zqtest::KivHost::Reported("m_nElements < m_nCapacity"));
    EXPECT_EQ(Describe(Variable("r")), "undefined");
}

}  // namespace
