// Free lists: blocks open on demand and close when their last entry goes,
// bitmaps track use, fills mark fresh and freed entries, misuse is reported
// without corrupting the list.
#include "engine/core/memory/free_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <vector>

#include "tests/support/counting_hooks.h"
#include "tests/support/dispatch_capture.h"
#include "tests/support/needs_assertions.h"

namespace {

// Opens the module around every test and closes it afterwards. Closing releases the lists that are
// still open, so most tests can drop theirs, and the live count of zero then proves that no block
// or record was left behind.
class FreeListTest : public ::testing::Test {
  protected:
    void SetUp() override { qv::FreeListModuleOpen(); }
    void TearDown() override {
        qv::FreeListModuleClose();
        EXPECT_EQ(zqtest::CountingHooks::Live(), 0) << "every block and record is returned";
    }

    // Passing a null record makes the list allocate its own. The result is null when the arguments
    // are refused or memory runs out.
    qv::FreeList* Make(uint32_t entrySize, uint32_t perBlock, uint32_t alignment = 8, uint32_t prealloc = 0) {
        return qv::FreeListInitialize(nullptr, entrySize, perBlock, alignment, prealloc, 0);
    }

    // As members, the hooks and the capture exist before SetUp and last beyond TearDown, so
    // opening and closing the module are both counted.
    zqtest::CountingHooks hooks;
    zqtest::DispatchCapture capture;
};

bool Filled(const void* p, size_t n, uint8_t value) {
    const auto* bytes = static_cast<const uint8_t*>(p);
    for (size_t i = 0; i < n; ++i)
        if (bytes[i] != value) return false;
    return true;
}

// An entry of 12 bytes with alignment 8 takes 16, so ten entries fill 160 bytes at offsets 0, 16
// and so on up to 144. Creating the list opens no block; the first allocation does, and the
// eleventh needs another.
TEST_F(FreeListTest, TheEleventhEntryOfTenPerBlockOpensASecondBlock) {
    qv::FreeList* list = Make(12, 10);
    ASSERT_NE(list, nullptr);
    const int afterRecord = zqtest::CountingHooks::allocs;
    std::vector<uint8_t*> entries;
    for (int i = 0; i < 10; ++i) entries.push_back(static_cast<uint8_t*>(qv::FreeListAlloc(list)));
    EXPECT_EQ(zqtest::CountingHooks::allocs, afterRecord + 1);
    for (int i = 1; i < 10; ++i) EXPECT_EQ(entries[i], entries[0] + i * 16) << "aligned entry size 16, in order";
    // The fill covers the whole 16 bytes, including the padding added to the requested 12.
    for (uint8_t* e : entries) EXPECT_TRUE(Filled(e, 16, 0xAA));

    uint8_t* eleventh = static_cast<uint8_t*>(qv::FreeListAlloc(list));
    ASSERT_NE(eleventh, nullptr);
    EXPECT_EQ(zqtest::CountingHooks::allocs, afterRecord + 2);
    EXPECT_TRUE(eleventh < entries[0] || eleventh >= entries[9] + 16);
    EXPECT_TRUE(capture.asserts.empty());
}

// A freed entry is handed out before the untouched ones behind it. The entries a and the unnamed
// third stay in use, which keeps the block open, so b can still be read after it was freed.
TEST_F(FreeListTest, AFreedEntryIsReusedFirstAndFilled) {
    qv::FreeList* list = Make(8, 16);
    void* a = qv::FreeListAlloc(list);
    void* b = qv::FreeListAlloc(list);
    qv::FreeListAlloc(list);
    EXPECT_EQ(qv::FreeListFree(list, b), list);
    EXPECT_TRUE(Filled(b, 8, 0xCD));
    EXPECT_EQ(qv::FreeListAlloc(list), b);
    EXPECT_NE(a, b);
}

// There is no spare block kept for later: when the last used entry goes, its block is returned
// within the same call. That leaves the purge nothing to do.
TEST_F(FreeListTest, FreeingTheOnlyUsedEntryFreesItsBlockAtOnce) {
    qv::FreeList* list = Make(24, 4);
    const int beforeBlock = zqtest::CountingHooks::Live();
    void* entry = qv::FreeListAlloc(list);
    EXPECT_EQ(zqtest::CountingHooks::Live(), beforeBlock + 1);
    qv::FreeListFree(list, entry);
    EXPECT_EQ(zqtest::CountingHooks::Live(), beforeBlock);
    EXPECT_EQ(qv::FreeListPurge(list), 0u);
}

// Preallocated blocks stay although they are empty, because a block closes by itself only when a
// used entry leaves it. Purging is what gives them back.
TEST_F(FreeListTest, PurgeFreesOnlyEmptyBlocks) {
    qv::FreeList* list = Make(16, 8, 16, 3);
    ASSERT_NE(list, nullptr);
    const int live = zqtest::CountingHooks::Live();
    void* kept = qv::FreeListAlloc(list);  // lands in the first preallocated block
    // Of three blocks one is in use, so two go. Their entries alone are 2 * 8 * 16 = 256 bytes,
    // and any extra memory per block may raise the returned size above that.
    const size_t freed = qv::FreeListPurge(list);
    EXPECT_EQ(zqtest::CountingHooks::Live(), live - 2);
    EXPECT_GE(freed, 2u * 8 * 16) << "at least the entries of two blocks";
    EXPECT_EQ(qv::FreeListPurgeAll(), 0u);
    EXPECT_TRUE(Filled(kept, 16, 0xAA)) << "the used block survived";
}

// The cases reach up to alignment 128, beyond what a usual allocation guarantees, so the list has
// to align the start of its entries by itself.
TEST_F(FreeListTest, EntriesHonourTheAlignment) {
    struct Case {
        uint32_t entrySize, alignment, perBlock;
    };
    const Case cases[] = {{1, 1, 9}, {3, 4, 17}, {8, 8, 8}, {20, 32, 5}, {64, 64, 3}, {5, 128, 2}};
    for (const Case& c : cases) {
        qv::FreeList* list = Make(c.entrySize, c.perBlock, c.alignment);
        ASSERT_NE(list, nullptr);
        std::set<uintptr_t> seen;
        // Twice the entries of a block plus one forces a third block, so the start of a block is
        // checked as well as the steps inside it.
        for (uint32_t i = 0; i < c.perBlock * 2 + 1; ++i) {
            auto address = reinterpret_cast<uintptr_t>(qv::FreeListAlloc(list));
            EXPECT_EQ(address % c.alignment, 0u) << c.entrySize << "/" << c.alignment;
            // Inserting fails when the address was seen before, which would mean one entry was
            // handed out twice.
            EXPECT_TRUE(seen.insert(address).second);
        }
        qv::FreeListRelease(list);
    }
    EXPECT_TRUE(capture.asserts.empty());
}

// Alignment 0 is not refused like the other bad values: the list is created with the default and a
// message says so.
TEST_F(FreeListTest, ZeroAlignmentDefaultsToEightWithANotice) {
    qv::FreeList* list = Make(3, 4, 0);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(qv::FreeListAlloc(list)) % qv::FreeListGetDefaultAlignment(), 0u);
    bool noticed = false;
    for (const std::string& m : capture.messages) noticed |= m.find("defaulting to 8") != std::string::npos;
    EXPECT_TRUE(noticed);
}

