// Numbers and strings recycled through their free lists, the boolean
// singletons, lookups, registers and extern.
#include <gtest/gtest.h>

#include <string>

#include "kiv/script/memory/pool_poison.h"
#include "kiv/script/value/kiv_runtime_blocks.h"
#include "tests/kiv/script/value/value_fixture.h"
#include "tests/support/needs_assertions.h"

namespace {

using SimpleValuesTest = ValueTest;

// The pointer comparisons trace one value through its life: a new value sits on the
// delayed-release vector, a reference carries it past the first flush, and dropping to zero puts
// it back on the vector rather than on the free list. A block can be handed out again only once a
// flush has moved it to that list.
TEST_F(SimpleValuesTest, AFloatIsReusedOnlyAfterTheFlush) {
    KivFloat* first = KivFloat::Create(1.0f);
    first->AddRef();
    KivDelayedRelease::Flush();
    first->Release();  // zero, but still waiting on the vector
    KivFloat* second = KivFloat::Create(2.0f);
    // The free list is still empty here, because first is waiting on the vector, so Create has to
    // give a different block and first keeps its 1.0.
    EXPECT_NE(second, first);
    EXPECT_EQ(first->GetFloat(), 1.0f);
    KivDelayedRelease::Flush();  // both go to the free list
    EXPECT_EQ(KivFloat::FreeListCount(), 2);
    KivFloat* third = KivFloat::Create(3.0f);
    EXPECT_TRUE(third == first || third == second);
    EXPECT_EQ(third->GetFloat(), 3.0f);
    EXPECT_TRUE(third->IsReleaseAtEnd());  // born again: waits for a taker
    KivDelayedRelease::Flush();
    // The last flush put third back beside the other listed block, so the purge has two blocks to
    // give up.
    KivFloat::PurgeFreeList();
    EXPECT_EQ(KivFloat::FreeListCount(), 0);
}

TEST_F(SimpleValuesTest, IntegersRecycleLikeFloats) {
    // This value never gets a reference, so one flush is enough to list it.
    KivInteger* value = KivInteger::Create(5);
    KivDelayedRelease::Flush();
    EXPECT_EQ(KivInteger::FreeListCount(), 1);
    // With a single block listed, Create must return that very block, which makes the old pointer
    // valid again for the check below.
    EXPECT_EQ(KivInteger::Create(-9), value);
    EXPECT_EQ(value->GetInt(), -9);
    KivDelayedRelease::Flush();
}

// Under AddressSanitizer a released number or string is poisoned while it
// waits on its free list, so a use of it is reported where it happens; the
// next value made takes it opened again.
TEST_F(SimpleValuesTest, AReleasedNumberOrStringIsPoisonedUntilTakenAgain) {
    if (!KivPoolPoison::kActive) GTEST_SKIP() << "values are poisoned in the AddressSanitizer build only";
    // One value of each type, because each type has its own free list: a list holding one block
    // lets the checks below expect an exact pointer without relying on list order.
    KivValue* released[] = {KivFloat::Create(1.5f), KivInteger::Create(7), KivString::Create("gone")};
    KivDelayedRelease::Flush();
    for (KivValue* value : released) {
        EXPECT_TRUE(KivPoolPoison::IsClosed(value, 1));
        // The read runs in a child process that is expected to die, so this process carries on
        // with the loop. The volatile keeps the otherwise unused read from being optimised away.
        EXPECT_DEATH(
            {
                volatile int32_t type = value->getVtblIndex();
                (void)type;
            },
            "use-after-poison");
    }
    EXPECT_EQ(KivFloat::Create(2.5f), released[0]);
    EXPECT_EQ(KivInteger::Create(8), released[1]);
    EXPECT_EQ(KivString::Create("back"), released[2]);
    for (KivValue* value : released) EXPECT_FALSE(KivPoolPoison::IsClosed(value, 1));
    KivDelayedRelease::Flush();
}

TEST_F(SimpleValuesTest, RecycledStringsKeepOnlySmallBuffers) {
    const std::string longText(40, 'x');
    KivString* big = KivString::Create(longText.c_str());
    KivString* small = KivString::Create("short text");
    // Taken before the flush, so that the comparison below shows the listed string kept this same
    // buffer instead of getting a new one.
    const VyStringData* smallBuffer = small->GetInternalString().GetInternalBuffer();
    KivDelayedRelease::Flush();
    EXPECT_EQ(KivString::FreeListCount(), 2);
    // Listed values are poisoned in the sanitizer build: looked at opened.
    KivPoolPoison::WithOpen(big, sizeof(KivString), [&] { EXPECT_EQ(big->GetInternalString().GetLength(), 0); });
    KivPoolPoison::WithOpen(small, sizeof(KivString), [&] {
        EXPECT_EQ(small->GetInternalString().GetInternalBuffer(), smallBuffer);
    });

    // The next value takes a listed one, emptied and given its text.
    KivString* again = KivString::Create("abc");
    // Either block will do, as the order in which the list gives them back is not part of the
    // contract.
    EXPECT_TRUE(again == big || again == small);
    EXPECT_STREQ(again->GetInternalString().c_str(), "abc");
    // This takes the other listed block, and its length must be 0 whichever of the two it is: no
    // old text may show through.
    KivString* empty = KivString::Create();
    EXPECT_EQ(empty->GetInternalString().GetLength(), 0);
    KivDelayedRelease::Flush();
}

TEST_F(SimpleValuesTest, StringValueEditing) {
    // The reference taken by Hold keeps the value alive until DropHeld, so it can be edited in
    // place.
    KivString* value = Hold(KivString::Create("ab"));
    value->cat("cd");
    value->cat(VyStringC("ef"));
    EXPECT_STREQ(value->GetInternalString().c_str(), "abcdef");
    value->cpy("z");
    EXPECT_STREQ(value->GetInternalString().c_str(), "z");
    value->Sprintf("%d-%s", 4, "x");
    EXPECT_STREQ(value->GetInternalString().c_str(), "4-x");
    // Copying a pool string makes the value a constant string, unlike the edits above, which write
    // text of their own.
    value->cpy(StringPool::GetString(SC_onLoad));
    EXPECT_TRUE(value->IsConstantString());
    DropHeld();
}

TEST_F(SimpleValuesTest, InternedStringsAreStringValues) {
    KivString* a = StringPool::Intern("shared");
    KivString* b = StringPool::Intern("shared");
    EXPECT_EQ(a, b);
    // Each Intern of the same text adds a root to the one shared value, so two calls give 2 and
    // each needs its own Release.
    EXPECT_EQ(a->getGCRoot(), 2);
    StringPool::Release(a);
    StringPool::Release(b);
    KivDelayedRelease::Flush();
}

TEST_F(SimpleValuesTest, BooleansAreTwoPinnedSingletons) {
    KivBoolean* yes = KivBoolean::Create(true);
    KivBoolean* no = KivBoolean::Create(false);
    EXPECT_NE(yes, no);
    EXPECT_EQ(KivBoolean::Create(true), yes);
    EXPECT_TRUE(yes->GetBool());
    EXPECT_FALSE(no->GetBool());
    EXPECT_EQ(yes->getRefCount(), 4095);
    yes->AddRef();
    // More releases than the count of 4095 could absorb if it were counting down. A pinned
    // singleton ignores both AddRef and Release, so the count stays put and the saturation flag
    // stays clear.
    for (int i = 0; i < 5000; ++i) yes->Release();
    EXPECT_EQ(yes->getRefCount(), 4095);
    EXPECT_FALSE(yes->GetMaxRefCountHit());
    KivBoolean::InitStatics();  // both exist: nothing new
    EXPECT_EQ(KivBoolean::Create(true), yes);
}

TEST_F(SimpleValuesTest, LookupAndRegisterIndexesAreBounded) {
    // The out-of-range calls below report on purpose, and TearDown would otherwise fail the test
    // for them.
    expectNoReports = false;
    const struct {
        KivValue* (*get)(int32_t);
        // Must agree with the register and lookup array sizes that the fixture passes to
        // InitStatics, 8 and 16.
        int32_t size;
        const char* text;
    } cases[] = {
        {[](int32_t n) -> KivValue* { return GetRegister(n); }, 8, "iRegArraySize"},
        {[](int32_t n) -> KivValue* { return GetLookup(n); }, 16, "iLookupArraySize"},
    };
    for (const auto& c : cases) {
        KivValue* last = c.get(c.size - 1);
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(last->getRefCount(), 4095);
        EXPECT_EQ(c.get(0), c.get(0));
        // Checked before the bad index is tried, to show that the last valid one, 7 or 15, reports
        // nothing.
        EXPECT_FALSE(zqtest::KivHost::Reported(c.text));
        EXPECT_EQ(c.get(c.size), nullptr);
        // The null result holds in every build, but the report appears only where debug checks are
        // compiled in.
        EXPECT_EQ(zqtest::KivHost::Reported(c.text), zqtest::kDebugChecksCompiled);
    }
    EXPECT_EQ(GetRegister(7)->GetIndex(), 7);
    EXPECT_EQ(GetLookup(15)->GetIndex(), 15);
    EXPECT_TRUE(GetLookup(3)->isLookup());
    EXPECT_TRUE(GetRegister(3)->isRegister());
}

TEST_F(SimpleValuesTest, ExternHandsAssignmentsToTheHostAsText) {
    // Static because the handler below is a lambda without captures, which cannot reach an
    // automatic local. It outlives the test body, so it is cleared before use.
    static std::string seen;
    seen.clear();
    KivSetExternVariableHandler([](const char* name, const char* text) { seen = std::string(name) + "=" + text; });
    KivValue* ext = KivValueStatics::Extern();
    // The handler gets the number as text, 12.0f arriving as "12". The float itself gets no
    // lasting holder and goes at the flush below.
    EXPECT_TRUE(ext->SetMember(VyStringC("score"), KivFloat::Create(12.0f)));
    EXPECT_EQ(seen, "score=12");
    EXPECT_EQ(ext->getGCRoot(), 1);
    KivSetExternVariableHandler(nullptr);
    KivDelayedRelease::Flush();
}

TEST_F(SimpleValuesTest, RegisterBlockStartsUndefined) {
    ASSERT_TRUE(KivRuntimeBlocks::CreateRegisterBlock(8));
    KivRegisterBlock& block = KivRuntimeBlocks::GetRegisterBlock();
    EXPECT_EQ(block.size, 8);
    EXPECT_EQ(block.frameBase, 0);
    EXPECT_EQ(block.openFrames, 0);
    // Fresh slots hold the shared undefined value, not null, so reading a register that was never
    // written still gives a value.
    for (int32_t i = 0; i < block.size; ++i) EXPECT_EQ(block.values[i], KivValueStatics::Undefined());
    KivRuntimeBlocks::DestroyRegisterBlock();
    EXPECT_EQ(KivRuntimeBlocks::GetRegisterBlock().values, nullptr);
}

}  // namespace
