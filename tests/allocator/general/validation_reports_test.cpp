// Heap validation, address queries, snapshots, reports and chunk
// descriptions of the general allocator.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "tests/allocator/general/testable_allocator.h"

namespace Vy::Allocator::test {
namespace {

using GA = GeneralAllocator;

// A heap with a bit of everything: in-use and free chunks of several sizes,
// fast-bin chunks, a map region.
struct MixedHeap {
    TestableAllocator heap{nullptr, 1 << 20};
    std::vector<void*> live;
    void* mapped = nullptr;
    // Requests run from 16 to 16 + 39 * 37 = 1459 bytes. Freeing indexes 0, 3, ..., 39 gives back
    // 14 of the 40 blocks, so with the mapped one 27 stay live. Tests rely on live[1], the 53-byte
    // block, being in use.
    MixedHeap() {
        for (int i = 0; i < 40; ++i) live.push_back(heap.Malloc(size_t(16 + i * 37)));
        for (size_t i = 0; i < live.size(); i += 3) {
            heap.Free(live[i]);
            // The null marks the entry as freed; LiveSet skips it, so its result is exactly what
            // an allocated report should list.
            live[i] = nullptr;
        }
        mapped = heap.Malloc(kDefaultMMapThreshold, kAllocationFlagMMap);
        live.push_back(mapped);
    }
    std::set<const void*> LiveSet() const {
        std::set<const void*> s;
        for (void* p : live)
            if (p) s.insert(p);
        return s;
    }
};

TEST(GeneralAllocatorValidation, SoundHeapsPassEveryLevel) {
    TestableAllocator empty;
    for (int level = 0; level <= 3; ++level) {
        EXPECT_EQ(empty.CheckState(level), 0);
        EXPECT_TRUE(empty.ValidateHeap(level));
    }
    MixedHeap mixed;
    for (int level = 0; level <= 3; ++level) {
        SCOPED_TRACE(level);
        EXPECT_EQ(mixed.heap.CheckState(level), 0);
        // Clearing the cache moves parked chunks on to the bins, so level 0 is checked with and
        // without parked chunks. The heap is shared by all passes, so later levels start with the
        // cache already cleared.
        mixed.heap.ClearCache();
        EXPECT_EQ(mixed.heap.CheckState(level), 0);
    }
    EXPECT_TRUE(mixed.heap.errors.empty());
}

TEST(GeneralAllocatorValidation, CorruptionsAreFoundWithTheirErrorIds) {
    struct Case {
        const char* name;
        int level;
        // Together with level this pins where a check begins: no error up to blindUpTo, at least
        // one at level. A level between the two, such as 2 in the first row, is left open.
        int blindUpTo;  // the highest level that does not look there
        int32_t id;
        // Breaks the heap and returns the repair.
        std::function<std::function<void()>(MixedHeap&)> corrupt;
    };
    const Case cases[] = {
        {"successor's prior size", 3, 1, GA::kGAErrorCorruptedChunk,
         [](MixedHeap& m) -> std::function<void()> {
             Chunk* next = GetNextChunk(GetChunkPtrFromDataPtr(m.live[1]));
             const size_t saved = next->mnPriorSize;
             // The damaged field belongs to the chunk after live[1] and should equal the size of
             // live[1]'s chunk. Since live[1] stays in use, the mismatch is purely one of
             // bookkeeping.
             next->mnPriorSize += kMinAlignment;
             // The repair runs after this function has returned, so it captures the pointer and
             // the saved value by copy.
             return [=] { next->mnPriorSize = saved; };
         }},
        {"reuse-cache chunk without its marks", 2, 1, GA::kGAErrorCorruptedChunk,
         [](MixedHeap& m) -> std::function<void()> {
             void* p = m.heap.Malloc(20);
             m.heap.Free(p);
             EXPECT_EQ(m.heap.FindChunkInBins(GetChunkPtrFromDataPtr(p)), 1);
             Chunk* c = GetChunkPtrFromDataPtr(p);
             const size_t saved = c->mnSize;
             // The flags share the mnSize word with the size, so this clears one mark and leaves
             // the size as it was. The repair restores the whole word.
             c->mnSize &= ~kChunkFlagInternal;
             return [=] { c->mnSize = saved; };
         }},
        {"fast-bin chunk without its marks", 2, 1, GA::kGAErrorCorruptedChunk,
         [](MixedHeap& m) -> std::function<void()> {
             std::vector<void*> blocks;
             // The bound is inclusive, which gives one block more than a class can hold. Even if
             // the class starts out empty, the last Free finds it full.
             for (uint32_t i = 0; i <= kReuseClassDepth; ++i) blocks.push_back(m.heap.Malloc(20));
             for (void* p : blocks) m.heap.Free(p);  // the last one overflows into a fast bin
             EXPECT_TRUE(m.heap.FastChunksExist());
             Chunk* c = GetChunkPtrFromDataPtr(blocks.back());
             const size_t saved = c->mnSize;
             c->mnSize &= ~kChunkFlagInternal;
             return [=] { c->mnSize = saved; };
         }},
        {"reuse-cache chunk in the list of another size", 2, 1, GA::kGAErrorCorruptedHeap,
         [](MixedHeap& m) -> std::function<void()> {
             void* p = m.heap.Malloc(300);
             m.heap.Free(p);
             Chunk* c = GetChunkPtrFromDataPtr(p);
             const size_t saved = c->mnSize;
             c->mnSize += kMinAlignment;  // still within its core, but filed under the old size
             return [=] { c->mnSize = saved; };
         }},
        {"bin without its bitmap bit", 2, 1, GA::kGAErrorCorruptedHeap,
         [](MixedHeap& m) -> std::function<void()> {
             m.heap.ClearCache();
             void* p = m.heap.Malloc(1);  // sorts the unsorted bin into the size bins
             m.heap.Free(p);
             for (unsigned i = 2; i < kBinCount; ++i) {
                 if (m.heap.Bin(i)->mpNextChunk != m.heap.Bin(i)) {
                     // The bitmap word is kept by address and restored whole, so the repair
                     // depends on nothing else changing bits in it meanwhile; the loop below only
                     // runs checks between the two.
                     uint32_t* word = &m.heap.BinBitmap()[i / 32];
                     const uint32_t saved = *word;
                     *word &= ~(1u << (i % 32));
                     return [=] { *word = saved; };
                 }
             }
             // Reaching this point means the setup produced no binned chunk. An empty repair is
             // still returned, because the loop calls it unconditionally and calling an empty
             // std::function would throw.
             ADD_FAILURE() << "no binned chunk";
             return [] {};
         }},
        {"top pad out of range", 2, 1, GA::kGAErrorInternal,
         [](MixedHeap& m) -> std::function<void()> {
             // SetOption accepts the value; it is the heap check that reports it. The repair
             // captures m by reference, which holds because the loop runs it while m is still
             // alive.
             m.heap.SetOption(GA::kOptionTopPad, 1 << 20);
             return [&m] { m.heap.SetOption(GA::kOptionTopPad, kDefaultTopPad); };
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own heap, checked at level 3 before the damage, so an error found
        // later can only come from this case.
        MixedHeap m;
        EXPECT_EQ(m.heap.CheckState(3), 0);
        const std::function<void()> repair = c.corrupt(m);
        // The corrupting function may itself allocate and free. Clearing here ties the HasError
        // check below to the CheckState calls.
        m.heap.errors.clear();
        EXPECT_EQ(m.heap.CheckState(c.blindUpTo), 0) << "a lower level does not look there";
        EXPECT_GE(m.heap.CheckState(c.level), 1);
        EXPECT_TRUE(m.heap.HasError(c.id));
        EXPECT_FALSE(m.heap.ValidateHeap(c.level));
        // The repair comes before the last check and before m is destroyed, so the heap is whole
        // again when it is torn down.
        repair();
        m.heap.errors.clear();
        EXPECT_EQ(m.heap.CheckState(3), 0);
    }
}

TEST(GeneralAllocatorValidation, AutomaticValidationRunsEveryPeriodCalls) {
    MixedHeap m;
    Chunk* next = GetNextChunk(GetChunkPtrFromDataPtr(m.live[1]));
    const size_t saved = next->mnPriorSize;
    m.heap.SetAutoHeapValidation(3, 3);
    // The damage is done after validation is switched on, so the counted calls are Malloc, Realloc
    // and Free. The third completes the period and reports the error.
    next->mnPriorSize += kMinAlignment;
    void* a = m.heap.Malloc(10);
    void* b = m.heap.Realloc(a, 20);
    EXPECT_TRUE(m.heap.errors.empty()) << "two calls of a period of three";
    m.heap.Free(b);
    EXPECT_TRUE(m.heap.HasError(GA::kGAErrorCorruptedChunk));
    next->mnPriorSize = saved;
    // Switches the periodic validation off again, after the repair, so the rest of the test runs
    // without it.
    m.heap.SetAutoHeapValidation(0, 0);
}

TEST(GeneralAllocatorValidation, ValidationCalledFromAReportIsNotRunAgain) {
    MixedHeap m;
    Chunk* next = GetNextChunk(GetChunkPtrFromDataPtr(m.live[1]));
    const size_t saved = next->mnPriorSize;
    next->mnPriorSize += kMinAlignment;
    struct Nested {
        GA* heap;
        int reports = 0;
        bool allNestedPassed = true;
    } nested{&m.heap};
    // This replaces Record, so m.heap.errors no longer grows in this test; the reports are counted
    // in nested instead.
    m.heap.SetAssertionFailureFunction(
        [](const GA::AssertionFailureInfo*, void* context) {
            Nested* n = static_cast<Nested*>(context);
            ++n->reports;
            // The && stops further nested calls once one has failed. The flag starts out true, so
            // the first report does make a nested call.
            n->allNestedPassed = n->allNestedPassed && n->heap->ValidateHeap(3);
        },
        &nested);
    // The outer call sees the damage and returns false, while the nested ones return true on the
    // same damaged heap. True from inside a report therefore says nothing about the heap.
    EXPECT_FALSE(m.heap.ValidateHeap(3));
    EXPECT_GE(nested.reports, 1);
    EXPECT_TRUE(nested.allNestedPassed) << "a validation inside a validation returns true at once";
    // The heap keeps the address of nested, which is destroyed before m. The repair leaves no
    // damage to report once that address is stale.
    next->mnPriorSize = saved;
}

TEST(GeneralAllocatorAddresses, ValidateAddressFindsTheBlockThatHoldsAnAddress) {
    MixedHeap m;
    char* p = static_cast<char*>(m.live[1]);
    char* mapped = static_cast<char*>(m.mapped);
    // A freed block of this size is parked in the reuse cache, where it keeps its in-use marks.
    // The address query must still not count it as a block.
    char* freed = static_cast<char*>(m.heap.Malloc(300));
    m.heap.Free(freed);
    struct Case {
        const char* name;
        const void* address;
        int kind;
        const void* expected;
    };
    // The three kinds differ in what they return for p + 3: Contained gives the block's start p,
    // Exact gives null because p + 3 is not a start, and Any gives p + 3 back unchanged.
    const Case cases[] = {
        {"inside, contained", p + 3, GA::kAddressTypeContained, p},
        {"inside, exact", p + 3, GA::kAddressTypeExact, nullptr},
        {"start, exact", p, GA::kAddressTypeExact, p},
        {"start, any", p, GA::kAddressTypeAny, p},
        {"inside, any", p + 3, GA::kAddressTypeAny, p + 3},
        {"freed block", freed + 8, GA::kAddressTypeContained, nullptr},
        {"mapped, contained", mapped + 1000, GA::kAddressTypeContained, mapped},
        {"mapped, exact", mapped, GA::kAddressTypeExact, mapped},
        {"mapped, any", mapped + 1000, GA::kAddressTypeAny, mapped + 1000},
        {"outside the heap", &m, GA::kAddressTypeAny, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(m.heap.ValidateAddress(c.address, c.kind), c.expected);
    }
}

TEST(GeneralAllocatorAddresses, HighAddressesLieAboveTheHighFence) {
    TestableAllocator heap(nullptr, 1 << 20);
    void* low = heap.Malloc(100);
    EXPECT_FALSE(heap.IsAddressHigh(low)) << "high/low allocation is off";
    heap.SetOption(GA::kOptionEnableHighAllocation, 1);
    void* high = heap.Malloc(100, kAllocationFlagHigh);
    void* low2 = heap.Malloc(100);
    EXPECT_TRUE(heap.IsAddressHigh(high));
    EXPECT_FALSE(heap.IsAddressHigh(low2));
    // The allocator object lies outside its own core, so an address that does not belong to the
    // heap is not high, wherever it falls.
    EXPECT_FALSE(heap.IsAddressHigh(&heap));
}

TEST(GeneralAllocatorAddresses, FindChunkInBinsNamesTheListThatHoldsAChunk) {
    TestableAllocator heap(nullptr, 1 << 20);
    void* fast = heap.Malloc(20);
    void* big = heap.Malloc(2000);
    // This block stays in use between big and the top. Without it, freeing big could merge it into
    // the top, and it would not be found in a bin.
    void* used = heap.Malloc(2000);
    heap.Free(fast);
    heap.Free(big);
    // The results are 1 for a parked chunk, 2 for a bin, 3 for the top and 0 for a chunk that no
    // list holds.
    EXPECT_EQ(heap.FindChunkInBins(GetChunkPtrFromDataPtr(fast)), 1);
    EXPECT_EQ(heap.FindChunkInBins(GetChunkPtrFromDataPtr(big)), 2);
    EXPECT_EQ(heap.FindChunkInBins(heap.Top()), 3);
    EXPECT_EQ(heap.FindChunkInBins(GetChunkPtrFromDataPtr(used)), 0);
    EXPECT_TRUE(heap.errors.empty());
}

// Reads the snapshot until ReportNext returns null and so uses it up; another pass needs a
// ReportEnd first, as the caller's-storage test does. Being a set, the result hides repeats and
// folds blocks without a data pointer into one null.
std::set<const void*> DataOfReport(GA& heap, GA::Snapshot* snapshot, uint32_t flags) {
    std::set<const void*> seen;
    while (const GA::BlockInfo* info = heap.ReportNext(snapshot, flags)) seen.insert(info->mpData);
    return seen;
}

TEST(GeneralAllocatorReports, CopiedAndLiveReportsListTheSameBlocks) {
    MixedHeap m;
    // Parked chunks still carry in-use marks, so they are flushed first; the free report below
    // expects blocks for which GetChunkIsInUse is false.
    m.heap.ClearCache();
    const size_t inUse = m.heap.Walk().inUseChunks;
    for (const bool copy : {true, false}) {
        SCOPED_TRACE(copy ? "copy" : "live");
        GA::Snapshot* s = m.heap.ReportBegin(nullptr, GA::kReportFlagAllocated, copy, nullptr, 0);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(DataOfReport(m.heap, s, GA::kReportFlagAll), m.LiveSet());
        m.heap.ReportEnd(s);
        s = m.heap.ReportBegin(nullptr, GA::kReportFlagFree, copy, nullptr, 0);
        size_t freeBlocks = 0;
        while (const GA::BlockInfo* info = m.heap.ReportNext(s, GA::kReportFlagAll)) {
            ++freeBlocks;
            EXPECT_EQ(info->mBlockType, GA::kBlockTypeFree);
            EXPECT_FALSE(GetChunkIsInUse(info->mpChunk));
        }
        // 14 blocks were freed and 27 are live, so the bound is 27 / 3 = 9. It leaves room for
        // free neighbours that have merged.
        EXPECT_GE(freeBlocks, m.LiveSet().size() / 3);
        m.heap.ReportEnd(s);
    }
    m.heap.ClearCache();
    EXPECT_EQ(m.heap.Walk().inUseChunks, inUse) << "owned snapshots are given back";
    EXPECT_TRUE(m.heap.errors.empty());
}

TEST(GeneralAllocatorReports, BlockInfoDescribesChunksCoresAndMapRegions) {
    MixedHeap m;
    // Without the internal flag the snapshot's own chunk stays out of the list, so it cannot be
    // mistaken for one of the heap's blocks.
    GA::Snapshot* s = m.heap.TakeSnapshot(GA::kReportFlagAll & ~GA::kReportFlagInternal, true, nullptr, 0);
    ASSERT_NE(s, nullptr);
    size_t cores = 0, mappedSeen = 0;
    while (const GA::BlockInfo* info = m.heap.ReportNext(s, GA::kReportFlagAll)) {
        switch (info->mBlockType) {
            case GA::kBlockTypeCore:
                ++cores;
                // Taking the first core is enough because the heap has just one, which the count
                // after the loop confirms.
                EXPECT_EQ(info->mnBlockSize, m.heap.Cores()[0]->mnSize);
                EXPECT_EQ(info->mpData, nullptr);
                break;
            case GA::kBlockTypeAllocated:
                EXPECT_EQ(info->mpData, GetDataPtrFromChunkPtr(info->mpChunk));
                EXPECT_EQ(info->mnDataSize, m.heap.GetUsableSize(info->mpData));
                if (info->mbMemoryMapped) {
                    ++mappedSeen;
                    EXPECT_EQ(info->mpData, m.mapped);
                    // The mapped total can stand for this block's size only because the heap has a
                    // single map region. Such a block belongs to no core, and mpCore holds its own
                    // chunk instead.
                    EXPECT_EQ(info->mnBlockSize, m.heap.MMapTotal());
                    EXPECT_EQ(info->mpCore, static_cast<void*>(info->mpChunk));
                }
                break;
            case GA::kBlockTypeFree:
                // A free block's data size leaves out the whole Chunk struct, list links included,
                // whereas an allocated block's is its usable size.
                EXPECT_EQ(info->mnDataSize, GetChunkSize(info->mpChunk) - sizeof(Chunk));
                break;
            default:
                ADD_FAILURE() << "unexpected type " << int(info->mBlockType);
        }
    }
    EXPECT_EQ(cores, 1u);
    EXPECT_EQ(mappedSeen, 1u);
    m.heap.FreeSnapshot(s);
}

TEST(GeneralAllocatorReports, SmallStorageIsRefusedAndTheSnapshotHidesItself) {
    MixedHeap m;
    const size_t inUse = m.heap.Walk().inUseChunks;
    // 100 bytes cannot hold the snapshot. The call reports that and still succeeds, using a block
    // from the heap, which explains the one extra in-use chunk below.
    unsigned char small[100];
    GA::Snapshot* s = m.heap.TakeSnapshot(GA::kReportFlagAllocated, true, small, sizeof small);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(m.heap.HasError(GA::kGAErrorSnapshotMemoryExhaustion));
    EXPECT_NE(static_cast<void*>(s), static_cast<void*>(small));
    EXPECT_EQ(m.heap.Walk().inUseChunks, inUse + 1);
    EXPECT_EQ(DataOfReport(m.heap, s, GA::kReportFlagAll), m.LiveSet()) << "its own chunk is internal";

    GA::Snapshot* withInternal =
        m.heap.TakeSnapshot(GA::kReportFlagAllocated | GA::kReportFlagInternal, true, nullptr, 0);
    std::set<const void*> internal;
    while (const GA::BlockInfo* info = m.heap.ReportNext(withInternal, GA::kReportFlagInternal))
        internal.insert(info->mpData);
    // The snapshot lies at the start of its block's data, so its own address is the data pointer
    // to look for.
    EXPECT_TRUE(internal.count(s)) << "the first snapshot shows up as internal";
    m.heap.FreeSnapshot(withInternal);
    m.heap.FreeSnapshot(s);
    m.heap.FreeSnapshot(s);  // a second release is ignored
    EXPECT_EQ(m.heap.Walk().inUseChunks, inUse);

    m.heap.errors.clear();
    std::vector<unsigned char> storage(64 * 1024);
    GA::Snapshot* user = m.heap.TakeSnapshot(GA::kReportFlagAllocated, true, storage.data(), storage.size());
    EXPECT_EQ(static_cast<void*>(user), storage.data());
    EXPECT_TRUE(user->mbUserStorage);
    const std::set<const void*> first = DataOfReport(m.heap, user, GA::kReportFlagAll);
    // For a copy in the caller's storage, ReportEnd goes back to the start and keeps the contents,
    // so the second pass sees the same blocks.
    m.heap.ReportEnd(user);
    EXPECT_EQ(DataOfReport(m.heap, user, GA::kReportFlagAll), first) << "a caller's copy can be read again";
    m.heap.FreeSnapshot(user);
    EXPECT_TRUE(m.heap.errors.empty());
}

TEST(GeneralAllocatorReports, ContextsWithoutTheMagicNumberAreRefused) {
    TestableAllocator heap(nullptr, 1 << 20);
    // The zeroed bytes have the size and alignment of a Snapshot, so the calls can read its fields
    // and refuse it by what they contain.
    alignas(GA::Snapshot) unsigned char junk[sizeof(GA::Snapshot)] = {};
    GA::Snapshot* bogus = reinterpret_cast<GA::Snapshot*>(junk);
    EXPECT_EQ(heap.ReportNext(bogus, GA::kReportFlagAll), nullptr);
    EXPECT_TRUE(heap.HasError(GA::kGAErrorInvalidReportContext));
    EXPECT_EQ(heap.ReportBegin(bogus, GA::kReportFlagAll, true, nullptr, 0), nullptr);
    // The last two calls return nothing to check; the test asks only that they come back without
    // touching the heap through this context.
    heap.ReportEnd(bogus);
    heap.FreeSnapshot(bogus);
}

TEST(GeneralAllocatorReports, ReportHeapStopsWhenTheFunctionSaysSo) {
    MixedHeap m;
    struct Count {
        int calls = 0;
        int stopAt;
    };
    auto visit = [](const GA::BlockInfo*, void* context) {
        Count* count = static_cast<Count*>(context);
        // Returning false ends the walk. With stopAt 2 the first call compares 1 and goes on, the
        // second compares 2 and stops. With -1 the count never matches, so every block is visited.
        return ++count->calls != count->stopAt;
    };
    for (const bool copy : {true, false}) {
        Count stop{0, 2};
        EXPECT_FALSE(m.heap.ReportHeap(visit, &stop, GA::kReportFlagAllocated, copy, nullptr, 0));
        EXPECT_EQ(stop.calls, 2);
        Count all{0, -1};
        EXPECT_TRUE(m.heap.ReportHeap(visit, &all, GA::kReportFlagAllocated, copy, nullptr, 0));
        EXPECT_EQ(size_t(all.calls), m.LiveSet().size());
    }
    // A missing function is refused with false, the same result as a walk that was stopped.
    EXPECT_FALSE(m.heap.ReportHeap(nullptr, nullptr, GA::kReportFlagAll, true, nullptr, 0));
}

std::string AddressField(const void* data) {
    char text[64];
    // Eight digits is a minimum, so longer addresses widen the field: with 12 digits it is 8 + 12
    // + 1 = 21 characters, counting the tab that ends it by default.
    snprintf(text, sizeof text, "addr: 0x%08llx\t",
             static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(data)));
    return text;
}

TEST(GeneralAllocatorDescribe, AnAllocatedChunkGetsAddressSizeAndData) {
    TestableAllocator heap(nullptr, 1 << 20);
    // Padding and header bring this request to exactly kMinChunkSize, so the usable size expected
    // below follows from the constants alone.
    char* p = static_cast<char*>(heap.Malloc(kMinChunkSize - kChunkHeaderSize - kMallocPadding));
    memcpy(p, "ab\n", 3);
    char line[512];
    const size_t n = heap.DescribeData(p, line, sizeof line);
    EXPECT_EQ(n, strlen(line));
    const std::string text = line;
    const size_t usable = kMinChunkSize - kChunkHeaderSize;
    char sizeField[64];
    snprintf(sizeField, sizeof sizeField, "size: %10zu (%8zx)\t", usable, usable);
    // rfind with position 0 makes this a prefix test. The three bytes written appear in hex as 61
    // 62 0a; what follows them in the block was not set, so it is not compared.
    EXPECT_EQ(text.rfind(AddressField(p) + sizeField + "data: 61 62 0a", 0), 0u) << text;
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(text.find("attr:"), std::string::npos);
}

TEST(GeneralAllocatorDescribe, ShortBuffersKeepWholeFieldsAndStayTerminated) {
    TestableAllocator heap(nullptr, 1 << 20);
    void* p = heap.Malloc(100);
    const std::string addr = AddressField(p);
    // The sizes crowd around the point where the address field begins to fit. At addr.size() + 3
    // it must appear whole; at + 20 the size field, at least 28 characters long, still has no room
    // and must be left out entirely.
    const size_t sizes[] = {1, 2, 5, addr.size() + 2, addr.size() + 3, addr.size() + 20, 100, 300};
    for (const size_t size : sizes) {
        SCOPED_TRACE(size);
        // The 16 extra bytes hold a known letter, so a write past the size passed in shows up.
        std::vector<char> buffer(size + 16, 'X');
        const size_t n = heap.DescribeChunk(GetChunkPtrFromDataPtr(p), buffer.data(), size, false);
        EXPECT_LT(n, size);
        EXPECT_EQ(buffer[n], '\0');
        EXPECT_EQ(strlen(buffer.data()), n);
        for (size_t i = size; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 'X') << "wrote past the buffer";
        if (size == addr.size() + 3 || size == addr.size() + 20) {
            EXPECT_EQ(std::string(buffer.data()), addr) << "only the address fits";
        }
    }
    heap.errors.clear();
    char one[1];
    // The last argument asks for a line end. One byte holds only the terminator, so the call
    // reports an error but still leaves an empty string.
    heap.DescribeChunk(GetChunkPtrFromDataPtr(p), one, sizeof one, true);
    EXPECT_EQ(one[0], '\0');
    EXPECT_TRUE(heap.HasError(GA::kGAErrorInternal)) << "no room for the line end";
}

TEST(GeneralAllocatorDescribe, FreeAndMappedChunksAreMarkedAndDelimitersAreOurs) {
    TestableAllocator heap(nullptr, 1 << 20);
    heap.SetTraceFieldDelimiters(',', ';');
    void* big = heap.Malloc(1000, kAllocationFlagMMap);
    char line[512];
    heap.DescribeData(big, line, sizeof line);
    EXPECT_NE(std::string(line).find("attr:  mapped,"), std::string::npos) << line;
    EXPECT_EQ(std::string(line).back(), ';');
    heap.DescribeChunk(heap.Top(), line, sizeof line, false);
    // Called without a line end, so the text stops at the field delimiter ',' and not at ';'.
    EXPECT_EQ(std::string(line).substr(strlen(line) - 3), ", ,") << line;
    heap.Free(big);
}

TEST(GeneralAllocatorDescribe, TraceAllocatedMemoryWritesOneLinePerBlock) {
    MixedHeap m;
    std::vector<std::string> lines;
    // Without captures the lambda can be passed as a plain function pointer, so the list travels
    // through the context. Each text is copied into a string and need not outlive the call.
    auto collect = [](const char* text, void* context) {
        static_cast<std::vector<std::string>*>(context)->push_back(text);
    };
    m.heap.TraceAllocatedMemory(collect, &lines, nullptr, 0, GA::kReportFlagAllocated);
    EXPECT_EQ(lines.size(), m.LiveSet().size());
    for (const std::string& line : lines) EXPECT_EQ(line.back(), '\n');
    std::set<std::string> expected;
    for (const void* p : m.LiveSet()) expected.insert(AddressField(p));
    // Cutting just after the first tab leaves the address field in the form AddressField builds.
    // Looking it up in a set makes no demand on the order of the lines.
    for (const std::string& line : lines) EXPECT_TRUE(expected.count(line.substr(0, line.find('\t') + 1))) << line;

    // Its own live report is an internal chunk: listed only when asked twice over.
    lines.clear();
    m.heap.TraceAllocatedMemory(collect, &lines, nullptr, 0, GA::kReportFlagAllocated | GA::kReportFlagInternal);
    EXPECT_EQ(lines.size(), m.LiveSet().size());
    lines.clear();
    m.heap.SetOption(GA::kOptionTraceInternalMemory, 1);
    m.heap.TraceAllocatedMemory(collect, &lines, nullptr, 0, GA::kReportFlagAllocated | GA::kReportFlagInternal);
    // The internal flag alone left the count at 27; with the option on as well, the report's own
    // chunk makes it 28.
    EXPECT_EQ(lines.size(), m.LiveSet().size() + 1);
    EXPECT_TRUE(m.heap.errors.empty());
}

}  // namespace
}  // namespace Vy::Allocator::test