// Five bad calls give exactly five asserts, so each is refused by one check. An alignment of 12
// fails because it is not a power of two, and 0xFFFFFFFF rounded up to 16 would wrap to 0.
TEST_F(FreeListTest, InvalidCreationArgumentsAreReportedAndRefused) {
    ZQ_NEEDS_ASSERTIONS();
    EXPECT_EQ(Make(0, 4), nullptr);
    EXPECT_EQ(Make(4, 0), nullptr);
    EXPECT_EQ(Make(4, 4, 12), nullptr);
    EXPECT_EQ(Make(0xFFFFFFFFu, 4, 16), nullptr) << "the aligned size would wrap to 0";
    alignas(8) static uint8_t record[512];
    EXPECT_EQ(qv::FreeListInitialize(record + 1, 8, 8, 8, 0, 0), nullptr) << "misaligned record";
    EXPECT_EQ(capture.asserts.size(), 5u);
}

// The entry b keeps the block open, so the second free of a still meets a live block and is caught
// by its use bit.
TEST_F(FreeListTest, DoubleFreeIsReportedAndLeavesTheListUsable) {
    ZQ_NEEDS_ASSERTIONS();
    qv::FreeList* list = Make(8, 8);
    void* a = qv::FreeListAlloc(list);
    void* b = qv::FreeListAlloc(list);
    qv::FreeListFree(list, a);
    capture.Clear();
    // A double free still returns the list, unlike a pointer that belongs to no entry, which
    // returns null.
    EXPECT_EQ(qv::FreeListFree(list, a), list);
    ASSERT_EQ(capture.asserts.size(), 1u);
    EXPECT_EQ(capture.asserts[0].expression, "heap[heapElement] & mask");
    EXPECT_TRUE(Filled(a, 8, 0xCD));
    // The list is unchanged: a is handed out once more, b is still in use.
    EXPECT_EQ(qv::FreeListAlloc(list), a);
    EXPECT_NE(qv::FreeListAlloc(list), b);
}

