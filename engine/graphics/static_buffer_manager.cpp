// Shared managed-pool buffers: first-fit ranges per (stride, usage), free
// blocks merged with their neighbours of the same buffer.
#include "engine/graphics/static_buffer_manager.h"

#include "engine/core/debug/assert.h"
#include "engine/graphics/active_state.h"

namespace qv::graphics {
namespace {

using namespace d3d9;

// Carves byte ranges out of managed Direct3D buffers, with one entry per pair of stride and usage
// holding a list of free blocks and a list of created buffers. Allocate cuts from the front of a
// free block, creating a buffer when none fits; Free puts the range back and joins it to its
// neighbours; Purge can then recognise an unused buffer by its single block covering the whole
// size. Initialize must come first, since the records of all these lists come from three free
// lists. The state is static per buffer kind, so index and vertex buffers never mix.
template <BufferKind kKind>
struct Texts;

template <>
struct Texts<BufferKind::Index> {
    static constexpr const char* kName = "IndexBuffer";
    static constexpr const char* kAlready = "IndexBufferManager has already been initialized";
    static constexpr const char* kZeroStride = "Zero is an invalid index stride";
    static constexpr const char* kStrideTooLarge = "Index stride 0x%x cannot be larger than 0xFFFF";
    static constexpr const char* kNoAvailable = "Unable to allocate a new available IndexBuffer entry";
    static constexpr const char* kNoCreated = "Unable to allocate a new created IndexBuffer entry";
    // Free fills this with a pointer and two ints, and Purge fills the next text with three ints.
    // Both specialisations must keep the same placeholders in the same order, because the shared
    // code passes the same arguments for either kind.
    static constexpr const char* kNotFound = "Unable to find IndexBuffer with d3dIB at 0x%p, stride %d, and offset %d\n";
    static constexpr const char* kPurging = "Purging %d bytes of Direct3D managed IndexBuffer (stride %d, usage %d)\n";
};

template <>
struct Texts<BufferKind::Vertex> {
    static constexpr const char* kName = "VertexBuffer";
    static constexpr const char* kAlready = "VertexBufferManager has already been initialized";
    static constexpr const char* kZeroStride = "Zero is an invalid vertex stride";
    static constexpr const char* kStrideTooLarge = "Vertex stride 0x%x cannot be larger than 0xFFFF";
    static constexpr const char* kNoAvailable = "Unable to allocate a new available VertexBuffer entry";
    static constexpr const char* kNoCreated = "Unable to allocate a new created VertexBuffer entry";
    static constexpr const char* kNotFound = "Unable to find VertexBuffer with d3dVB at 0x%p, stride %d, and offset %d\n";
    static constexpr const char* kPurging = "Purging %d bytes of Direct3D managed VertexBuffer (stride %d, usage %d)\n";
};

// Rounds up to a whole number of elements, so a shared buffer has no partial element at its end:
// 131072 with stride 12 gives 131076, or 10923 elements. The multiple must not be zero.
uint32_t RoundUp(uint32_t value, uint32_t multiple) { return (value + multiple - 1) / multiple * multiple; }

}  // namespace

// Sets up the three record lists, or leaves the manager uninitialised so that a later call can try
// again. A second call while initialised prints a message, returns false and changes nothing.
template <BufferKind kKind>
bool StaticBufferManager<kKind>::Initialize() {
    if (s_initialized) {
        QV_PRINT(nullptr, "%s\n", Texts<kKind>::kAlready);
        return false;
    }
    // The test stops at the first list that fails, so the Release calls below also reach lists
    // that were not set up.
    if (!s_strideEntries.Initialize(sizeof(StrideUsageEntry), 16) ||
        !s_blockEntries.Initialize(sizeof(AvailableBlockEntry), 100) ||
        !s_createdEntries.Initialize(sizeof(CreatedEntry), 100)) {
        s_strideEntries.Release();
        s_blockEntries.Release();
        s_createdEntries.Release();
        return false;
    }
    s_strides = nullptr;
    s_initialized = true;
    return true;
}

// Returns every record and releases every Direct3D buffer, including those with ranges still
// handed out, so users must be finished with them. Does nothing when not initialised. The block
// size setting is kept.
template <BufferKind kKind>
void StaticBufferManager<kKind>::Release() {
    if (!s_initialized) return;
    for (StrideUsageEntry* entry = s_strides; entry != nullptr;) {
        // Read before the entry goes back to its free list; the inner loops save their next
        // pointers for the same reason.
        StrideUsageEntry* next = entry->next;
        for (AvailableBlockEntry* block = entry->availableList; block != nullptr;) {
            AvailableBlockEntry* following = block->next;
            s_blockEntries.Free(block);
            block = following;
        }
        for (CreatedEntry* created = entry->createdList; created != nullptr;) {
            CreatedEntry* following = created->next;
            if (created->buffer != nullptr) created->buffer->Release();
            s_createdEntries.Free(created);
            created = following;
        }
        s_strideEntries.Free(entry);
        entry = next;
    }
    s_strides = nullptr;
    // The record lists go last, after each record has been returned to them.
    s_strideEntries.Release();
    s_blockEntries.Release();
    s_createdEntries.Release();
    s_initialized = false;
}

// Both values must match exactly, so the same stride with different usage flags has its own entry
// and its own buffers. Returns null when there is none.
template <BufferKind kKind>
typename StaticBufferManager<kKind>::StrideUsageEntry* StaticBufferManager<kKind>::FindStride(uint32_t stride,
                                                                                            uint32_t usage) {
    for (StrideUsageEntry* entry = s_strides; entry != nullptr; entry = entry->next)
        if (entry->stride == stride && entry->usage == usage) return entry;
    return nullptr;
}

// Takes a block off the entry's list without freeing its record. A block with no previous one is
// taken to be the head, so it must belong to this entry, or the wrong list would lose its head.
template <BufferKind kKind>
void StaticBufferManager<kKind>::Unlink(StrideUsageEntry& entry, AvailableBlockEntry* block) {
    if (block->previous != nullptr)
        block->previous->next = block->next;
    else
        entry.availableList = block->next;
    if (block->next != nullptr) block->next->previous = block->previous;
    block->next = block->previous = nullptr;
}

// Newest blocks go first, so the search in Allocate meets the most recently freed range before
// older ones.
template <BufferKind kKind>
void StaticBufferManager<kKind>::PushFront(StrideUsageEntry& entry, AvailableBlockEntry* block) {
    block->previous = nullptr;
    block->next = entry.availableList;
    if (entry.availableList != nullptr) entry.availableList->previous = block;
    entry.availableList = block;
}

template <BufferKind kKind>
int32_t StaticBufferManager<kKind>::Create(uint32_t size, uint32_t stride, uint32_t usage, D3DBuffer** buffer) {
    IDirect3DDevice9* device = D3D9ActiveState::m_d3d9Device;
    if (device == nullptr) return E_FAIL;
    // Chosen at compile time because the buffer pointer's type differs by kind, and the unused
    // call would not compile. For indices, stride 2 selects the 16-bit format and any other stride
    // the 32-bit one.
    if constexpr (kKind == BufferKind::Index)
        return device->CreateIndexBuffer(size, usage, stride == 2 ? D3DFMT_INDEX16 : D3DFMT_INDEX32, D3DPOOL_MANAGED,
                                         buffer);
    else
        return device->CreateVertexBuffer(size, usage, 0, D3DPOOL_MANAGED, buffer);
}

// Finds or makes the entry, finds or makes a free block, then cuts the range from the block's
// front. With the default block size and stride 12, a first request for 1200 bytes creates a
// buffer of 131076 bytes, returns element 0 and leaves a block at offset 1200 with 129876 bytes.
// The next such request returns element 100. Lengths should be multiples of the stride, so that
// each offset falls on an element.
template <BufferKind kKind>
int32_t StaticBufferManager<kKind>::Allocate(uint32_t stride, uint32_t usage, uint32_t length, bool shareable,
                                             D3DBuffer** buffer, uint32_t* firstElement) {
    QV_ASSERT_MSG(stride, "%s", Texts<kKind>::kZeroStride);
    QV_ASSERT_MSG(length, "Zero is an invalid size");
    // Repeats the assertions as run-time tests, since a zero stride would divide by zero below.
    if (!s_initialized || stride == 0 || length == 0 || buffer == nullptr || firstElement == nullptr) return E_FAIL;
    StrideUsageEntry* entry = FindStride(stride, usage);
    if (entry == nullptr) {
        QV_ASSERT_MSG(stride <= 0xFFFF, Texts<kKind>::kStrideTooLarge, unsigned(stride));
        QV_ASSERT_MSG(usage <= 0xFFFF, "Usage flags 0x%x cannot exceed a value larger than 0xFFFF", unsigned(usage));
        // The entry keeps both in 16 bits: a wider one would never be found
        // again, and its buffers never freed.
        if (stride > 0xFFFF || usage > 0xFFFF) return E_INVALIDARG;
        entry = static_cast<StrideUsageEntry*>(s_strideEntries.Alloc());
        if (entry == nullptr) {
            QV_PRINT(nullptr, "Unable to allocate a new stride entry\n");
            return E_OUTOFMEMORY;
        }
        *entry = StrideUsageEntry{uint16_t(stride), uint16_t(usage), nullptr, nullptr, s_strides};
        // The entry stays linked even if a later step fails; with no created buffers, it is
        // dropped by the next Purge.
        s_strides = entry;
    }
    AvailableBlockEntry* block = nullptr;
    // An unshareable request, or a block size of zero, skips the search and always gets a new
    // buffer, so its range starts at element 0.
    if (shareable && s_blockSize != 0)
        for (AvailableBlockEntry* b = entry->availableList; b != nullptr && block == nullptr; b = b->next)
            if (b->byteSizeRemaining >= length) block = b;
    if (block == nullptr) {
        // The record is obtained before the buffer, and each failure below gives back what was
        // already acquired.
        block = static_cast<AvailableBlockEntry*>(s_blockEntries.Alloc());
        if (block == nullptr) {
            QV_PRINT(nullptr, "%s\n", Texts<kKind>::kNoAvailable);
            return E_OUTOFMEMORY;
        }
        // The buffer is as large as the bigger of the request and the shared size. With a block
        // size of 131072, a request for 200000 bytes at stride 20 gets a buffer of 200000 bytes,
        // which it fills.
        uint32_t size = RoundUp(length, stride);
        if (shareable && s_blockSize != 0) {
            const uint32_t shared = RoundUp(s_blockSize, stride);
            if (shared > size) size = shared;
        }
        D3DBuffer* created = nullptr;
        const HRESULT hr = Create(size, stride, usage, &created);
        if (hr < 0 || created == nullptr) {
            s_blockEntries.Free(block);
            return hr < 0 ? hr : E_FAIL;
        }
        CreatedEntry* createdEntry = static_cast<CreatedEntry*>(s_createdEntries.Alloc());
        if (createdEntry == nullptr) {
            QV_PRINT(nullptr, "%s\n", Texts<kKind>::kNoCreated);
            created->Release();
            s_blockEntries.Free(block);
            return E_OUTOFMEMORY;
        }
        *createdEntry = CreatedEntry{created, size, entry->createdList};
        // Every new buffer is recorded here, even one used up at once and left without a free
        // block, so that Purge and Release can find it.
        entry->createdList = createdEntry;
        *block = AvailableBlockEntry{0, size, created, nullptr, nullptr};
        PushFront(*entry, block);
    }
    QV_ASSERT_MSG(block->byteSizeRemaining >= length, "Incorrect free space calculation");
    *buffer = block->buffer;
    *firstElement = block->offset / stride;
    // Moved only after the first element was computed from the old offset.
    block->offset += length;
    block->byteSizeRemaining -= length;
    // A used-up block leaves the list, so no empty blocks remain there. The buffer gets a new
    // block when one of its ranges is freed.
    if (block->byteSizeRemaining == 0) {
        Unlink(*entry, block);
        s_blockEntries.Free(block);
    }
    return D3D_OK;
}

// Stride, usage and length must be those given to Allocate, and the offset is in bytes, that is,
// the first element times the stride. An unknown pair of stride and usage is printed and ignored.
template <BufferKind kKind>
void StaticBufferManager<kKind>::Free(uint32_t stride, uint32_t usage, uint32_t length, D3DBuffer* buffer,
                                      uint32_t offset) {
    StrideUsageEntry* entry = s_initialized ? FindStride(stride, usage) : nullptr;
    if (entry == nullptr) {
        QV_PRINT(nullptr, Texts<kKind>::kNotFound, static_cast<void*>(buffer),
                 int(stride), int(offset));
        return;
    }
    // Looks for a free block that ends where the range starts or starts where it ends, and extends
    // it. With 0-100 and 200-300 free, freeing 100-200 first grows one of them, and the loop
    // further down joins the two into 0-300.
    AvailableBlockEntry* grown = nullptr;
    for (AvailableBlockEntry* b = entry->availableList; b != nullptr && grown == nullptr; b = b->next) {
        if (b->buffer != buffer) continue;
        if (b->offset + b->byteSizeRemaining == offset) {
            b->byteSizeRemaining += length;
            grown = b;
        } else if (offset + length == b->offset) {
            b->offset = offset;
            b->byteSizeRemaining += length;
            grown = b;
        }
    }
    // Nothing touches the range, so it becomes a block of its own.
    if (grown == nullptr) {
        AvailableBlockEntry* block = static_cast<AvailableBlockEntry*>(s_blockEntries.Alloc());
        QV_ASSERT_MSG(block, "%s", Texts<kKind>::kNoAvailable);
        if (block == nullptr) return;
        *block = AvailableBlockEntry{offset, length, buffer, nullptr, nullptr};
        PushFront(*entry, block);
        return;
    }
    // Keep merging while another free block of the buffer touches the grown one.
    for (bool merged = true; merged;) {
        merged = false;
        for (AvailableBlockEntry* b = entry->availableList; b != nullptr; b = b->next) {
            // Offsets mean something only within one buffer, so blocks of other buffers are passed
            // over even when the numbers meet.
            if (b == grown || b->buffer != buffer) continue;
            if (b->offset + b->byteSizeRemaining == grown->offset) {
                b->byteSizeRemaining += grown->byteSizeRemaining;
            } else if (grown->offset + grown->byteSizeRemaining == b->offset) {
                b->offset = grown->offset;
                b->byteSizeRemaining += grown->byteSizeRemaining;
            } else {
                continue;
            }
            // The neighbour has taken over the whole range, so the grown record is returned and
            // the neighbour becomes the grown block. The walk then restarts from the head, as a
            // block passed earlier may touch the larger range, and ends after a pass without a
            // merge.
            Unlink(*entry, grown);
            s_blockEntries.Free(grown);
            grown = b;
            merged = true;
            break;
        }
    }
}

// Walks both lists through pointers to the links, so that an item can be removed without tracking
// the one before it. An entry left with no created buffers is removed as well.
template <BufferKind kKind>
void StaticBufferManager<kKind>::Purge() {
    StrideUsageEntry** strideLink = &s_strides;
    while (StrideUsageEntry* entry = *strideLink) {
        CreatedEntry** createdLink = &entry->createdList;
        while (CreatedEntry* created = *createdLink) {
            AvailableBlockEntry* only = nullptr;
            uint32_t blocks = 0;
            // Stops at the second block, since two separate blocks in one buffer mean something
            // between them is in use.
            for (AvailableBlockEntry* b = entry->availableList; b != nullptr && blocks < 2; b = b->next)
                if (b->buffer == created->buffer) {
                    only = b;
                    ++blocks;
                }
            // Buffers know their size, so a free tail after a used head is not taken for empty.
            if (blocks == 1 && only->offset == 0 && only->byteSizeRemaining == created->size) {
                QV_PRINT(nullptr, Texts<kKind>::kPurging, int(created->size),
                         int(entry->stride), int(entry->usage));
                // The block goes before its buffer, so no free block is left pointing to a
                // released buffer.
                Unlink(*entry, only);
                s_blockEntries.Free(only);
                created->buffer->Release();
                *createdLink = created->next;
                s_createdEntries.Free(created);
                // The link already points to the next buffer, so it must not be advanced.
                continue;
            }
            createdLink = &created->next;
        }
        if (entry->createdList == nullptr) {
            QV_ASSERT_MSG(entry->availableList == nullptr,
                          "StrideEntry does not have a created resource list, but has an available entry list - this "
                          "should not happen");
            *strideLink = entry->next;
            s_strideEntries.Free(entry);
            continue;
        }
        strideLink = &entry->next;
    }
}

// Tests that neighbouring free blocks point at each other in every entry's list. A bad link is
// reported and the walk goes on, while a cycle ends it at once. The lists of created buffers are
// not examined.
template <BufferKind kKind>
bool StaticBufferManager<kKind>::Check() {
    bool ok = true;
    for (StrideUsageEntry* entry = s_strides; entry != nullptr; entry = entry->next) {
        AvailableBlockEntry* slow = entry->availableList;
        AvailableBlockEntry* fast = entry->availableList;
        for (AvailableBlockEntry* b = entry->availableList; b != nullptr; b = b->next) {
            const bool linked = (b->previous == nullptr || b->previous->next == b) && (b->next == nullptr || b->next->previous == b);
            QV_ASSERT_MSG(linked, "AvailableBlockEntry::Check failed");
            ok &= linked;
            // This pointer moves two blocks for each one of the slower pointer, so they can only
            // meet if the list loops back. Without that test the walk over a looping list would
            // never end.
            fast = fast && fast->next ? fast->next->next : nullptr;
            slow = slow ? slow->next : nullptr;
            if (fast != nullptr && fast == slow) {
                QV_FAIL_MSG("Cycle detected in StrideUsageEntry::Check");
                return false;
            }
        }
    }
    return ok;
}

// Counts the buffers currently on the lists, so the number falls when Purge releases some.
template <BufferKind kKind>
uint32_t StaticBufferManager<kKind>::NumCreatedBuffers() {
    uint32_t n = 0;
    for (StrideUsageEntry* entry = s_strides; entry != nullptr; entry = entry->next)
        for (CreatedEntry* c = entry->createdList; c != nullptr; c = c->next) ++n;
    return n;
}

// A fully used buffer adds nothing, and one with gaps between used ranges adds one for each gap.
template <BufferKind kKind>
uint32_t StaticBufferManager<kKind>::NumFreeBlocks() {
    uint32_t n = 0;
    for (StrideUsageEntry* entry = s_strides; entry != nullptr; entry = entry->next)
        for (AvailableBlockEntry* b = entry->availableList; b != nullptr; b = b->next) ++n;
    return n;
}

// The member functions are defined in this source file, so both kinds have to be instantiated here
// for other sources to link. A new kind would also need its own Texts.
template class StaticBufferManager<BufferKind::Index>;
template class StaticBufferManager<BufferKind::Vertex>;

}  // namespace qv::graphics
