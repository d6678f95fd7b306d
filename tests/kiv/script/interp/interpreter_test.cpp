/*
 * Runs short action programs, written as assembler text, and checks the variables, stack values
 * and reports they leave behind. Load turns the text into streams of a movie, and Execute runs one
 * stream, either to its end with a length of -1 or as a bounded body that leaves one result on the
 * value stack. Tests that need altered bytes call Unload, change assembly.data, bind the movie
 * again and call FixUpActions themselves. The interpreter is one global object, so a test that
 * leaves a stack value or a thrown value behind takes it away before it ends.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kiv/script/gc/kiv_gc.h"
#include "kiv/script/interp/kiv_action_opcodes.h"
#include "kiv/script/value/kiv_number.h"
#include "tests/kiv/script/interp/interp_fixture.h"
#include "tests/support/needs_assertions.h"

namespace {

TEST_F(InterpreterTest, PushAddSetVariable) {
    // The add takes 3 and 2 and leaves 5 above "x"; setvariable then takes the value from the top
    // and the name below it. That order, name first and value second, holds in every script here.
    Run("push \"x\", 2, 3\nadd\nsetvariable\n");
    EXPECT_EQ(Describe(Variable("x")), "i:5");
    EXPECT_EQ(gKivActionInterpreter.stackSize(), 0);
}

TEST_F(InterpreterTest, FixUpAndUnfixLeaveTheMovieBytesAlone) {
    ASSERT_TRUE(Load("constantpool \"a\", \"b\"\npush \"x\", 1.5, true, lookup:1\nstream\npush 7, \"y\"\npushstring \"z\"\n"));
    const std::vector<uint8_t> before = assembly.data;
    for (const KivActionStream& s : streams) EXPECT_TRUE(s.valid);
    // Constants are numbered across the whole movie: the pool's "a" and "b" take 0 and 1, the
    // first push takes 2 to 5 (the lookup counts too), and the second push takes 6 and 7. The
    // pushstring text takes no number, so the count ends at 8.
    EXPECT_EQ(movie.runningIndex, 8u);
    gKivActionInterpreter.Execute(streams[0], streams[0].start, context, -1, nullptr);
    Unload();
    EXPECT_EQ(assembly.data, before);
    // Fixed up again, the same constants come back.
    ASSERT_TRUE(KivBindMovieActions(movie, assembly.data.data(), static_cast<uint32_t>(assembly.data.size()),
                                    assembly.constantFile.data(), static_cast<uint32_t>(assembly.constantFile.size()),
                                    assembly.constantTableOffset, assembly.constantCount));
    // Binding by hand goes round Load, so the test sets the fixture's flag itself.
    loaded = true;
    // The streams must be fixed up in order, because each continues the constant numbering where
    // the one before it stopped: stream 0 uses 0 to 5 and stream 1 starts at 6.
    for (size_t i = 0; i < streams.size(); ++i) EXPECT_TRUE(FixUpActions(movie, assembly.streams[i], streams[i]));
    EXPECT_EQ(Describe(movie.constants[3]), "f:1.5");
    EXPECT_EQ(Describe(movie.constants[7]), "s:y");
}

TEST_F(InterpreterTest, ALoopCountsWithJumpsAndBranches) {
    // In push "i", "i" the upper name is used up by getvariable, while the lower one waits for
    // setvariable. The test comes after the increment, so it sees 1 to 10; 9 < 10 jumps back to
    // top, and 10 < 10 falls through with i at 10.
    Run(R"(
        push "i", 0
        setvariable
    top:
        push "i", "i"
        getvariable
        increment
        setvariable
        push "i"
        getvariable
        pushbyte 10
        less2
        if top
        push "done", true
        setvariable
    )");
    EXPECT_EQ(Describe(Variable("i")), "i:10");
    EXPECT_EQ(Describe(Variable("done")), "b:true");
}

TEST_F(InterpreterTest, BranchIfFalseSkipsOnFalse) {
    Run("pushfalse\nbranchiffalse skip\npush \"hit\", 1\nsetvariable\nskip:\npush \"after\", 2\nsetvariable\n");
    // A variable that was never set gives a null pointer here, which differs from one that holds
    // the undefined value.
    EXPECT_EQ(Variable("hit"), nullptr);
    EXPECT_EQ(Describe(Variable("after")), "i:2");
}

TEST_F(InterpreterTest, LookupPushesReadThePoolInForceWhenThePushRuns) {
    // Both pushes use lookup:1, but the first runs under the pool "a", "b" and the second under
    // "c", "d", so they give "b" and "d". In the last part the value "c" is pushed before its
    // name, and stackswap brings them into the order setvariable needs.
    Run("constantpool \"a\", \"b\"\npush \"v\", lookup:1\nsetvariable\nconstantpool \"c\", \"d\"\n"
        "push \"w\", lookup:1\nsetvariable\npushconstant 0\npush \"u\"\nstackswap\nsetvariable\n");
    EXPECT_EQ(Describe(Variable("v")), "s:b");
    EXPECT_EQ(Describe(Variable("w")), "s:d");
    EXPECT_EQ(Describe(Variable("u")), "s:c");
}

TEST_F(InterpreterTest, ReleasingAMovieDropsThePoolInForce) {
    expectNoReports = false;
    Run("constantpool \"a\"\n");
    EXPECT_EQ(gKivActionInterpreter.GetConstantCount(), 1u);
    Load("pushconstant 0\npush \"v\"\nstackswap\nsetvariable\n");  // releases the first movie
    EXPECT_EQ(gKivActionInterpreter.GetConstantPool(), nullptr);
    // With no pool in force the count is 0, so index 0 is already out of range. The push still has
    // to leave a value, undefined, or the stackswap and setvariable after it would work on the
    // wrong operands.
    gKivActionInterpreter.Execute(streams[0], streams[0].start, context, -1, nullptr);
    EXPECT_EQ(Describe(Variable("v")), "undefined");
    // The report must appear exactly when the debug checks are compiled in, so the same line holds
    // in both kinds of build.
    EXPECT_EQ(zqtest::KivHost::Reported("nIndex < mnConstantPoolCount"), zqtest::kDebugChecksCompiled);
}

TEST_F(InterpreterTest, ABoundedRunKeepsTheValueJustAboveItsBase) {
    ASSERT_TRUE(Load("pushbyte 1\npushbyte 2\npushbyte 3\n"));
    const int32_t length = static_cast<int32_t>(streams[0].validEnd - streams[0].start);
    // The three pushes leave 1, 2 and 3, and the bounded run cuts the stack back to the lowest
    // value it pushed, so 1 remains and not the 3 on top.
    gKivActionInterpreter.Execute(streams[0], streams[0].start, context, length, nullptr);
    ASSERT_EQ(gKivActionInterpreter.stackSize(), 1);
    EXPECT_EQ(Describe(gKivActionInterpreter.stackAt(0)), "i:1");
    gKivActionInterpreter.stackPop();
    // A bounded body that ends without a result yields undefined.
    ASSERT_TRUE(Load("pushbyte 1\npop\n"));
    // The length of 3 covers the whole body: two bytes for pushbyte with its operand and one for
    // pop.
    gKivActionInterpreter.Execute(streams[0], streams[0].start, context, 3, nullptr);
    ASSERT_EQ(gKivActionInterpreter.stackSize(), 1);
    EXPECT_EQ(Describe(gKivActionInterpreter.stackAt(0)), "undefined");
    gKivActionInterpreter.stackPop();
}

// Constants go on the stack without a reference of their own; one left
// there when its movie is released must keep its value.
TEST_F(InterpreterTest, ConstantsLeftOnTheStackOutliveTheirMovie) {
    ASSERT_TRUE(Load("push \"kept\"\nstream\npush 7\n"));
    // Each bounded run adds one value, so "kept" lies below 7. stackAt counts from the top, which
    // makes 7 index 0 and "kept" index 1.
    for (const KivActionStream& stream : streams) {
        const int32_t length = static_cast<int32_t>(stream.validEnd - stream.start);
        gKivActionInterpreter.Execute(stream, stream.start, context, length, nullptr);
    }
    ASSERT_EQ(gKivActionInterpreter.stackSize(), 2);
    Unload();
    KivDelayedRelease::Flush();
    // Numbers freed by the flush would be handed out again here.
    KivValue* reused[4];
    // If the 7 on the stack had been freed, one of these integers could take its block and the
    // check below would read 99.
    for (KivValue*& made : reused) made = KivInteger::CreateHeld(99);
    EXPECT_EQ(Describe(gKivActionInterpreter.stackAt(0)), "i:7");
    EXPECT_EQ(Describe(gKivActionInterpreter.stackAt(1)), "s:kept");
    for (KivValue* made : reused) made->Release();
    gKivActionInterpreter.stackPop(2);
}

// A number read from a variable sits on the stack without a count; the
// variable may change before it is used, and a flush then must not free it.
TEST_F(InterpreterTest, AVariablesValueOnTheStackOutlivesItsReplacement) {
    ReadThenReplace("push \"x\"\npushbyte 3\npushbyte 4\nadd\nsetvariable", "x");
    // A fatal assertion inside a helper function ends only that helper, so the test has to look
    // for the failure itself before it touches the stack.
    if (HasFatalFailure()) return;
    KivValue* reused[4];
    for (KivValue*& made : reused) made = KivInteger::CreateHeld(99);
    EXPECT_EQ(Describe(gKivActionInterpreter.stackAt(0)), "i:7");
    EXPECT_EQ(Describe(Variable("x")), "i:1");
    for (KivValue* made : reused) made->Release();
    gKivActionInterpreter.stackPop();
}

// The same for an object: read from a variable onto the stack, then
// replaced in the variable and flushed, it keeps its members.
TEST_F(InterpreterTest, AnObjectReadOntoTheStackOutlivesItsReplacement) {
    // initobject takes the pair count 1 from the top, then the value 7 and the name "x"; the new
    // object ends up above "o", ready for setvariable.
    ReadThenReplace("push \"o\", \"x\", 7, 1\ninitobject\nsetvariable", "o");
    if (HasFatalFailure()) return;
    // An object freed by the flush would be handed out again here.
    KivObject* reused[4];
    for (KivObject*& made : reused) {
        made = new KivObject(KivVFT_Object, 8);
        // The count keeps each new object alive and its block taken until the checks are done; the
        // loop at the end gives it up again.
        made->AddRef();
    }
    KivValue* kept = gKivActionInterpreter.stackAt(0);
    ASSERT_NE(kept, nullptr);
    EXPECT_TRUE(kept->isObject());
    KivNativeHash* hash = kept->GetNativeHashVirtual();
    ASSERT_NE(hash, nullptr);
    EXPECT_EQ(Describe(hash->Lookup(VyStringC("x"))), "i:7");
    EXPECT_EQ(Describe(Variable("o")), "i:1");
    gKivActionInterpreter.stackPop();
    for (KivObject* made : reused) {
        made->DestroyGCPointers();
        made->Release();
    }
    KivDelayedRelease::Flush();
}

// Temporary numbers go back to their free list as soon as an operation has
// used them; values that variables still hold must not.
TEST_F(InterpreterTest, TemporariesAreRecycledButStoredNumbersKeepTheirValues) {
    // The sums are 3 + 4 = 7 for x, 7 + 7 = 14 for y, and 50 + 50 - 1 = 99 for z, where the 100 is
    // a temporary. For y the same stored number is both operands of add, so recycling it as a
    // temporary would spoil x. For s, the swap puts "q" on top, pop drops it, and 9 is stored.
    Run("push \"x\"\npushbyte 3\npushbyte 4\nadd\nsetvariable\n"
        "push \"y\", \"x\"\ngetvariable\npushduplicate\nadd\nsetvariable\n"
        "push \"z\"\npushbyte 50\npushbyte 50\nadd\npushbyte 1\nsubtract\nsetvariable\n"
        "push \"s\", \"q\"\npushbyte 9\nstackswap\npop\nsetvariable\n");
    EXPECT_EQ(Describe(Variable("x")), "i:7");
    EXPECT_EQ(Describe(Variable("y")), "i:14");
    EXPECT_EQ(Describe(Variable("z")), "i:99");
    EXPECT_EQ(Describe(Variable("s")), "i:9");
    // A count of 1 means that the variable alone holds the number; a higher one would show that a
    // stack operation kept a reference it should have given up.
    for (const char* name : {"x", "y", "z", "s"}) EXPECT_EQ(Variable(name)->getRefCount(), 1) << name;
    EXPECT_EQ(gKivActionInterpreter.stackSize(), 0);
}

TEST_F(InterpreterTest, APendingThrownValueRunsNothing) {
    ASSERT_TRUE(Load("push \"x\", 1\nsetvariable\n"));
    gKivActionInterpreter.throwValue(KivValueStatics::Undefined());
    gKivActionInterpreter.Execute(streams[0], streams[0].start, context, -1, nullptr);
    EXPECT_EQ(Variable("x"), nullptr);
    // The thrown value stays pending in the global interpreter and would keep later runs from
    // doing anything, so it is cleared here.
    gKivActionInterpreter.clearThrownValue();
}

TEST_F(InterpreterTest, StackPopAndPushKeepsAPoppedValueAlive) {
    KivValue* v = KivString::Create("keep");
    gKivActionInterpreter.stackPush(v);
    // The value being popped is the same one being pushed. If the pop released it for good before
    // the push took hold of it, the flush below would free a value that is on the stack.
    gKivActionInterpreter.stackPopAndPush(1, v);
    KivDelayedRelease::Flush();
    EXPECT_EQ(Describe(gKivActionInterpreter.stackAt(0)), "s:keep");
    gKivActionInterpreter.stackPop();
}

TEST_F(InterpreterTest, ValuesOnTheStacksSurviveACollection) {
    auto* a = new KivObject(KivVFT_Object, 2);
    auto* b = new KivObject(KivVFT_Object, 2);
    // The two objects refer to each other, so their counts alone never reach zero. While a is on
    // the stack it keeps b alive as well and the collection frees nothing; once a is popped, both
    // go in one collection.
    a->Set(VyStringC("o"), b);
    b->Set(VyStringC("o"), a);
    gKivActionInterpreter.stackPush(a);
    KivDelayedRelease::Flush();
    EXPECT_EQ(KivGarbageCollect(), 0);
    gKivActionInterpreter.stackPop();
    EXPECT_EQ(KivGarbageCollect(), 2);
}

// --- checks at fix-up -------------------------------------------------------

TEST_F(InterpreterTest, AnUndefinedOpcodeEndsTheStreamThere) {
    expectNoReports = false;
    Run("push \"a\", 1\nsetvariable\n.bytes 0x68\npush \"b\", 2\nsetvariable\n");
    EXPECT_FALSE(streams[0].valid);
    EXPECT_EQ(Describe(Variable("a")), "i:1");
    EXPECT_EQ(Variable("b"), nullptr);
}

// A defined action without a handler is stepped over with its operands
// (immediate bytes or words), and the run goes on after it.
TEST_F(InterpreterTest, AnActionWithoutAHandlerIsSteppedOver) {
    expectNoReports = false;
    const KivOpHandler savedPushByte = KivGetOpHandler(KivOp::PushByte);
    const KivOpHandler savedJump = KivGetOpHandler(KivOp::Jump);
    // The handler table is shared by all tests, so both entries are saved first and put back right
    // after the run.
    KivSetOpHandler(KivOp::PushByte, nullptr);
    KivSetOpHandler(KivOp::Jump, nullptr);
    EXPECT_EQ(KivGetOpHandler(KivOp::PushByte), nullptr);
    EXPECT_EQ(KivGetOpHandler(KivOp::Jump), nullptr);
    // Skipping pushbyte must also skip its operand, or the 7 would be taken for an opcode; without
    // that push, "a" gets 1. The skipped jump does not jump, so the run falls through and sets
    // "b", which a working jump would have passed over.
    Run("push \"a\"\npushbyte 7\npush 1\nsetvariable\njump over\npush \"b\", 2\nsetvariable\nover:\n");
    KivSetOpHandler(KivOp::PushByte, savedPushByte);
    KivSetOpHandler(KivOp::Jump, savedJump);
    EXPECT_EQ(Describe(Variable("a")), "i:1");
    EXPECT_EQ(Describe(Variable("b")), "i:2");
    EXPECT_EQ(zqtest::KivHost::Reported("sGlobalTable[eAction].pHandler != NULL"), zqtest::kDebugChecksCompiled);
    EXPECT_EQ(KivGetOpHandler(KivOp::PushByte), savedPushByte);
}

TEST_F(InterpreterTest, AJumpIntoTheMiddleOfAnActionEndsTheStreamBeforeIt) {
    expectNoReports = false;
    ASSERT_TRUE(Load("push \"a\", 1\nsetvariable\njump target\npushint 5\ntarget:\n"));
    // Point the jump one byte into pushint.
    std::vector<uint8_t> data = assembly.data;
    Unload();
    uint32_t at = assembly.streams[0];
    // Actions differ in length, so the jump can only be found by walking from the start of the
    // stream. Word operands begin at the offset KivFirstWordOffset gives, which need not be the
    // byte after the opcode; other actions take the opcode plus their immediate bytes.
    while (data[at] != KivOp::Jump) {
        const KivOpcodeShape* shape = KivGetOpcodeShape(data[at]);
        at = shape->wordCount ? KivFirstWordOffset(at, 0) + 4u * shape->wordCount : at + 1 + shape->immediateBytes;
    }
    const uint32_t word = KivFirstWordOffset(at, 0);
    const uint32_t into = word + 4 + 1;  // inside pushint's operand
    // A jump distance counts from the end of the jump's own word, where pushint starts. The new
    // distance is therefore 1, which lands just past the pushint opcode.
    const int32_t relative = static_cast<int32_t>(into) - static_cast<int32_t>(word + 4);
    std::memcpy(&data[word], &relative, 4);
    assembly.data = data;
    ASSERT_TRUE(KivBindMovieActions(movie, assembly.data.data(), static_cast<uint32_t>(assembly.data.size()),
                                    assembly.constantFile.data(), static_cast<uint32_t>(assembly.constantFile.size()),
                                    assembly.constantTableOffset, assembly.constantCount));
    loaded = true;
    EXPECT_FALSE(FixUpActions(movie, assembly.streams[0], streams[0]));
    // The valid part ends at the jump itself, not at its bad target, so the assignment to "a"
    // before it still runs.
    EXPECT_EQ(streams[0].validEnd, at);
    gKivActionInterpreter.Execute(streams[0], streams[0].start, context, -1, nullptr);
    EXPECT_EQ(Describe(Variable("a")), "i:1");
}

TEST_F(InterpreterTest, ConstantIndexesOutOfOrderAreRefused) {
    // This test requires the report itself, where others accept its absence in builds without
    // debug checks.
    ZQ_NEEDS_ASSERTIONS();
    expectNoReports = false;
    ASSERT_TRUE(Load("push 1, 2\n"));
    Unload();
    // Swap the two indexes of the push array.
    uint32_t arrayOffset;
    const uint32_t word = KivFirstWordOffset(assembly.streams[0], 0);
    std::memcpy(&arrayOffset, &assembly.data[word + 4], 4);
    // Only the first byte of each four-byte index is swapped. That is enough for the values 0 and
    // 1 in little-endian order, and it makes fix-up meet 1 where it expects 0.
    std::swap(assembly.data[arrayOffset], assembly.data[arrayOffset + 4]);
    ASSERT_TRUE(KivBindMovieActions(movie, assembly.data.data(), static_cast<uint32_t>(assembly.data.size()),
                                    assembly.constantFile.data(), static_cast<uint32_t>(assembly.constantFile.size()),
                                    assembly.constantTableOffset, assembly.constantCount));
    loaded = true;
    EXPECT_FALSE(FixUpActions(movie, assembly.streams[0], streams[0]));
    EXPECT_TRUE(zqtest::KivHost::Reported("nConstTableIndex == *pnCurrentConstantIndex"));
    gKivActionInterpreter.Execute(streams[0], streams[0].start, context, -1, nullptr);
    EXPECT_EQ(gKivActionInterpreter.stackSize(), 0);
}

// Gives the interpreter room for four values, so that a short script can fill the stack; the other
// sizes keep their defaults.
class SmallStackTest : public InterpreterTest {
  protected:
    KivInterpreterSizes Sizes() const override {
        KivInterpreterSizes sizes;
        sizes.iValueStackSize = 4;
        return sizes;
    }
};

TEST_F(SmallStackTest, PushesOnAFullStackAreRefused) {
    expectNoReports = false;
    // The values 1 to 4 fit, and 5, 6 and 7 are refused one by one. A refused push drops its value
    // and the run goes on.
    Run("push 1, 2, 3, 4, 5, 6\npushbyte 7\n");
    EXPECT_TRUE(zqtest::KivHost::Reported("m_nElements < m_nCapacity"));
    EXPECT_EQ(gKivActionInterpreter.stackSize(), 0);
}

TEST(OpcodeTable, Has133DefinedOpcodesWithDistinctNames) {
    int defined = 0;
    for (int op = 0; op < KivOp::kTableSize; ++op) {
        const KivOpcodeShape* shape = KivGetOpcodeShape(static_cast<uint8_t>(op));
        if (!shape->defined) continue;
        ++defined;
        // Looking the name up must lead back to the same opcode, so if two opcodes shared a name,
        // at least one of them would fail here.
        EXPECT_EQ(KivFindOpcode(shape->name), op) << shape->name;
    }
    EXPECT_EQ(defined, 133);
    EXPECT_FALSE(KivGetOpcodeShape(0x68)->defined);
    EXPECT_FALSE(KivGetOpcodeShape(0x8D)->defined);
    // An undefined opcode inside the table has a shape that is marked as not defined, but a byte
    // past the table's end has no shape at all, so callers must check for null before they read
    // it.
    EXPECT_EQ(KivGetOpcodeShape(0xBA), nullptr);
}

}  // namespace
