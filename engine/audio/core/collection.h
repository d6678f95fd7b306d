// A collection of handles over nodes carved from ever larger blocks. Items
// embed a CollectionHandle; the collection links handle and node both ways.
// Blocks come from System::Alloc; Compact gives back at most one per call.
#pragma once

#include <cstdint>

#include "engine/audio/core/link_list.h"

namespace qv::audio::core {

class System;
struct CollectionNode;

struct CollectionHandle {
    CollectionNode* pNode = nullptr;
};

struct CollectionNode {
    LinkNode link;  // in the free or the used list
    CollectionHandle* pHandle = nullptr;
};

class Collection {
  public:
    explicit Collection(System* system = nullptr) : mpSystem(system) {}
    ~Collection();
    Collection(const Collection&) = delete;
    Collection& operator=(const Collection&) = delete;

    void SetSystem(System* system) { mpSystem = system; }
    // Returns true on failure (handle not added).
    bool AddItem(CollectionHandle* pHandle);
    CollectionNode* RemoveItem(CollectionHandle* pHandle);
    int RemoveNode(CollectionNode* pNode);
    void Remove(CollectionHandle* pHandle);
    bool AddCapacity(int n);
    bool Contains(const CollectionHandle* pHandle) const;
    bool ContainsNode(const CollectionNode* pNode) const;
    CollectionNode* FirstUsed() const { return NodeOf(mUsed.First()); }
    static CollectionNode* NextUsed(const CollectionNode* node) { return NodeOf(node->link.next); }
    bool Compact();
    void Clear();
    // Clears and gives every block back (the owner's part of destruction).
    void FreeAll();

    int GetSize() const { return mSize; }
    int GetCapacity() const { return mCapacity; }
    int GetNumBlocks() const { return mNodeBlocks.Count(); }

  private:
    struct NodeBlock {
        CountedLinkNode link;
        int32_t count;
        CollectionNode* Nodes() { return reinterpret_cast<CollectionNode*>(this + 1); }
    };
    static CollectionNode* NodeOf(LinkNode* link) { return reinterpret_cast<CollectionNode*>(link); }
    bool InBlock(const CollectionNode* node, NodeBlock* block) const;

    System* mpSystem;
    LinkListWithCount mNodeBlocks;
    LinkList mFree;
    LinkList mUsed;
    int32_t mSize = 0;
    int32_t mCapacity = 0;
};

}  // namespace qv::audio::core
