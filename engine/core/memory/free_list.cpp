// Free-list blocks: [header: next, prev, guard][bitmap][padding][entries].
// The header's two links are pointers here, so its size follows
// sizeof(void*) (kBlockHeaderBytes); the guard word stays 32-bit, and the
// block's creation number fills the rest of the header's last word.
//
// Allocation takes the first block in list order with a free entry. The list
// remembers the first block that may have one (every block before it is full),
// so it does not walk the full blocks each time. Freeing finds an entry's block
// through an index of the blocks sorted by address, made once a list has more
// than a few blocks (a short list is walked); without memory for the index the
// list is walked as well.
#include "engine/core/memory/free_list.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/core/debug/assert.h"
#include "engine/core/memory/align.h"
#include "engine/core/memory/memory_hooks.h"

namespace qv {
namespace {

constexpr uint32_t kGuardWord = 0x0BADBEEF;
constexpr uint32_t kDefaultAlignment = 8;
constexpr uint8_t kFreshFill = 0xAA;
constexpr uint8_t kFreedFill = 0xCD;
constexpr uint32_t kFlagFreeEmptyBlocks = 1u << 0;
constexpr uint32_t kFlagCallerOwnsRecord = 1u << 1;

struct BlockHeader {
    BlockHeader* next;
    BlockHeader* prev;
    uint32_t guard;
    uint32_t sequence;  // creation number: list order, since blocks are appended
};
constexpr size_t kBlockHeaderBytes = sizeof(BlockHeader);
static_assert(kBlockHeaderBytes == 2 * sizeof(void*) + alignof(BlockHeader),
              "two links and a guard word padded to pointer alignment");
// Lists with more blocks than this find a freed entry's block by the index.
constexpr uint32_t kIndexedBlockCount = 4;

struct ListLink {
    ListLink* next;
    ListLink* prev;
};

void LinkInit(ListLink* head) { head->next = head->prev = head; }

void LinkAppend(ListLink* head, ListLink* node) {
    node->prev = head->prev;
    node->next = head;
    head->prev->next = node;
    head->prev = node;
}

void LinkRemove(ListLink* node) {
    node->prev->next = node->next;
    node->next->prev = node->prev;
}

}  // namespace

// Invariant: every block in `blocks` has bitmapBytes of bitmap and
// entriesPerBlock entries of alignedEntrySize bytes; link is first so the
// module list can hold records directly.
struct FreeList {
    ListLink link;
    uint32_t entrySize;
    char tag[8];
    uint32_t alignedEntrySize;
    uint32_t entriesPerBlock;
    uint32_t creationFlags;
    uint32_t alignment;
    uint32_t bitmapBytes;
    BlockHeader blocks;  // sentinel of the circular block list
    uint32_t flags;
    BlockHeader* firstOpen;  // no block before it has a free entry; &blocks: none has
    uint32_t nextSequence;
    uint32_t blockCount;
    BlockHeader** index;  // blockCount blocks sorted by address, or null
    uint32_t indexCapacity;
    bool indexRefused;  // the index could not get memory: walk until released
};

namespace {

struct Module {
    bool opened = false;
    ListLink lists{&lists, &lists};
};
Module gModule;

uint8_t* BitmapOf(BlockHeader* block) { return reinterpret_cast<uint8_t*>(block) + kBlockHeaderBytes; }

uint8_t* EntriesOf(const FreeList* list, BlockHeader* block) {
    return static_cast<uint8_t*>(MemAlign(BitmapOf(block) + list->bitmapBytes, list->alignment));
}

size_t EntryBytes(const FreeList* list) {
    return static_cast<size_t>(list->alignedEntrySize) * list->entriesPerBlock;
}

size_t BlockAllocationBytes(const FreeList* list) {
    return kBlockHeaderBytes + list->bitmapBytes + EntryBytes(list) + list->alignment - 1;
}

void BlockListInit(FreeList* list) {
    list->blocks.next = list->blocks.prev = &list->blocks;
    list->firstOpen = &list->blocks;
}

bool Precedes(const BlockHeader* a, const BlockHeader* b) {
    return static_cast<int32_t>(a->sequence - b->sequence) < 0;
}

void DropIndex(FreeList* list) {
    if (list->index != nullptr) QvHookFree(list->index);
    list->index = nullptr;
    list->indexCapacity = 0;
}

// The first of the index's `count` blocks above `address`.
BlockHeader** IndexUpperBound(FreeList* list, uint32_t count, const void* address) {
    return std::upper_bound(list->index, list->index + count, address,
                            [](const void* a, const BlockHeader* b) { return a < static_cast<const void*>(b); });
}

// Called with blockCount already counting the new block, which is linked.
void IndexAdd(FreeList* list, BlockHeader* block) {
    if (list->indexRefused || (list->index == nullptr && list->blockCount <= kIndexedBlockCount)) return;
    if (list->index == nullptr || list->blockCount > list->indexCapacity) {
        const uint32_t capacity = std::max(list->blockCount * 2, 2 * kIndexedBlockCount);
        auto** grown = static_cast<BlockHeader**>(QvHookAlloc(capacity * sizeof(BlockHeader*), __FILE__, __LINE__));
        if (grown == nullptr) {
            DropIndex(list);
            list->indexRefused = true;
            return;
        }
        // Rebuilt from the list: cheaper to sort than to keep in step while growing.
        uint32_t n = 0;
        for (BlockHeader* b = list->blocks.next; b != &list->blocks; b = b->next) grown[n++] = b;
        std::sort(grown, grown + n);
        DropIndex(list);
        list->index = grown;
        list->indexCapacity = capacity;
        return;
    }
    BlockHeader** at = IndexUpperBound(list, list->blockCount - 1, block);
    std::copy_backward(at, list->index + list->blockCount - 1, list->index + list->blockCount);
    *at = block;
}

// Called before blockCount drops.
void IndexRemove(FreeList* list, BlockHeader* block) {
    if (list->index == nullptr) return;
    BlockHeader** end = list->index + list->blockCount;
    BlockHeader** at = std::lower_bound(list->index, end, block);
    if (at != end && *at == block) std::copy(at + 1, end, at);
}

void BlockAppend(FreeList* list, BlockHeader* block) {
    block->prev = list->blocks.prev;
    block->next = &list->blocks;
    list->blocks.prev->next = block;
    list->blocks.prev = block;
    block->sequence = list->nextSequence++;
    if (list->firstOpen == &list->blocks) list->firstOpen = block;
    ++list->blockCount;
    IndexAdd(list, block);
}

void BlockUnlinkAndFree(FreeList* list, BlockHeader* block) {
    if (list->firstOpen == block) list->firstOpen = block->next;
    IndexRemove(list, block);
    --list->blockCount;
    block->prev->next = block->next;
    block->next->prev = block->prev;
    memset(block, kFreedFill, kBlockHeaderBytes);
    QvHookFree(block);
}

void FreeAllBlocks(FreeList* list) {
    while (list->blocks.next != &list->blocks) BlockUnlinkAndFree(list, list->blocks.next);
    DropIndex(list);
    list->indexRefused = false;
}

BlockHeader* NewBlock(FreeList* list) {
    auto* block = static_cast<BlockHeader*>(QvHookAlloc(BlockAllocationBytes(list), __FILE__, __LINE__));
    if (block == nullptr) return nullptr;
    block->next = block->prev = nullptr;
    block->guard = kGuardWord;
    memset(BitmapOf(block), 0, list->bitmapBytes);
    BlockAppend(list, block);
    return block;
}

uint64_t LoadBigEndian64(const uint8_t* p) {
    uint64_t word;
    memcpy(&word, p, sizeof word);
    return __builtin_bswap64(word);
}

bool BitmapEmpty(const FreeList* list, BlockHeader* block) {
    const uint8_t* bitmap = BitmapOf(block);
    uint32_t i = 0;
    for (; i + 8 <= list->bitmapBytes; i += 8)
        if (LoadBigEndian64(bitmap + i) != 0) return false;
    for (; i < list->bitmapBytes; ++i)
        if (bitmap[i] != 0) return false;
    return true;
}

// First clear bit of the bitmap, set; -1 when the block is full. Whole words
// of eight bitmap bytes are searched at once (entry 0 is the top bit).
long ClaimEntry(const FreeList* list, uint8_t* bitmap) {
    uint32_t byte = 0;
    for (; (byte + 8) * 8 <= list->entriesPerBlock; byte += 8) {
        const uint64_t used = LoadBigEndian64(bitmap + byte);
        if (used == ~uint64_t{0}) continue;
        const uint32_t bit = static_cast<uint32_t>(__builtin_clzll(~used));
        bitmap[byte + bit / 8] |= static_cast<uint8_t>(0x80u >> (bit % 8));
        return static_cast<long>(byte) * 8 + bit;
    }
    uint32_t left = list->entriesPerBlock - byte * 8;
    for (; byte < list->bitmapBytes && left > 0; ++byte) {
        if (bitmap[byte] == 0xFF) {
            left = left > 8 ? left - 8 : 0;
            continue;
        }
        for (int bit = 7; bit >= 0 && left > 0; --bit, --left) {
            const uint8_t mask = static_cast<uint8_t>(1u << bit);
            if ((bitmap[byte] & mask) == 0) {
                bitmap[byte] |= mask;
                return static_cast<long>(byte) * 8 + (7 - bit);
            }
        }
    }
    return -1;
}

// The block whose entries hold `target`, or null.
BlockHeader* FindBlock(FreeList* list, const uint8_t* target) {
    if (list->index != nullptr) {
        BlockHeader** at = IndexUpperBound(list, list->blockCount, target);
        if (at == list->index) return nullptr;
        BlockHeader* block = at[-1];
        const uint8_t* entries = EntriesOf(list, block);
        return target >= entries && target < entries + EntryBytes(list) ? block : nullptr;
    }
    for (BlockHeader* block = list->blocks.next; block != &list->blocks; block = block->next) {
        const uint8_t* entries = EntriesOf(list, block);
        if (target >= entries && target < entries + EntryBytes(list)) return block;
    }
    return nullptr;
}

void FreeRecord(FreeList* list) {
    if ((list->flags & kFlagCallerOwnsRecord) == 0) QvHookFree(list);
}

}  // namespace

int FreeListModuleOpen() {
    QV_ASSERT(false == gModule.opened);
    gModule.opened = true;
    LinkInit(&gModule.lists);
    return 1;
}

void FreeListModuleClose() {
    QV_ASSERT(gModule.opened);
    while (gModule.lists.next != &gModule.lists) FreeListRelease(reinterpret_cast<FreeList*>(gModule.lists.next));
    gModule.opened = false;
}

FreeList* FreeListInitialize(void* ptr, uint32_t entrySize, uint32_t entriesPerBlock, uint32_t alignment,
                             uint32_t preallocatedBlocks, uint32_t creationFlags) {
    QV_ASSERT(entrySize);
    QV_ASSERT(entriesPerBlock);
    QV_ASSERT(!(alignment & (alignment - 1)));
    // A zero size or a non-power-of-two alignment would break every later
    // address computation, so these requests stop here.
    if (entrySize == 0 || entriesPerBlock == 0 || (alignment & (alignment - 1)) != 0) return nullptr;
    QV_ASSERT_MSG(SizeAlign(entrySize, alignment) >= entrySize, "Entry size %u cannot be aligned to %u", entrySize,
                  alignment);
    if (SizeAlign(entrySize, alignment) < entrySize) return nullptr;
    if (!gModule.opened) {
        QV_PRINT(nullptr, "Free List core module not opened");
        return nullptr;
    }
    if (alignment == 0) {
        QV_PRINT(nullptr, "Unspecified alignment, defaulting to %d, might be wasting space", kDefaultAlignment);
        alignment = kDefaultAlignment;
    }
    uint32_t flags = kFlagFreeEmptyBlocks | kFlagCallerOwnsRecord;
    if (ptr == nullptr) {
        QV_PRINT(nullptr,
                 "Warning, allocating memory in FreeListInitialize - in QV4, allocated memory should be passed in "
                 "through 'ptr'");
        ptr = QvHookAlloc(sizeof(FreeList), __FILE__, __LINE__);
        if (ptr == nullptr) return nullptr;
        flags = kFlagFreeEmptyBlocks;
    }
    QV_ASSERT_MSG(IsMemAligned(ptr, alignof(FreeList)), "Free list record must be pointer aligned.");
    if (!IsMemAligned(ptr, alignof(FreeList))) return nullptr;

    auto* list = new (ptr) FreeList{};
    list->entrySize = entrySize;
    memcpy(list->tag, "----", 5);
    list->alignedEntrySize = SizeAlign(entrySize, alignment);
    list->entriesPerBlock = entriesPerBlock;
    list->creationFlags = creationFlags;
    list->alignment = alignment;
    list->bitmapBytes = (entriesPerBlock + 7) / 8;
    list->flags = flags;
    BlockListInit(list);
    for (uint32_t i = 0; i < preallocatedBlocks; ++i) {
        if (NewBlock(list) == nullptr) {
            FreeAllBlocks(list);
            FreeRecord(list);
            return nullptr;
        }
    }
    LinkAppend(&gModule.lists, &list->link);
    return list;
}

int FreeListRelease(FreeList* freeList) {
    QV_ASSERT(freeList);
    if (freeList == nullptr) return 0;
    FreeAllBlocks(freeList);
    LinkRemove(&freeList->link);
    memset(&freeList->link, kFreedFill, sizeof freeList->link);
    FreeRecord(freeList);
    return 1;
}

void* FreeListAlloc(FreeList* freeList) {
    QV_ASSERT(gModule.opened);
    QV_ASSERT(freeList);
    if (freeList == nullptr) return nullptr;
    uint8_t* entry = nullptr;
    for (BlockHeader* block = freeList->firstOpen; block != &freeList->blocks; block = block->next) {
        const long index = ClaimEntry(freeList, BitmapOf(block));
        if (index >= 0) {
            freeList->firstOpen = block;
            entry = EntriesOf(freeList, block) + static_cast<size_t>(index) * freeList->alignedEntrySize;
            break;
        }
    }
    if (entry == nullptr) {
        freeList->firstOpen = &freeList->blocks;
        BlockHeader* block = NewBlock(freeList);
        if (block == nullptr) return nullptr;
        BitmapOf(block)[0] = 0x80;
        entry = EntriesOf(freeList, block);
    }
    memset(entry, kFreshFill, freeList->alignedEntrySize);
    return entry;
}

FreeList* FreeListFree(FreeList* freeList, void* entry) {
    QV_ASSERT(gModule.opened);
    QV_ASSERT(freeList);
    if (freeList == nullptr) return nullptr;
    const auto* target = static_cast<const uint8_t*>(entry);
    BlockHeader* block = FindBlock(freeList, target);
    if (block != nullptr) {
        uint8_t* entries = EntriesOf(freeList, block);
        const size_t offset = static_cast<size_t>(target - entries);
        // A pointer into the middle of an entry is not an entry of this list.
        if (offset % freeList->alignedEntrySize == 0) {
            const size_t index = offset / freeList->alignedEntrySize;
            uint8_t* heap = BitmapOf(block);
            const size_t heapElement = index / 8;
            const uint8_t mask = static_cast<uint8_t>(0x80u >> (index % 8));
            memset(entries + offset, kFreedFill, freeList->alignedEntrySize);
            if ((heap[heapElement] & mask) == 0) {
                QV_PRINT(nullptr, "entry %p was not previously allocated", entry);
                QV_ASSERT(heap[heapElement] & mask);
                return freeList;
            }
            heap[heapElement] = static_cast<uint8_t>(heap[heapElement] & ~mask);
            if ((freeList->flags & kFlagFreeEmptyBlocks) != 0 && BitmapEmpty(freeList, block)) {
                BlockUnlinkAndFree(freeList, block);
            } else if (freeList->firstOpen == &freeList->blocks || Precedes(block, freeList->firstOpen)) {
                freeList->firstOpen = block;
            }
            return freeList;
        }
    }
    QV_ASSERT_MSG(0, "Entry %p was not allocated from this FreeList", entry);
    return nullptr;
}

size_t FreeListPurge(FreeList* freeList) {
    QV_ASSERT(gModule.opened);
    QV_ASSERT(freeList);
    if (freeList == nullptr) return 0;
    size_t freed = 0;
    for (BlockHeader* block = freeList->blocks.next; block != &freeList->blocks;) {
        BlockHeader* next = block->next;
        if (BitmapEmpty(freeList, block)) {
            BlockUnlinkAndFree(freeList, block);
            ++freed;
        }
        block = next;
    }
    return freed * (EntryBytes(freeList) + freeList->bitmapBytes + kBlockHeaderBytes);
}

size_t FreeListPurgeAll() {
    QV_ASSERT(gModule.opened);
    size_t total = 0;
    for (ListLink* link = gModule.lists.next; link != &gModule.lists; link = link->next)
        total += FreeListPurge(reinterpret_cast<FreeList*>(link));
    return total;
}

FreeList* FreeListForAllUsed(FreeList* freeList, FreeListCallback callback, void* userData) {
    QV_ASSERT(gModule.opened);
    QV_ASSERT(freeList);
    QV_ASSERT(callback);
    if (freeList == nullptr || callback == nullptr) return nullptr;
    for (BlockHeader* block = freeList->blocks.next; block != &freeList->blocks;) {
        // Taken before the visit: freeing the last used entry frees the block.
        BlockHeader* next = block->next;
        auto* copy = static_cast<uint8_t*>(QvHookAlloc(freeList->bitmapBytes, __FILE__, __LINE__));
        if (copy == nullptr) return nullptr;
        memcpy(copy, BitmapOf(block), freeList->bitmapBytes);
        uint8_t* entries = EntriesOf(freeList, block);
        for (uint32_t index = 0; index < freeList->entriesPerBlock; ++index) {
            if ((copy[index / 8] & (0x80u >> (index % 8))) != 0)
                callback(entries + static_cast<size_t>(index) * freeList->alignedEntrySize, userData);
        }
        QvHookFree(copy);
        block = next;
    }
    return freeList;
}

size_t FreeListGetRecordSize() { return sizeof(FreeList); }
uint32_t FreeListGetDefaultAlignment() { return kDefaultAlignment; }

}  // namespace qv