// Being inside a block is not enough: entry + 4 is refused because entries start at multiples of
// 16 from the first. Neither attempt touches the real entry, which keeps its fill and can still be
// freed.
TEST_F(FreeListTest, ForeignPointersAreReportedAndRefused) {
    ZQ_NEEDS_ASSERTIONS();
    qv::FreeList* list = Make(16, 4);
    auto* entry = static_cast<uint8_t*>(qv::FreeListAlloc(list));
    int outside = 0;
    EXPECT_EQ(qv::FreeListFree(list, &outside), nullptr);
    EXPECT_EQ(qv::FreeListFree(list, entry + 4), nullptr) << "inside an entry, not at its start";
    EXPECT_EQ(capture.asserts.size(), 2u);
    EXPECT_TRUE(Filled(entry, 16, 0xAA));
    EXPECT_EQ(qv::FreeListFree(list, entry), list);
}

// Seven entries at three per block give blocks of entries 0 to 2, 3 to 5, and 6 alone. After
// freeing 1 and 5 the walk must still visit the rest in block order.
TEST_F(FreeListTest, ForAllUsedVisitsUsedEntriesAndMayFreeThem) {
    qv::FreeList* list = Make(8, 3);
    std::vector<void*> entries;
    for (int i = 0; i < 7; ++i) entries.push_back(qv::FreeListAlloc(list));
    qv::FreeListFree(list, entries[1]);
    qv::FreeListFree(list, entries[5]);

    struct Visit {
        qv::FreeList* list;
        std::vector<void*> seen;
    } visit{list, {}};
    // Freeing the last used entry closes the block during the walk, so the walk may not go back to
    // a block after the callback for that entry. The lambda captures nothing, as it is passed as a
    // function pointer, and gets its state through user.
    auto freeEach = [](void* entry, void* user) {
        auto* v = static_cast<Visit*>(user);
        v->seen.push_back(entry);
        qv::FreeListFree(v->list, entry);
    };
    const int live = zqtest::CountingHooks::Live();
    EXPECT_EQ(qv::FreeListForAllUsed(list, freeEach, &visit), list);
    EXPECT_EQ(visit.seen, (std::vector<void*>{entries[0], entries[2], entries[3], entries[4], entries[6]}));
    EXPECT_EQ(zqtest::CountingHooks::Live(), live - 3) << "all three blocks emptied and freed";
    EXPECT_TRUE(capture.asserts.empty());
}

