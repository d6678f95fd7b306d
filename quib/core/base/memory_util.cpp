// The memory-group table. Entries are zero until a strategy binds a group;
// the table is plain static data, so it needs no allocation of its own.
#include "quib/core/base/memory_util.h"

#include "pellnet/memgroup.h"
#include "quib/core/base/debug_report.h"
#include "quib/core/base/facade_link.h"
#include "quib/core/base/memory_strategy.h"

namespace Quib::MemoryUtil {
namespace {

struct MemGroupEntry {
    int32_t memGroup;
    MemoryStrategy* pStrategy;
    // Counts the registrations made for the group, the first included. It does not keep the entry
    // alive: UnregisterStrategy clears the entry whatever the count.
    uint32_t registrationCount;
};

// Zeroed before any constructor runs, so a strategy with static storage can already register
// itself during start-up. A null pStrategy marks a free entry.
MemGroupEntry gTable[kMemGroupTableSize] = {};

constexpr int32_t kDefaultGroup = MakeFourCharId('d', 'f', 'l', 't');
constexpr int32_t kVoipModule = MakeFourCharId('v', 'o', 'i', 'p');

// Free entries are skipped by their null strategy, so looking up group 0 finds nothing although
// zeroed entries hold that id. The scan covers the whole table because cleared entries leave holes
// between bound ones.
MemGroupEntry* FindEntry(int32_t memGroup) {
    for (MemGroupEntry& entry : gTable)
        if (entry.pStrategy != nullptr && entry.memGroup == memGroup) return &entry;
    return nullptr;
}

}  // namespace

void FormatFourCharId(int32_t id, char text[5]) {
    const uint32_t bits = static_cast<uint32_t>(id);
    for (int i = 0; i < 4; ++i) {
        // The shifts are 24, 16, 8 and 0: for 0x64666C74 they give 0x64, 0x66, 0x6C and 0x74, the
        // text "dflt".
        const unsigned char c = static_cast<unsigned char>(bits >> (24 - 8 * i));
        text[i] = (c >= 0x20 && c <= 0x7A) ? static_cast<char>(c) : '?';
    }
    text[4] = '\0';
}

void RegisterMemGroup(int32_t memGroup, MemoryStrategy* pMemoryStrategy) {
    QUIB_CHECK(pMemoryStrategy != NULL, kNullObjectMessage);
    // A strategy built with group 0 is still usable directly; it just cannot be found by group. An
    // id whose top byte is 0x80 or more is negative as int32_t and is turned away too.
    if (pMemoryStrategy == nullptr || memGroup <= 0) return;

    // The later strategy is not remembered. Once the first one unregisters, FindStrategy gives
    // null for the group until another registration comes in, even if the later strategy is still
    // alive.
    if (MemGroupEntry* entry = FindEntry(memGroup)) {
        ++entry->registrationCount;
        return;
    }
    bool bInserted = false;
    for (MemGroupEntry& entry : gTable) {
        // The first hole is reused, whether never filled or cleared. With 16 groups bound, a
        // further group is reported and stays unbound.
        if (entry.pStrategy == nullptr) {
            entry = {memGroup, pMemoryStrategy, 1};
            bInserted = true;
            break;
        }
    }
    if (!bInserted) {
        char name[5];
        FormatFourCharId(memGroup, name);
        PrintText("Could not find space to insert [%c%c%c%c] into memory group list", name[0], name[1], name[2],
                  name[3]);
        QUIB_CHECK(bInserted, "Could not find space to insert [%s] into memory group list", name);
    }
}

void UnregisterStrategy(MemoryStrategy* pMemoryStrategy) {
    // No early exit, since one strategy may be registered for several groups and no entry may
    // outlive it: ~MemoryStrategy relies on this.
    for (MemGroupEntry& entry : gTable)
        if (entry.pStrategy == pMemoryStrategy) entry = {};
}

MemoryStrategy* FindStrategy(int32_t memGroup) {
    MemGroupEntry* entry = FindEntry(memGroup);
    return entry != nullptr ? entry->pStrategy : nullptr;
}

namespace {

// The network library's allocation from one strategy (null: none found).
void* AllocateInto(MemoryStrategy* pStrategyInfo, size_t size, int32_t moduleId, int32_t iMemGroup) {
    // The results of these two checks are not used, so neither makes this function return early;
    // only a null strategy does.
    QUIB_CHECK_AS(IsQuibAvailable(), "QUIB::Facade::IsQuibAvailable()",
                  "Pellnet attempted to allocate memory before QUIB was started.  Please construct the QUIB Facade "
                  "before calling any pellnet functions.");
    QUIB_CHECK_AS(iMemGroup != kDefaultGroup, "iMemGroup != 'dflt'",
                  "Pellnet attempted to allocate into the 'dflt' heap.  This means that we don't have something "
                  "wrapped in a PellMemGroupEnter/PellMemGroupLeave properly.");
    if (pStrategyInfo == nullptr) {
        char name[5];
        FormatFourCharId(iMemGroup, name);
        PrintText("Could not find a memory strategy from [%c%c%c%c]", name[0], name[1], name[2], name[3]);
        QUIB_CHECK(pStrategyInfo != NULL, "Could not find a memory strategy from [%s]", name);
        return nullptr;
    }
    // Going through AllocateFrom counts a refusal by the strategy; the missing strategy above
    // returns null uncounted. NetworkAllocate passes module 0, so its requests carry flags 1.
    return AllocateFrom(pStrategyInfo, size, "PellSDK", 0, moduleId == kVoipModule ? 0u : 1u);
}

void FreeInto(MemoryStrategy* pStrategyInfo, void* block, int32_t iMemGroup) {
    QUIB_CHECK_AS(IsQuibAvailable(), "QUIB::Facade::IsQuibAvailable()",
                  "Pellnet attempted to deallocate memory while QUIB was not running.  Please construct the QUIB "
                  "Facade before calling any pellnet functions.");
    QUIB_CHECK_AS(iMemGroup != kDefaultGroup, "iMemGroup != 'dflt'", "%s", "");
    // Without a strategy there is no heap to give the block to, so it stays allocated.
    if (pStrategyInfo == nullptr) {
        char name[5];
        FormatFourCharId(iMemGroup, name);
        PrintText("Could not find a memory strategy from [%c%c%c%c]", name[0], name[1], name[2], name[3]);
        QUIB_CHECK(pStrategyInfo != NULL, "Could not find a memory strategy from [%s]", name);
        return;
    }
    pStrategyInfo->MemoryDeallocate(block);
}

// The network library's blocks come from the strategy bound to their group
// and go back to that same strategy (its heap), never to the one the table
// holds for the group by the time they are freed.
void* NetworkAllocate(void* heap, size_t size, uint32_t group) {
    // `heap` is the pointer BindNetworkGroup registered as a MemoryStrategy*, so the cast back
    // must name that same type. The table is not consulted; the group serves only the checks and
    // messages.
    return AllocateInto(static_cast<MemoryStrategy*>(heap), size, 0, static_cast<int32_t>(group));
}
void NetworkFree(void* heap, void* block, uint32_t group) {
    FreeInto(static_cast<MemoryStrategy*>(heap), block, static_cast<int32_t>(group));
}

}  // namespace

void* Allocate(size_t size, int32_t moduleId, int32_t iMemGroup) {
    return AllocateInto(FindStrategy(iMemGroup), size, moduleId, iMemGroup);
}

// The strategy is looked up again here, so the group must still be bound to the one that served
// Allocate, or the block reaches the wrong heap or none.
void Free(void* block, int32_t, int32_t iMemGroup) { FreeInto(FindStrategy(iMemGroup), block, iMemGroup); }

bool BindNetworkGroup(int32_t memGroup, MemoryStrategy* heap) {
    const int32_t result = PellMemGroupRegister(static_cast<uint32_t>(memGroup), &NetworkAllocate, &NetworkFree, heap);
    return QUIB_CHECK_AS(result == 0, "iResult == 0", "Could not bind pellnet memory group (%d)",
                         static_cast<int>(result));
}

bool ForgetNetworkHeap(MemoryStrategy* heap) {
    // The result is the number of blocks still held, not an error code. The heap must still be
    // alive here, as the report reads its group id.
    const int32_t blocks = PellMemHeapForget(heap);
    if (blocks == 0) return true;
    char name[5];
    FormatFourCharId(heap->GetMemGroup(), name);
    QUIB_FAIL("iResult == 0", "Pellnet still holds %d blocks of memory group [%s]; the heap is kept",
              static_cast<int>(blocks), name);
    return false;
}

bool UnbindNetworkGroup(int32_t memGroup) {
    // Null callbacks and a null heap take the binding away.
    const int32_t result = PellMemGroupRegister(static_cast<uint32_t>(memGroup), nullptr, nullptr, nullptr);
    if (result == 0) return true;
    // The count only fills the report; zero is shown if the usage call writes nothing.
    int32_t blocks = 0;
    PellMemGroupUsage(static_cast<uint32_t>(memGroup), &blocks, nullptr);
    char name[5];
    FormatFourCharId(memGroup, name);
    QUIB_FAIL("iResult == 0", "Pellnet still holds %d blocks of memory group [%s]", static_cast<int>(blocks), name);
    return false;
}

}  // namespace Quib::MemoryUtil
