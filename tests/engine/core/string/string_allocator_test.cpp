// The buffer kinds: header sizes and names of the blocks, copy-on-write
// sharing of the reference-counted kind counted through the resource
// allocator, and the two constant kinds over caller text.
#include <gtest/gtest.h>

#include "tests/engine/core/string/string_test_support.h"
#include "tests/support/needs_assertions.h"

namespace {

using qv::core::String;
using qv::core::StringConstAllocator;
using qv::core::StringConstCopyAllocator;
using qv::core::StringRefAllocator;
using string_test::StringTest;
using string_test::Text;

using StringAllocatorTest = StringTest;

TEST_F(StringAllocatorTest, BlocksCarryHeaderNameAndCapacity) {
    // The count passed to Allocate includes the terminator, so 11 characters of storage give a
    // capacity of 10, and a new buffer has length 0.
    char* owned = core.Allocate(11);
    EXPECT_EQ(core.GetCapacity(owned), 10u);
    EXPECT_EQ(core.GetLength(owned), 0u);
    core.Free(owned);
    StringRefAllocator shared(&heap);
    char* counted = shared.Allocate(11);
    EXPECT_EQ(shared.GetCapacity(counted), 10u);
    EXPECT_EQ(StringRefAllocator::GetReferenceCount(counted), 1u);
    shared.Free(counted);
    ASSERT_EQ(heap.sizes.size(), 2u);
    // The resource allocator sees header and characters as one request: 27 bytes for the owning
    // kind and 23 for the counted kind.
    EXPECT_EQ(heap.sizes[0], 11u + 16u) << "owning header: 16 bytes, room, allocated count and length last";
    EXPECT_EQ(heap.sizes[1], 11u + 12u) << "shared header: count, allocated count and length";
    EXPECT_EQ(heap.names[0], "qv::core::StringCoreAllocator::Allocate");
    EXPECT_EQ(heap.names[1], "qv::core::StringRefAllocator::Allocate");

    // One static buffer stands for the empty string in all kinds. Each kind must recognise it,
    // since it belongs to no heap block: length and capacity are 0, Free leaves it alone and
    // TryGrow refuses with 0.
    char* empty = qv::core::SharedEmptyBuffer<char>();
    StringConstAllocator constant;
    // The casts give the braced list a single element type, which a range loop over different
    // policy classes needs.
    for (qv::core::StringAllocator* a : {static_cast<qv::core::StringAllocator*>(&core),
                                         static_cast<qv::core::StringAllocator*>(&shared),
                                         static_cast<qv::core::StringAllocator*>(&constant)}) {
        EXPECT_EQ(a->GetLength(empty), 0u);
        EXPECT_EQ(a->GetCapacity(empty), 0u);
        a->Free(empty);
        EXPECT_EQ(a->TryGrow(empty, 10), 0);
    }
    // The two frees are those of the blocks made above. Freeing the empty buffer three times never
    // reached the resource allocator.
    EXPECT_EQ(heap.frees, 2);
}

TEST_F(StringAllocatorTest, SharedBuffersCopyOnWrite) {
    StringRefAllocator shared(&heap);
    {
        String a("shared text", &shared);
        String b(&shared);
        b = a;
        EXPECT_EQ(a.c_str(), b.c_str()) << "assignment shares the block";
        EXPECT_EQ(StringRefAllocator::GetReferenceCount(a.c_str()), 2u);
        EXPECT_EQ(heap.Live(), 1);

        // A write goes through Modify first, which sees a count of 2, gives b a block of its own
        // and drops the old count to 1. Only then is the character changed, so a keeps its text.
        b.SetAt(0, 'S');
        EXPECT_NE(a.c_str(), b.c_str());
        EXPECT_EQ(Text(a), "shared text");
        EXPECT_EQ(Text(b), "Shared text");
        EXPECT_EQ(StringRefAllocator::GetReferenceCount(a.c_str()), 1u);
        EXPECT_EQ(StringRefAllocator::GetReferenceCount(b.c_str()), 1u);
        EXPECT_EQ(heap.Live(), 2);
        EXPECT_EQ(heap.names.back(), "qv::core::StringRefAllocator::Modify");
        EXPECT_EQ(b.GetCapacity(), a.GetCapacity()) << "the private copy keeps the capacity";

        // Every writing operation makes its own copy first; the other holder
        // keeps its text.
        const std::vector<void (*)(String&)> writes = {
            [](String& s) { s.Append("!"); },          [](String& s) { s.Erase(0, 1); },
            [](String& s) { s.Insert(0, "x"); },       [](String& s) { s.Replace(0, 1, "y"); },
            [](String& s) { s.ToUpper(); },            [](String& s) { s.Clear(); },
            [](String& s) { s.Sprintf("%d", 7); },     [](String& s) { s.PopBack(); },
            [](String& s) { s.Assign(3, 'z'); },       [](String& s) { s.Erase(const_cast<char*>(s.c_str()), const_cast<char*>(s.c_str()) + 2); },
        };
        for (size_t i = 0; i < writes.size(); ++i) {
            String c(&shared);
            // Each round starts shared, with a count of 2 on the block of a, so each operation
            // meets a buffer it may not write to.
            c = a;
            writes[i](c);
            EXPECT_EQ(Text(a), "shared text") << i;
            // Checked while c is still alive, so the count fell because the write detached c and
            // not because c was destroyed.
            EXPECT_EQ(StringRefAllocator::GetReferenceCount(a.c_str()), 1u) << i;
        }

        // A copy construction never shares.
        String copied(a, &shared);
        EXPECT_NE(copied.c_str(), a.c_str());
    }
    EXPECT_EQ(heap.Live(), 0) << "the last holder frees each block";
}

TEST_F(StringAllocatorTest, SharingCornerCases) {
    StringRefAllocator shared(&heap);
    String a("abc", &shared);
    String empty(&shared);
    // The empty string has no block to share, so a moves to the static buffer and its old block,
    // which had no other holder, is freed.
    a = empty;
    EXPECT_EQ(a.c_str(), qv::core::SharedEmptyBuffer<char>());
    EXPECT_EQ(heap.Live(), 0) << "assigning the empty string frees the old block";

    String ten("0123456789", &shared);
    EXPECT_EQ(ten.GetCapacity(), 10u);
    String other(&shared);
    other = ten;
    other = ten;  // already sharing: the count stays
    EXPECT_EQ(StringRefAllocator::GetReferenceCount(ten.c_str()), 2u);
    // The block is both shared and full, so this write has to detach and grow: capacity goes from
    // 10 to 20, and the old block stays with the other string at a count of 1.
    ten.PushBack('x');
    EXPECT_EQ(ten.GetCapacity(), 20u);
    EXPECT_EQ(Text(other), "0123456789");
    EXPECT_EQ(StringRefAllocator::GetReferenceCount(other.c_str()), 1u);

    // Different kinds copy.
    String owned("owned");
    // This string uses the default owning policy, whose blocks carry no reference count, so its
    // text is copied into a buffer of the destination's own kind.
    other = owned;
    EXPECT_NE(other.c_str(), owned.c_str());
    EXPECT_EQ(Text(other), "owned");
}

TEST_F(StringAllocatorTest, SharingNeedsTheSameResourceAllocator) {
    string_test::CountingResourceAllocator otherHeap;
    StringRefAllocator mine(&heap);
    StringRefAllocator sameHeap(&heap);
    StringRefAllocator foreign(&otherHeap);
    {
        String a("text", &mine);
        String b(&sameHeap);
        // Sharing depends on the resource allocator behind the policy, not on the policy object:
        // whichever holder is last can then return the block to where it came from.
        b = a;
        EXPECT_EQ(b.c_str(), a.c_str()) << "two policies over one resource allocator share";
        String c(&foreign);
        c = a;
        EXPECT_NE(c.c_str(), a.c_str()) << "a block is never freed to another resource allocator";
        EXPECT_EQ(Text(c), "text");
        // The count covers a and b only. The string over the other heap holds a copy, which is the
        // single allocation counted there after the scope ends.
        EXPECT_EQ(StringRefAllocator::GetReferenceCount(a.c_str()), 2u);
    }
    EXPECT_EQ(otherHeap.Live(), 0);
    EXPECT_EQ(otherHeap.allocations, 1);
}

TEST_F(StringAllocatorTest, FailedPrivateCopyLeavesBothHoldersAlone) {
    ZQ_NEEDS_ASSERTIONS();
    StringRefAllocator shared(&heap);
    String a("abc", &shared);
    String b(&shared);
    b = a;
    // The next request is the private copy that SetAt needs. When it is refused the write is
    // dropped, because writing into the shared block would change both strings.
    heap.failNext = true;
    b.SetAt(0, 'X');
    EXPECT_TRUE(checks.ReportedMessage("String buffer allocation failed"));
    EXPECT_EQ(Text(a), "abc");
    EXPECT_EQ(Text(b), "abc");
    EXPECT_EQ(a.c_str(), b.c_str());
}

TEST_F(StringAllocatorTest, ConstantKindsShowCallerText) {
    StringConstAllocator constant;
    const char* text = "caller text";
    // Adopting keeps the caller's pointer without copying, so the text must outlive the string.
    // Capacity equals the length of 11: there is no room to write more.
    String a(qv::core::AdoptTag{}, text, &constant);
    EXPECT_EQ(a.c_str(), text);
    EXPECT_EQ(a.GetLength(), 11u);
    EXPECT_EQ(a.GetCapacity(), 11u);
    String b(qv::core::AdoptTag{}, "other", &constant);
    b = a;
    EXPECT_STREQ(b.c_str(), "other") << "constant to constant leaves the destination";

    StringConstCopyAllocator copying;
    // This kind writes into the adopted memory when it is assigned to, so the destination has to
    // be a writable array with room for the new text. The source is only read and may be a
    // literal.
    char writable[] = "xyz";
    String c(qv::core::AdoptTag{}, writable, &copying);
    String d(qv::core::AdoptTag{}, "ab", &copying);
    c = d;
    EXPECT_STREQ(writable, "ab");
    EXPECT_EQ(c.GetLength(), 2u);

    // A constant text cannot grow: reported, unchanged.
    c.Append("more text");
    EXPECT_STREQ(writable, "ab");
    // The report is expected exactly where the debug checks are compiled in; the text must stay
    // unchanged in either build.
    EXPECT_EQ(checks.ReportedMessage("String buffer allocation failed"), zqtest::kDebugChecksCompiled);
    EXPECT_EQ(heap.allocations, 0);
}

// A caller's own policy keeps lengths its own way (here: beside one static
// buffer, no header); the string must ask it, not read in front of the text.
class SideTablePolicy final : public qv::core::StringAllocator {
  public:
    // The one buffer is always treated as private, so the pointer is left alone and success is
    // returned. The counter only shows that the string asks before it writes.
    bool Modify(char**) override {
        ++modifies;
        return true;
    }
    // The count includes the terminator, so up to 32 is granted and 33 gives null. The same buffer
    // is handed out each time, so one policy object can serve only one string.
    char* Allocate(uint32_t n) override { return n <= sizeof(buffer) ? buffer : nullptr; }
    void Free(char*) override {}
    int32_t GetKind() const override { return 7; }
    void Assign(String&, char**, const String&, const char*) override {}
    void SetLength(char*, uint32_t n) override { length = n; }
    // Any other pointer, such as the shared empty buffer, has length 0. Returning the stored
    // length for it would give an empty string the length of the last text.
    uint32_t GetLength(const char* s) const override { return s == buffer ? length : 0; }
    uint32_t GetCapacity(const char* s) const override { return s == buffer ? sizeof(buffer) - 1 : 0; }

    char buffer[32] = {};
    uint32_t length = 0;
    int modifies = 0;
};

// The edits run "abc", "abcde", "aXbcde", and the length of 6 must arrive in the policy's own
// field. Capacity reads 31, the buffer less its terminator, because it too comes from the policy
// and not from the growth rule.
TEST_F(StringAllocatorTest, ACallersPolicyIsAskedForLengthsAndPrivateBuffers) {
    SideTablePolicy policy;
    String s(&policy);
    s.Append("abc");
    s.Append("de");
    s.Insert(1, "X");
    EXPECT_STREQ(s.c_str(), "aXbcde");
    EXPECT_EQ(policy.length, 6u);
    EXPECT_EQ(s.GetLength(), 6u);
    EXPECT_EQ(s.GetCapacity(), 31u);
    // Three writes need at least three calls; how often one write may ask is left open.
    EXPECT_GE(policy.modifies, 3);
}

}  // namespace
