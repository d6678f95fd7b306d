// A pool of fixed-size nodes for objects that queries create and drop in
// large numbers. Nodes come from chunks that the memory manager hands out;
// a freed node goes onto a free list (filled with 0x55 so that use after
// release shows) and is never returned to the manager by itself. The pool
// has no lock: it is used under the engine lock only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kodb/engine/base/kdb_types.h"

namespace Vy::Kodb {

class MemPoolBase {
  public:
    KDbError Init(unsigned nodeSize, int initCount, int growBy);
    KDbError Alloc(void** out);
    void Free(void* node);
    KDbError Destroy();
    KDbError Reset();

    unsigned GetNodeSize() const { return mNodeSize; }
    bool IsInitialised() const { return mNodeSize != 0; }

  private:
    // A chunk: a 16-byte header (its first word links the older chunk),
    // then the nodes.
    static constexpr unsigned kChunkHeader = 16;

    void* mFreeList = nullptr;   // each freed node holds the next in its first word
    uint8_t* mChunkList = nullptr;  // newest chunk
    uint8_t* mNextNode = nullptr;   // next never-used node of the newest chunk
    unsigned mNodeSize = 0;      // multiple of 8, at least a pointer
    int mNodesLeft = 0;
    int mInitCount = 0;
    int mGrowBy = 0;  // 0: never grows
};

template <typename Node>
class MemPool : public MemPoolBase {
  public:
    KDbError Init(int initCount, int growBy) { return MemPoolBase::Init(sizeof(Node), initCount, growBy); }
    using MemPoolBase::Init;
    KDbError Alloc(Node** out) {
        void* node = nullptr;
        const KDbError error = MemPoolBase::Alloc(&node);
        *out = static_cast<Node*>(node);
        return error;
    }
};

}  // namespace Vy::Kodb
