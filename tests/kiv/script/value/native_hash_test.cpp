// Member tables: sizes, case-insensitive names, the fixed __proto__ and
// prototype slots, growth, tombstones, event-handler bits and traversal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/kiv/script/value/value_fixture.h"
#include "tests/support/needs_assertions.h"

namespace {

// `count` six-letter names with the given 16-bit folded hash.
std::vector<std::string> NamesWithHash(uint16_t hash, size_t count) {
    std::vector<std::string> names;
    // Six letters and the terminator.
    char name[7] = "aaaaaa";
    while (names.size() < count) {
        if (VyStringC::HashText(name) == hash) names.emplace_back(name);
        // Counts like an odometer: the last letter goes up, and one that passes 'z' returns to 'a'
        // and carries to the left, so "aaaaaz" is followed by "aaaaba". After "zzzzzz" it would
        // start over and repeat names, so `count` must stay small.
        for (int at = 5; at >= 0 && ++name[at] > 'z'; --at) name[at] = 'a';
    }
    return names;
}

// A nine-letter name with the given hash.
std::string NineLettersWithHash(uint16_t hash) {
    for (uint32_t i = 0;; ++i) {
        std::string name(9, 'a');
        // Writes i in base 26 from the right, with 'a' as zero: 27 gives "aaaaaaabb". A 32-bit
        // number needs at most seven such digits, so `at` stays within the nine letters.
        for (uint32_t n = i, at = 8; n != 0; n /= 26, --at) name[at] = static_cast<char>('a' + n % 26);
        if (VyStringC::HashText(name.c_str()) == hash) return name;
    }
}

// A name whose home slot in a table of `size` slots is `home`.
std::string NameAtHome(int32_t size, int32_t home, const char* stem) {
    for (uint32_t i = 0;; ++i) {
        const std::string name = stem + std::to_string(i);
        // The mask picks the low bits of the hash, which works only for a power of two. With 64
        // slots the mask is 63, and a hash of 0x1FF lands in slot 63.
        if ((VyStringC::HashText(name.c_str()) & (size - 1)) == static_cast<uint32_t>(home)) return name;
    }
}

std::string Flip(std::string text) {
    // Only small ASCII letters change, by the fixed distance of 32 to the capitals. Capitals and
    // digits stay, so "full3" becomes "FULL3".
    for (char& c : text) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
    return text;
}

// Both overloads add to one list, so `seen` shows the order of the visits across them. The
// references are neither read nor changed.
class Recorder : public KivReferenceVisitor {
  public:
    void Visit(KivValue** reference, const VyStringC& name) override { seen.push_back(name.c_str()); }
    void Visit(KivValue** reference, const char* name) override { seen.push_back(name); }
    std::vector<std::string> seen;
};

using NativeHashTest = ValueTest;

TEST_F(NativeHashTest, SizesRoundUpToPowersOfTwo) {
    const struct {
        int32_t requested;
        // No table is smaller than 2 slots, even for a request of 0, and an exact power of two
        // such as 8 is not doubled.
        int32_t size;
    } cases[] = {{0, 2}, {1, 2}, {2, 2}, {5, 8}, {8, 8}, {9, 16}, {17, 32}};
    for (const auto& c : cases) {
        KivNativeHash hash(c.requested);
        EXPECT_EQ(hash.GetTotalSize(), c.size) << c.requested;
        EXPECT_TRUE(hash.IsEmpty());
    }
}

TEST_F(NativeHashTest, TinyTablesHoldManyNamesWithoutWindowReports) {
    for (int32_t requested : {0, 1}) {
        KivNativeHash hash(requested);
        std::vector<std::string> names;
        for (int i = 0; i < 5; ++i) names.push_back("m" + std::to_string(i));
        // Undefined is a real value with an address, so a stored member reads as non-null and null
        // means the name is absent.
        for (const std::string& n : names) hash.Set(VyStringC(n.c_str()), KivValueStatics::Undefined());
        for (const std::string& n : names) EXPECT_NE(hash.Lookup(VyStringC(n.c_str())), nullptr) << n;
        hash.Clear();
    }
}

TEST_F(NativeHashTest, NamesCompareWithoutCaseAndKeepTheFirstText) {
    KivNativeHash hash(8);
    KivInteger* one = KivInteger::Create(1);
    KivInteger* two = KivInteger::Create(2);
    hash.Set(VyStringC("onEnterFrame"), one);
    EXPECT_EQ(hash.Lookup(VyStringC("ONENTERFRAME")), one);
    // The second store replaces the value only; the key text remains as first written, which the
    // traversal shows below.
    hash.Set(VyStringC("onenterframe"), two);
    EXPECT_EQ(hash.Lookup(VyStringC("onEnterFrame")), two);
    EXPECT_STREQ(hash.GetFirst()->mKey.c_str(), "onEnterFrame");
    EXPECT_EQ(hash.GetNext(hash.GetFirst()), nullptr);
    // The table held the sole reference. The integer can still be read at a count of zero because
    // its destruction is deferred.
    EXPECT_EQ(one->getRefCount(), 0);
    EXPECT_EQ(two->getRefCount(), 1);
    hash.Clear();
    EXPECT_TRUE(hash.IsEmpty());
}

TEST_F(NativeHashTest, FixedSlotsNeverEnterTheTable) {
    KivNativeHash hash(8);
    KivObject* proto = Hold(KivExtObject::CreateNewKivObject());
    hash.Set(VyStringC("__proto__"), proto);
    hash.Set(VyStringC("prototype"), proto);
    EXPECT_TRUE(hash.IsEmpty());
    EXPECT_EQ(hash.Get__Proto__(), proto);
    EXPECT_EQ(hash.Lookup(VyStringC("prototype")), proto);
    // Three references: one from Hold and one from each fixed slot.
    EXPECT_EQ(proto->getRefCount(), 3);
    hash.Remove(VyStringC("__proto__"));
    EXPECT_EQ(hash.Get__Proto__(), nullptr);
    hash.Clear();
    // Clear also empties the prototype slot, which leaves only the reference from Hold.
    EXPECT_EQ(proto->getRefCount(), 1);
    DropHeld();
}

TEST_F(NativeHashTest, ANameThatOnlySharesTheProtoHashIsAnOrdinaryMember) {
    // "__proto__" has nine characters as well, so hash and length both agree and only comparing
    // the text tells the two names apart.
    const std::string nine = NineLettersWithHash(KivNativeHash::HASH_VALUE_PROTO);
    KivNativeHash hash(8);
    KivInteger* value = KivInteger::Create(7);
    hash.Set(VyStringC(nine.c_str()), value);
    EXPECT_EQ(hash.Get__Proto__(), nullptr) << nine;
    EXPECT_FALSE(hash.IsEmpty());
    EXPECT_EQ(hash.Lookup(VyStringC(nine.c_str())), value);
    EXPECT_EQ(hash.Lookup(VyStringC("__proto__")), nullptr);
    hash.Clear();
}

TEST_F(NativeHashTest, NinthNameGrowsAnEightSlotTableInSlotOrder) {
    KivNativeHash hash(8);
    std::vector<std::string> names;
    for (int i = 0; i < 9; ++i) names.push_back("member" + std::to_string(i));
    for (const std::string& n : names) hash.Set(VyStringC(n.c_str()), KivValueStatics::Undefined());
    // The ninth name finds no free slot among eight, so the table doubles and the earlier names
    // are placed again.
    EXPECT_EQ(hash.GetTotalSize(), 16);
    int found = 0;
    // Counting by traversal shows that no name was lost or doubled by the growth, which lookups
    // alone would not show.
    for (KivHashItem* item = hash.GetFirst(); item != nullptr; item = hash.GetNext(item)) ++found;
    EXPECT_EQ(found, 9);
    for (const std::string& n : names) EXPECT_NE(hash.Lookup(VyStringC(n.c_str())), nullptr) << n;
    hash.Clear();
}

TEST_F(NativeHashTest, RemovedSlotIsReusedWhenTheWindowIsFull) {
    KivNativeHash hash(8);
    std::vector<std::string> names;
    for (int i = 0; i < 8; ++i) names.push_back("full" + std::to_string(i));
    for (const std::string& n : names) hash.Set(VyStringC(n.c_str()), KivValueStatics::Undefined());
    ASSERT_EQ(hash.GetTotalSize(), 8);
    hash.Remove(VyStringC(names[3].c_str()));
    EXPECT_EQ(hash.Lookup(VyStringC(names[3].c_str())), nullptr);
    // Removing a member leaves its slot marked and the storage in place, so the table does not
    // count as empty.
    EXPECT_FALSE(hash.IsEmpty());
    hash.Remove(VyStringC("absent"));  // nothing happens
    hash.Set(VyStringC("NewComer"), KivValueStatics::Undefined());
    EXPECT_EQ(hash.GetTotalSize(), 8);  // took the tombstone, no growth
    EXPECT_NE(hash.Lookup(VyStringC("newcomer")), nullptr);
    // The removed name in another case finds nothing, and storing it again
    // needs a slot the table no longer has: it grows.
    EXPECT_EQ(hash.Lookup(VyStringC(Flip(names[3]).c_str())), nullptr);
    hash.Set(VyStringC(Flip(names[3]).c_str()), KivValueStatics::Undefined());
    EXPECT_EQ(hash.GetTotalSize(), 16);
    EXPECT_NE(hash.Lookup(VyStringC(names[3].c_str())), nullptr);
    // The growth has to carry over the seven names that were never removed.
    for (int i = 0; i < 8; ++i) {
        if (i != 3) {
            EXPECT_NE(hash.Lookup(VyStringC(names[i].c_str())), nullptr) << names[i];
        }
    }
    // A null value removes.
    hash.Set(VyStringC("newcomer"), nullptr);
    EXPECT_EQ(hash.Lookup(VyStringC("newcomer")), nullptr);
    hash.Clear();
}

TEST_F(NativeHashTest, WindowsAtTheEndOfALargeTableStayInside) {
    KivNativeHash hash(64);
    std::vector<std::string> names;
    // Twelve names want the last slot, 63, and twelve more want slot 2. The search for a free slot
    // must stay within the array at both ends, and 24 names in 64 slots must not force it to grow.
    for (int i = 0; i < 12; ++i) names.push_back(NameAtHome(64, 63, ("end" + std::to_string(i) + "_").c_str()));
    for (int i = 0; i < 12; ++i) names.push_back(NameAtHome(64, 2, ("low" + std::to_string(i) + "_").c_str()));
    for (const std::string& n : names) hash.Set(VyStringC(n.c_str()), KivValueStatics::Undefined());
    EXPECT_EQ(hash.GetTotalSize(), 64);
    for (const std::string& n : names) EXPECT_NE(hash.Lookup(VyStringC(n.c_str())), nullptr) << n;
    hash.Clear();
}

TEST_F(NativeHashTest, NamesThatShareOneHashAreRefusedInsteadOfGrowingForever) {
    ZQ_NEEDS_ASSERTIONS();
    expectNoReports = false;
    KivNativeHash hash(8);
    // Names with the same hash share a home slot in a table of any size, for instance slot 4 with
    // 8 or 16 slots and slot 52 with 64. Growing cannot separate them, so the 18th name, one more
    // than a window holds, has to be refused.
    const std::vector<std::string> names = NamesWithHash(0x1234, 18);
    for (const std::string& n : names) hash.Set(VyStringC(n.c_str()), KivValueStatics::Undefined());
    EXPECT_TRUE(zqtest::KivHost::Reported("member table cannot grow"));
    int stored = 0;
    for (const std::string& n : names) stored += hash.Lookup(VyStringC(n.c_str())) != nullptr;
    EXPECT_EQ(stored, 17);  // one window's worth
    hash.Clear();
}

TEST_F(NativeHashTest, EventHandlerBitsFollowMemberNames) {
    KivNativeHash hash(8);
    KivObject* owner = Hold(KivExtObject::CreateNewKivObject());
    hash.UpdateEventHandlerFlag(owner, VyStringC("onEnterFrame"), false);
    hash.UpdateEventHandlerFlag(owner, VyStringC("onmousewheel"), false);
    hash.UpdateEventHandlerFlag(owner, VyStringC("onSetFocus"), false);
    // Each known handler name sets one bit, here 0x2 for onEnterFrame and 0x80000 for
    // onmousewheel. onSetFocus adds none.
    EXPECT_EQ(hash.HasEventHandler(0xFFFFFFFF), 0x2u | 0x80000u);
    // With true as the last argument the bit is cleared, and the bits of other handlers stay.
    hash.UpdateEventHandlerFlag(owner, VyStringC("onEnterFrame"), true);
    EXPECT_EQ(hash.HasEventHandler(0xFFFFFFFF), 0x80000u);
    FakeClip* clip = Hold(new FakeClip("clip"));
    hash.UpdateEventHandlerFlag(clip, VyStringC("onLoad"), false);  // handles keep their own
    EXPECT_EQ(hash.HasEventHandler(0x1), 0u);
    hash.Reset();
    EXPECT_EQ(hash.HasEventHandler(0xFFFFFFFF), 0u);
    DropHeld();
}

TEST_F(NativeHashTest, TraversalReportsFixedSlotsThenMembers) {
    KivNativeHash hash(8);
    KivObject* proto = Hold(KivExtObject::CreateNewKivObject());
    hash.Set__Proto__(proto);
    hash.Set(VyStringC("alpha"), KivValueStatics::Undefined());
    Recorder plain;
    hash.TraverseReferences(plain);
    // The prototype slot is empty and therefore not visited.
    EXPECT_EQ(plain.seen, (std::vector<std::string>{"__proto__", "alpha"}));
    Recorder prefixed;
    hash.TraverseReferencesPrefixed(prefixed, "Object.registerClass::");
    // The prefix goes only before names from the table; the fixed slot keeps its plain name.
    EXPECT_EQ(prefixed.seen, (std::vector<std::string>{"__proto__", "Object.registerClass::alpha"}));
    hash.Clear();
    DropHeld();
}

TEST_F(NativeHashTest, LookupOrSetKeepsAnExistingMember) {
    KivNativeHash hash(8);
    KivInteger* first = KivInteger::Create(1);
    KivInteger* second = KivInteger::Create(2);
    EXPECT_EQ(hash.LookupOrSet(VyStringC("k"), first), first);
    // "K" matches the stored "k", so the existing value is returned and the second one is not
    // stored.
    EXPECT_EQ(hash.LookupOrSet(VyStringC("K"), second), first);
    hash.ResetKeepStorage();
    // The slots are kept, so IsEmpty stays false although no member is left. GetFirst returning
    // null is what shows that.
    EXPECT_FALSE(hash.IsEmpty());
    EXPECT_EQ(hash.GetFirst(), nullptr);
    hash.Clear();
}

}  // namespace
