// Handle collection over node blocks.
#include "engine/audio/core/collection.h"

#include <new>

#include "engine/audio/core/system.h"

namespace qv::audio::core {

// Tracks items through nodes that move between a free and a used list, while the blocks holding
// them sit in a third list. AddItem takes a free node, growing the storage if there is none, and
// links it with the handle both ways. Removal has two steps: RemoveItem cuts the links between
// handle and node, then RemoveNode returns the node to the free list and lowers the size; Remove
// does both. The destructor only checks and releases nothing, so the owner must call FreeAll
// first.
Collection::~Collection() {
    QVA_CHECK(mpSystem, mSize == 0, "mSize == 0", "qv::audio::core::Collection::~Collection() - destructor called on non-empty collection");
    QVA_CHECK(mpSystem, mFree.IsEmpty(), "mFree.IsEmpty()", "qv::audio::core::Collection::~Collection() - free list not empty");
    QVA_CHECK(mpSystem, mUsed.IsEmpty(), "mUsed.IsEmpty()", "qv::audio::core::Collection::~Collection() - used list not empty");
    QVA_CHECK(mpSystem, mNodeBlocks.IsEmpty(), "mNodeBlocks.IsEmpty()", "qv::audio::core::Collection::~Collection() - node block list not empty");
}

bool Collection::AddItem(CollectionHandle* pHandle) {
    QVA_CHECK(mpSystem, pHandle != nullptr, "pHandle != 0", "qv::audio::core::Collection::AddItem() - handle may not be null");
    if (pHandle == nullptr) return true;
    QVA_CHECK(mpSystem, pHandle->pNode == nullptr, "pHandle->pNode == 0", "qv::audio::core::Collection::AddItem() - handle already in a collection");
    if (pHandle->pNode != nullptr) return true;
    // Growth is driven by mSize + 1 on top of the present capacity: with items only being added,
    // the blocks hold 1, 3 and 9 nodes, for capacities of 1, 4 and 13.
    if (mFree.IsEmpty() && AddCapacity(mSize + 1)) return true;
    CollectionNode* node = NodeOf(mFree.PopFront());
    QVA_CHECK(mpSystem, node != nullptr, "pNode", "qv::audio::core::Collection::AddItem() - capacity is positive yet no empty nodes are available");
    if (node == nullptr) return true;
    node->pHandle = pHandle;
    pHandle->pNode = node;
    // New items go to the front, so a walk from FirstUsed meets the latest one first.
    mUsed.PushFront(&node->link);
    ++mSize;
    return false;
}

// The returned node is still on the used list and still counted in mSize; the caller must hand it
// to RemoveNode. Null means nothing was changed.
CollectionNode* Collection::RemoveItem(CollectionHandle* pHandle) {
    QVA_CHECK(mpSystem, pHandle != nullptr, "pHandle != 0", "qv::audio::core::Collection::RemoveItem() - handle may not be null");
    if (pHandle == nullptr) return nullptr;
    QVA_CHECK(mpSystem, pHandle->pNode != nullptr, "pHandle->pNode != 0", "qv::audio::core::Collection::RemoveItem() - handle not in a collection");
    if (pHandle->pNode == nullptr) return nullptr;
    QVA_CHECK(mpSystem, pHandle == pHandle->pNode->pHandle, "pHandle == pHandle->pNode->pHandle", "qv::audio::core::Collection::RemoveItem() - handle and node are not mutually referenced");
    QVA_CHECK(mpSystem, Contains(pHandle), "Contains(pHandle)", "qv::audio::core::Collection::RemoveItem() - handle does not reference a node in this collection");
    // The checks above only report, so the same conditions are tested again before anything is
    // modified.
    if (pHandle != pHandle->pNode->pHandle || !ContainsNode(pHandle->pNode)) return nullptr;
    CollectionNode* node = pHandle->pNode;
    node->pHandle = nullptr;
    pHandle->pNode = nullptr;
    return node;
}

// Expects a node that RemoveItem has emptied and that is still on the used list. Returns the
// resulting size, which is unchanged if the node is refused.
int Collection::RemoveNode(CollectionNode* pNode) {
    QVA_CHECK(mpSystem, pNode != nullptr, "pNode != 0", "qv::audio::core::Collection::RemoveNode() - node may not be null");
    if (pNode == nullptr) return mSize;
    QVA_CHECK(mpSystem, pNode->pHandle == nullptr, "pNode->pHandle == 0", "qv::audio::core::Collection::RemoveNode() - node still references a handle");
    QVA_CHECK(mpSystem, ContainsNode(pNode), "Contains(pNode)", "qv::audio::core::Collection::RemoveNode() - node does not belong to this collection");
    if (pNode->pHandle != nullptr || !ContainsNode(pNode)) return mSize;
    mUsed.Remove(&pNode->link);
    mFree.PushFront(&pNode->link);
    return --mSize;
}

void Collection::Remove(CollectionHandle* pHandle) {
    CollectionNode* node = RemoveItem(pHandle);
    if (node != nullptr) RemoveNode(node);
}

// Adds a block of n plus the current capacity, not n nodes. Returns true on failure, with the
// existing blocks and capacity untouched.
bool Collection::AddCapacity(int n) {
    const int newBlockSize = n + mCapacity;
    QVA_CHECK(mpSystem, mSize <= newBlockSize, "mSize <= newBlockSize", "qv::audio::core::Collection::AddCapacity() - resulting block size is smaller than the current number of containted items");
    System* system = mpSystem != nullptr ? mpSystem : System::GetInstance();
    void* memory = system == nullptr ? nullptr
                   : system->Alloc(int(sizeof(NodeBlock) + sizeof(CollectionNode) * newBlockSize),
                                   "qv::audio::core::Collection: NodeBlock", 16);
    QVA_CHECK(mpSystem, memory != nullptr, "pHeader != 0", "qv::audio::core::Collection::SetCapacity() - allocation failed, could not adjust capacity");
    if (memory == nullptr) return true;
    auto* block = new (memory) NodeBlock{};
    block->count = newBlockSize;
    // Blocks are kept oldest first, which is the order in which Compact gives them back.
    mNodeBlocks.PushBack(&block->link);
    CollectionNode* nodes = block->Nodes();
    // Pushing to the front from the last node down makes the free list hand out the block's nodes
    // in ascending address order.
    for (int i = newBlockSize - 1; i >= 0; --i) {
        new (&nodes[i]) CollectionNode{};
        mFree.PushFront(&nodes[i].link);
    }
    mCapacity += newBlockSize;
    return false;
}

bool Collection::InBlock(const CollectionNode* node, NodeBlock* block) const {
    const CollectionNode* first = block->Nodes();
    return node >= first && node < first + block->count;
}

// Tells only whether the node lies in one of the blocks; a free node passes as well. The cost
// grows with the number of blocks.
bool Collection::ContainsNode(const CollectionNode* pNode) const {
    for (CountedLinkNode* b = mNodeBlocks.First(); b != nullptr; b = b->next)
        if (InBlock(pNode, reinterpret_cast<NodeBlock*>(b))) return true;
    return false;
}

bool Collection::Contains(const CollectionHandle* pHandle) const {
    QVA_CHECK(mpSystem, pHandle != nullptr, "pHandle != 0", "qv::audio::core::Collection::Contains() - handle may not be null");
    if (pHandle == nullptr || pHandle->pNode == nullptr) return false;
    return pHandle->pNode->pHandle == pHandle && ContainsNode(pHandle->pNode);
}

// Gives back the oldest block if others exist and at least that block's count of nodes is free
// overall. With blocks of 1, 3 and 9 and 5 items, two calls drop the 1 and the 3, and the third
// returns false. Handles stay valid, but node pointers held by callers may not, and moved items
// change their place in the used list.
bool Collection::Compact() {
    auto* block = reinterpret_cast<NodeBlock*>(mNodeBlocks.First());
    if (block == nullptr || mNodeBlocks.Count() == 1 || mCapacity - mSize < block->count) return false;
    CollectionNode* nodes = block->Nodes();
    // Takes this block's free nodes off the list first, so that the pops below can only yield
    // nodes of other blocks. A null pHandle is read as free here, so Compact must not run between
    // RemoveItem and RemoveNode.
    for (int i = 0; i < block->count; ++i)
        if (nodes[i].pHandle == nullptr) mFree.Remove(&nodes[i].link);
    for (int i = 0; i < block->count; ++i) {
        CollectionHandle* handle = nodes[i].pHandle;
        if (handle == nullptr) continue;
        // Move the item onto a free node of another block.
        mUsed.Remove(&nodes[i].link);
        nodes[i].pHandle = nullptr;
        handle->pNode = nullptr;
        // Cannot run dry: if the block has u items, its own free nodes number count - u, so at
        // least u of the free total lie elsewhere.
        CollectionNode* node = NodeOf(mFree.PopFront());
        node->pHandle = handle;
        handle->pNode = node;
        mUsed.PushFront(&node->link);
    }
    // The block is still the first one, and it must be unlinked before Free because its link lives
    // inside that memory.
    mNodeBlocks.PopFront();
    mCapacity -= block->count;
    System* system = mpSystem != nullptr ? mpSystem : System::GetInstance();
    system->Free(block);
    return true;
}

// Detaches every handle and returns the nodes to the free list; blocks and capacity stay for
// reuse.
void Collection::Clear() {
    while (!mUsed.IsEmpty()) {
        CollectionNode* node = NodeOf(mUsed.First());
        // Null for a node that RemoveItem emptied but RemoveNode has not yet taken.
        if (node->pHandle != nullptr) {
            node->pHandle->pNode = nullptr;
            node->pHandle = nullptr;
        }
        mUsed.Remove(&node->link);
        mFree.PushFront(&node->link);
        --mSize;
    }
    QVA_CHECK(mpSystem, mSize == 0, "mSize == 0", "qv::audio::core::Collection::Clear() - used list is empty yet collection size is non zero");
    mSize = 0;
}

// Clear comes first so that no handle keeps pointing into a freed block, and the free list is
// emptied before the memory behind its links goes. The collection can be filled again afterwards.
void Collection::FreeAll() {
    Clear();
    mFree.Clear();
    System* system = mpSystem != nullptr ? mpSystem : System::GetInstance();
    while (CountedLinkNode* b = mNodeBlocks.PopFront()) system->Free(b);
    mCapacity = 0;
}

}  // namespace qv::audio::core
