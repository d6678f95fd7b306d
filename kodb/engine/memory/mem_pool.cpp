// Node pools over chunks of the engine memory manager.
#include "kodb/engine/memory/mem_pool.h"

#include <cstring>

#include "kodb/engine/base/kdb_assert.h"
#include "kodb/engine/base/print.h"
#include "kodb/engine/memory/memory_manager.h"

namespace Vy::Kodb {

// Rounds the node size up to a multiple of 8 and takes the first chunk: a nodeSize of 20 becomes
// 24, and an initCount of 3 becomes 10, so 10 * 24 + 16 = 256 bytes are requested. The old chunk
// list is overwritten, so a pool in use must go through Destroy first, as Reset does.
KDbError MemPoolBase::Init(unsigned nodeSize, int initCount, int growBy) {
    KDB_ASSERT(initCount != 0, "initCount != 0");
    KDB_ASSERT(nodeSize != 0, "0 != size");
    KDB_ASSERT(growBy != 1, "1 != iGrowBy");
    if (initCount < 5) {
        KDbPrintf("MemPool(): WARNING:  initCount < 5.  Changed to 10.\n");
        initCount = 10;
    }
    if (growBy < 0) growBy = 0;
    // Nodes are kept 8-aligned so that any engine object fits in one.
    unsigned size = (nodeSize + 7u) & ~7u;
    if (size < sizeof(void*)) size = sizeof(void*);
    mNodeSize = size;
    mFreeList = nullptr;
    mInitCount = initCount;
    mGrowBy = growBy;
    MemLabel label(KDB_MEMINFO_POOLINIT);
    auto* chunk = static_cast<uint8_t*>(KDB_ALLOC(size_t(initCount) * size + kChunkHeader));
    if (chunk == nullptr) {
        mChunkList = nullptr;
        mNextNode = nullptr;
        mNodesLeft = 0;
        return KDB_ERROR_NOMEMORY;
    }
    *reinterpret_cast<uint8_t**>(chunk) = nullptr;
    mChunkList = chunk;
    mNextNode = chunk + kChunkHeader;
    mNodesLeft = initCount;
    return KDB_ERROR_NONE;
}

// Serves freed nodes first, then unused nodes of the newest chunk, then a new chunk. Growing
// happens only at mNodesLeft == 0, so moving mNextNode to the new chunk strands no node. Contents
// are not cleared.
KDbError MemPoolBase::Alloc(void** out) {
    *out = nullptr;
    if (mFreeList != nullptr) {
        void* node = mFreeList;
        std::memcpy(&mFreeList, node, sizeof mFreeList);
        *out = node;
        return KDB_ERROR_NONE;
    }
    if (mNodesLeft == 0) {
        if (mGrowBy == 0 || mNodeSize == 0) {
            KDB_FAIL("Kodb: Out of nodes, see _KdbMemPoolInit()");
            return KDB_ERROR_NOMEMORY;
        }
        MemLabel label(KDB_MEMINFO_POOLGROW);
        auto* chunk = static_cast<uint8_t*>(KDB_ALLOC(size_t(mGrowBy) * mNodeSize + kChunkHeader));
        if (chunk == nullptr) {
            KDbPrintf("KDbExtMemFree() returned %d", int(KDB_ERROR_NOMEMORY));
            KDB_FAIL("Error in allocating memory");
            return KDB_ERROR_NOMEMORY;
        }
        *reinterpret_cast<uint8_t**>(chunk) = mChunkList;
        mChunkList = chunk;
        mNextNode = chunk + kChunkHeader;
        mNodesLeft = mGrowBy;
    }
    *out = mNextNode;
    mNextNode += mNodeSize;
    --mNodesLeft;
    return KDB_ERROR_NONE;
}

void MemPoolBase::Free(void* node) {
    if (node == nullptr) return;
    KDB_ASSERT(node != mFreeList, "pBlock != mFreeList");
    // Linking the head node to itself would make Alloc return the same node over and over.
    if (node == mFreeList) return;
    // The fill comes before the link is written, since the link occupies the node's first bytes.
    std::memset(node, 0x55, mNodeSize);
    std::memcpy(node, &mFreeList, sizeof mFreeList);
    mFreeList = node;
}

// Every node handed out becomes invalid, and no destructors run. The node size and both counts are
// kept because Reset passes them to Init again.
KDbError MemPoolBase::Destroy() {
    mFreeList = nullptr;
    mNextNode = nullptr;
    mNodesLeft = 0;
    while (mChunkList != nullptr) {
        uint8_t* older = *reinterpret_cast<uint8_t**>(mChunkList);
        // A null link marks the oldest chunk, which is sized by mInitCount; later ones hold
        // mGrowBy nodes.
        const int count = older == nullptr ? mInitCount : mGrowBy;
        KDbFree(mChunkList, int(size_t(count) * mNodeSize + kChunkHeader));
        mChunkList = older;
    }
    return KDB_ERROR_NONE;
}

KDbError MemPoolBase::Reset() {
    Destroy();
    return Init(mNodeSize, mInitCount, mGrowBy);
}

}  // namespace Vy::Kodb