// What the list must hand out, kept the slow way: blocks in the order they
// opened, each entry's use; an allocation takes the first block with a free
// entry and its lowest free entry, a block goes when its last entry does.
struct ModelList {
    // The address of the first entry identifies a block, and used has one flag for each entry.
    struct Block {
        uint8_t* first;
        std::vector<bool> used;
    };
    std::vector<Block> blocks;
    uint32_t stride;
    uint32_t perBlock;

    // Searches blocks in opening order and entries from low to high. Null means all are full, and
    // then the address cannot be foretold because it depends on the new block.
    uint8_t* Expected() const {
        for (const Block& b : blocks)
            for (uint32_t i = 0; i < perBlock; ++i)
                if (!b.used[i]) return b.first + i * stride;
        return nullptr;  // a new block
    }
    // An entry that lies in no known block must come from one just opened, so its address is taken
    // as that block's first entry and slot 0 is marked.
    void Allocated(uint8_t* entry) {
        for (Block& b : blocks)
            if (entry >= b.first && entry < b.first + perBlock * stride) {
                b.used[(entry - b.first) / stride] = true;
                return;
            }
        blocks.push_back({entry, std::vector<bool>(perBlock)});
        blocks.back().used[0] = true;
    }
    // Clears the use flag and drops the block when no flag is left, just as the list does.
    void Freed(uint8_t* entry) {
        for (size_t k = 0; k < blocks.size(); ++k) {
            Block& b = blocks[k];
            if (entry < b.first || entry >= b.first + perBlock * stride) continue;
            b.used[(entry - b.first) / stride] = false;
            if (std::none_of(b.used.begin(), b.used.end(), [](bool u) { return u; }))
                blocks.erase(blocks.begin() + static_cast<std::ptrdiff_t>(k));
            // The search ends here because erasing has shifted the blocks and left b invalid.
            return;
        }
    }
};

// Long lists (the block index) and short ones (the walk), also with the index
// refused for want of memory: every allocation is the entry the model names.
TEST_F(FreeListTest, ManyBlocksHandOutTheFirstFreeEntryInBlockOrder) {
    // The second pass repeats the same steps with a memory request refused, and the order of
    // entries must not change.
    for (const bool refuseIndex : {false, true}) {
        qv::FreeList* list = Make(24, 6);
        ModelList model{{}, 24, 6};
        // A fixed seed repeats the same steps in every run, so a failing step number can be
        // reproduced.
        std::mt19937 random(7);
        std::vector<uint8_t*> live;
        size_t mostBlocks = 0;
        for (int step = 0; step < 6000; ++step) {
            // Set once the list exists, so its record is not counted: the sixth request from here
            // is the one that fails.
            if (refuseIndex && step == 0) zqtest::CountingHooks::failAt = zqtest::CountingHooks::requests + 6;
            // Phases that mostly grow and phases that mostly shrink.
            const bool growing = (step / 1000) % 2 == 0;
            // A growing phase allocates in about three of four steps and a shrinking one frees in
            // about three of four, so 1000 steps move the count by roughly 500. With no live entry
            // the only choice is to allocate.
            const bool allocate = live.empty() || (growing ? random() % 4 != 0 : random() % 4 == 0);
            if (allocate) {
                uint8_t* expected = model.Expected();
                auto* entry = static_cast<uint8_t*>(qv::FreeListAlloc(list));
                ASSERT_NE(entry, nullptr);
                if (expected != nullptr) {
                    ASSERT_EQ(entry, expected) << "step " << step;
                }
                model.Allocated(entry);
                live.push_back(entry);
                mostBlocks = std::max(mostBlocks, model.blocks.size());
            } else {
                const size_t k = random() % live.size();
                ASSERT_EQ(qv::FreeListFree(list, live[k]), list);
                model.Freed(live[k]);
                // The last pointer fills the gap, which avoids shifting the vector; the order of
                // live entries does not matter here.
                live[k] = live.back();
                live.pop_back();
            }
        }
        // Guards the test itself: with fewer blocks the long-list search might not have been
        // reached.
        EXPECT_GT(mostBlocks, 50u);
        const int before = static_cast<int>(capture.asserts.size());
        uint8_t inside[64];
        EXPECT_EQ(qv::FreeListFree(list, inside + 8), nullptr) << "a foreign pointer";
        EXPECT_EQ(qv::FreeListFree(list, live[0] + 8), nullptr) << "the middle of an entry";
        EXPECT_EQ(static_cast<int>(capture.asserts.size()), zqtest::WhereChecked(before + 2));
        // Emptying the list entry by entry closes every block on the way, so the purge that
        // follows finds none.
        for (uint8_t* e : live) ASSERT_EQ(qv::FreeListFree(list, e), list);
        EXPECT_EQ(qv::FreeListPurge(list), 0u) << "empty blocks were freed at once";
        qv::FreeListRelease(list);
    }
}

// The caller owns the record: the list is built in place, so its address is that of the record,
// and release returns the block but leaves the record alone. The storage must be large enough and
// suitably aligned.
TEST_F(FreeListTest, CallerSuppliedRecordIsNotFreed) {
    alignas(alignof(std::max_align_t)) static uint8_t record[256];
    ASSERT_LE(qv::FreeListGetRecordSize(), sizeof record);
    const int live = zqtest::CountingHooks::Live();
    qv::FreeList* list = qv::FreeListInitialize(record, 8, 8, 8, 1, 0);
    EXPECT_EQ(static_cast<void*>(list), static_cast<void*>(record));
    EXPECT_EQ(zqtest::CountingHooks::Live(), live + 1) << "only the preallocated block";
    EXPECT_EQ(qv::FreeListRelease(list), 1);
    EXPECT_EQ(zqtest::CountingHooks::Live(), live);
}

// A list that cannot get all its preallocated blocks is not handed out half ready; the block and
// the record already taken are given back.
TEST_F(FreeListTest, FailedPreallocationLeavesNothingAllocated) {
    zqtest::CountingHooks::failAt = zqtest::CountingHooks::requests + 3;  // record, block, then failure
    EXPECT_EQ(Make(8, 8, 8, 4), nullptr);
    EXPECT_EQ(zqtest::CountingHooks::Live(), 0);
}

// Both entries of the only block are in use, so the third allocation needs a new block and meets
// the refused request. The list stays usable: freeing a makes it available again without another
// request.
TEST_F(FreeListTest, FailedBlockAllocationGivesNullAndChangesNothing) {
    qv::FreeList* list = Make(8, 2);
    void* a = qv::FreeListAlloc(list);
    qv::FreeListAlloc(list);
    zqtest::CountingHooks::failAt = zqtest::CountingHooks::requests + 1;
    EXPECT_EQ(qv::FreeListAlloc(list), nullptr);
    qv::FreeListFree(list, a);
    EXPECT_EQ(qv::FreeListAlloc(list), a);
}

// Each list has a used entry when the module closes, so closing does not wait for entries to be
// freed, and pointers to them are dead afterwards. While closed, the module refuses new lists with
// a message.
TEST_F(FreeListTest, ClosingTheModuleReleasesEveryList) {
    for (int i = 0; i < 3; ++i) qv::FreeListAlloc(Make(32, 4, 8, 1));
    qv::FreeListModuleClose();
    EXPECT_EQ(zqtest::CountingHooks::Live(), 0);
    EXPECT_EQ(Make(8, 8), nullptr) << "closed module";
    bool noticed = false;
    for (const std::string& m : capture.messages) noticed |= m == "Free List core module not opened";
    EXPECT_TRUE(noticed);
    // Reopened because TearDown closes the module once more.
    qv::FreeListModuleOpen();
}

}  // namespace
