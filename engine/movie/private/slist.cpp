// qv::SList and qv::SNode. Contract violations are reported with messages
// that begin "VyStruct: "; where the list cannot stay consistent the
// operation then returns -1 and leaves the list as it was.
#include "engine/movie/private/slist.h"

#include <new>

#include "engine/core/debug/assert.h"
#include "engine/stdc/memory_functions.h"

namespace qv {

namespace {

// Nodes hold a vtable pointer: 8-byte alignment here where the 32-bit
// layout asked for 4.
constexpr unsigned kNodeAlignment = alignof(SNode) > 4 ? alignof(SNode) : 4;
// Sort and Permute allocate their arrays of node pointers with kNodeAlignment too, so it must also
// satisfy a pointer's own alignment.
static_assert(alignof(IListNode*) <= kNodeAlignment);

// Const counterpart of SNode::GetDataPtr. The offset is sizeof(SNode), so the node must really be
// an SNode with its item directly behind it; this holds equally for nodes read from another list
// passed in as a sublist.
const uint8_t* ItemBytes(const IListNode* node) {
    return reinterpret_cast<const uint8_t*>(node) + sizeof(SNode);
}

}  // namespace

// ---------------------------------------------------------------- SNode

void* SNode::GetDataPtr() { return reinterpret_cast<uint8_t*>(this) + sizeof(SNode); }

// A node does not know how many item bytes its block has, so the caller must keep size within the
// list's item size.
int SNode::SetData(const void* item, unsigned size, ICloner* cloner) {
    if (item == nullptr) {
        VY_ASSERT_MSG(item != nullptr, "VyStruct: Cannot copy data from a NULL pointer.\n");
        return -1;
    }
    // A zero size counts as failure. A list whose item size is still 0 therefore cannot take an
    // item: MakeNode gets -1 here and gives the block back.
    if (size == 0) return -1;
    void* dest = GetDataPtr();
    // Only -1 from the cloner means failure; any other result, say 1, is turned into 0 so that
    // callers can simply test for nonzero.
    if (cloner != nullptr) return cloner->Clone(dest, item, size) == -1 ? -1 : 0;
    qv::core::stdc::MemoryCopy(dest, item, size);
    return 0;
}

// Mirror of SetData: the item bytes go out to the caller's buffer, which must have room for size
// bytes, and size must not exceed what the node holds.
int SNode::GetData(void* item, unsigned size, ICloner* cloner) const {
    if (item == nullptr) {
        VY_ASSERT_MSG(item != nullptr, "VyStruct: Cannot copy data to a NULL pointer.\n");
        return -1;
    }
    if (size == 0) return -1;
    const void* src = ItemBytes(this);
    if (cloner != nullptr) return cloner->Clone(item, src, size) == -1 ? -1 : 0;
    qv::core::stdc::MemoryCopy(item, src, size);
    return 0;
}

// The sorter hands over addresses of array slots, not items. Each slot holds a node pointer, so
// one dereference yields the node and ItemBytes then yields the item that the user's comparator
// expects.
Relation SListSortExtractor::Compare(const void* a, const void* b) {
    VY_ASSERT_MSG(userComp != NULL, "VyStruct: Subcomparator not set in SList::Sort.\n");
    if (userComp == nullptr) return kRelationEqual;
    const IListNode* nodeA = *static_cast<const IListNode* const*>(a);
    const IListNode* nodeB = *static_cast<const IListNode* const*>(b);
    return userComp->Compare(ItemBytes(nodeA), ItemBytes(nodeB));
}

// ---------------------------------------------------------------- SList

SList::SList(Vy::Allocator::ICoreAllocator* allocator, unsigned itemSize, uint32_t tag)
    : mAllocator(allocator), mItemSize(itemSize), mTag(tag) {}

// Frees the nodes without running an IDestructor on their items. An owner whose items hold
// resources must call Clear with its destructor first.
SList::~SList() { Clear(nullptr); }

// The insertions get their nodes here before they touch any link, so a null result lets them
// return with the list consistent. Requires copySize <= mItemSize; CheckSublist ensures this for
// items that come from another list.
IListNode* SList::MakeNode(const void* item, unsigned copySize, ICloner* cloner) {
    if (mAllocator == nullptr) return nullptr;
    void* block = mAllocator->Alloc(sizeof(SNode) + mItemSize, "SNode", 0, kNodeAlignment);
    if (block == nullptr) return nullptr;
    // Construction sets next to null, and Append and MakeChain rely on that to end the list
    // without a further SetNext.
    SNode* node = new (block) SNode();
    // An item from a list with smaller items leaves a gap at the end. With mItemSize 12 and
    // copySize 8, bytes 8 to 11 are zeroed, so byte comparison in Find never reads leftover
    // memory.
    if (copySize < mItemSize)
        qv::core::stdc::MemoryFill8(static_cast<uint8_t*>(node->GetDataPtr()) + copySize, 0, mItemSize - copySize);
    // The node came from placement new, so undoing it takes two steps: run the destructor, then
    // return the block to the allocator.
    if (node->SetData(item, copySize, cloner) != 0) {
        node->~SNode();
        mAllocator->Free(block, 0);
        return nullptr;
    }
    return node;
}

// Leaves links, length and item alone: callers must unlink the node, read its next pointer and run
// any IDestructor beforehand. The block goes to the current mAllocator, so the allocator must not
// be changed while the list holds nodes.
void SList::FreeNode(IListNode* node) {
    node->~IListNode();
    mAllocator->Free(node, 0);
}

IListNode* SList::GetNode(unsigned index) const {
    // This also rejects an empty list, which keeps mLength - 1 below from wrapping around at 0.
    if (index >= mLength) return nullptr;
    // The last node is answered from mTail without a walk; other positions cost index steps from
    // the head.
    if (index == mLength - 1) return mTail;
    IListNode* node = mHead;
    for (unsigned i = 0; i < index && node != nullptr; ++i) node = node->GetNext();
    VY_ASSERT_MSG(node != NULL, "VyStruct: SList linkage error in GetNode().\n");
    return node;
}

// Walks from the head, since nodes have no back link. Null can mean either that the node is the
// head or that it is not in this list, so callers compare with mHead to tell the two apart.
IListNode* SList::GetPrev(const IListNode* node) const {
    if (node == nullptr) {
        VY_ASSERT_MSG(node != NULL, "VyStruct: NULL node passed to SList::GetPrev().\n");
        return nullptr;
    }
    if (mHead == nullptr || node == mHead) return nullptr;
    for (IListNode* walk = mHead; walk != nullptr; walk = walk->GetNext())
        if (walk->GetNext() == node) return walk;
    VY_ASSERT_MSG(false, "VyStruct: Attempt to find predecessor of SList node from another list instance.\n");
    return nullptr;
}

// Compares node addresses, not item contents, and may walk the whole list.
bool SList::IsMember(const IListNode* node) const {
    if (node == nullptr) {
        VY_ASSERT_MSG(node != NULL, "VyStruct: NULL argument to SList::IsMember.\n");
        return false;
    }
    for (IListNode* walk = mHead; walk != nullptr; walk = walk->GetNext())
        if (walk == node) return true;
    return false;
}

// Returns the first match in list order. The searched item is the comparator's first argument and
// the stored item its second.
IListNode* SList::Find(const void* item, IComparator* comparator) const {
    for (IListNode* walk = mHead; walk != nullptr; walk = walk->GetNext()) {
        if (comparator != nullptr) {
            if (comparator->Compare(item, ItemBytes(walk)) == kRelationEqual) return walk;
        } else {
            // Without a comparator the match is bytewise over mItemSize bytes, so padding inside a
            // struct counts too. With an item size of 4, i stops at the first differing byte and
            // only reaching 4 is a match.
            const uint8_t* a = static_cast<const uint8_t*>(item);
            const uint8_t* b = ItemBytes(walk);
            unsigned i = 0;
            while (i < mItemSize && a[i] == b[i]) ++i;
            if (i == mItemSize) return walk;
        }
    }
    return nullptr;
}

// ------------------------------------------------- single-item insertion

int SList::Append(const void* item, ICloner* cloner) {
    IListNode* node = MakeNode(item, mItemSize, cloner);
    if (node == nullptr) return -1;
    if (mTail != nullptr) {
        mTail->SetNext(node);
    } else {
        VY_ASSERT_MSG((mHead == NULL) && (mLength == 0), "VyStruct: Bookkeeping error detected in SList::Append.\n");
        mHead = node;
    }
    mTail = node;
    ++mLength;
    return 0;
}

int SList::Prepend(const void* item, ICloner* cloner) {
    IListNode* node = MakeNode(item, mItemSize, cloner);
    if (node == nullptr) return -1;
    // On an empty list mHead is null, so the new node correctly ends the list and also becomes the
    // tail below.
    node->SetNext(mHead);
    if (mHead == nullptr) {
        VY_ASSERT_MSG((mTail == NULL) && (mLength == 0), "VyStruct: Bookkeeping error detected in SList::Prepend.\n");
        mTail = node;
    }
    mHead = node;
    ++mLength;
    return 0;
}

int SList::InsertBefore(const void* item, IListNode* beforeMe, ICloner* cloner) {
    if (mLength == 0) {
        VY_ASSERT_MSG(mLength != 0, "VyStruct: InsertBefore cannot operate on an empty SList.\n");
        return -1;
    }
    IListNode* prev = nullptr;
    // After this block a null prev can only mean that beforeMe is the head. A null beforeMe or a
    // node of another list has no predecessor here and fails before anything is allocated.
    if (beforeMe != mHead) {
        prev = GetPrev(beforeMe);
        if (prev == nullptr) {
            VY_ASSERT_MSG(beforeMe == mHead, "VyStruct: No predecessor found in SList::InsertBefore.\n");
            return -1;
        }
    }
    IListNode* node = MakeNode(item, mItemSize, cloner);
    if (node == nullptr) return -1;
    // mTail needs no update: the new node goes in front of an existing one, so it can never be
    // last.
    node->SetNext(beforeMe);
    if (prev == nullptr)
        mHead = node;
    else
        prev->SetNext(node);
    ++mLength;
    return 0;
}

int SList::InsertAfter(const void* item, IListNode* afterMe, ICloner* cloner) {
    if (afterMe == nullptr || !IsMember(afterMe)) {
        VY_ASSERT_MSG(false, "VyStruct: Attempt to InsertAfter a node not owned by this SList.\n");
        return -1;
    }
    IListNode* node = MakeNode(item, mItemSize, cloner);
    if (node == nullptr) return -1;
    // The new node must take over afterMe's successor before afterMe is redirected, or the rest of
    // the list would be lost.
    node->SetNext(afterMe->GetNext());
    afterMe->SetNext(node);
    if (afterMe == mTail) mTail = node;
    ++mLength;
    return 0;
}

int SList::InsertAt(const void* item, unsigned index, ICloner* cloner) {
    // Valid positions are 0 to mLength inclusive. With three nodes, index 3 adds at the end and
    // index 4 fails.
    if (index > mLength) return -1;
    if (index == mLength && index != 0 && mTail == nullptr) {
        VY_ASSERT_MSG(mTail != NULL, "VyStruct: Logic error in SList::InsertAt(item).\n");
        return -1;
    }
    IListNode* prev = nullptr;
    // Confirms that a predecessor exists before allocating. SpliceAt looks it up again itself; the
    // two ends need none.
    if (index != 0 && index != mLength) {
        prev = GetNode(index - 1);
        if (prev == nullptr) {
            VY_ASSERT_MSG(prev != NULL, "VyStruct: GetNode failed in InsertAt.\n");
            return -1;
        }
    }
    IListNode* node = MakeNode(item, mItemSize, cloner);
    if (node == nullptr) return -1;
    // A single node is a chain whose first and last are the same.
    SpliceAt(node, node, 1, index);
    return 0;
}

int SList::InsertSorted(const void* item, IComparator* comparator, ICloner* cloner) {
    IListNode* node = MakeNode(item, mItemSize, cloner);
    if (node == nullptr) return -1;
    IListNode* prev = nullptr;
    IListNode* walk = mHead;
    // Moves past nodes that are less than or equal to the item, so a new item lands after its
    // equals: inserting 5 into 2, 5, 5, 9 stops at 9. The list must already be in this
    // comparator's order, and the comparator must be non-null unless the list is empty.
    while (walk != nullptr && comparator->Compare(item, ItemBytes(walk)) != kRelationLess) {
        prev = walk;
        walk = walk->GetNext();
    }
    node->SetNext(walk);
    if (prev == nullptr)
        mHead = node;
    else
        prev->SetNext(node);
    // A null walk means that the search ran off the end, which includes the empty list, so the new
    // node is last.
    if (walk == nullptr) mTail = node;
    ++mLength;
    return 0;
}

// ----------------------------------------------------- sublist insertion

int SList::CheckSublist(const IList* other, const char* largerMessage) const {
    // Tested before the item sizes, so an empty list succeeds as a no-op even if its item size is
    // larger. Callers return a result of 0 or -1 unchanged.
    if (other->GetLength() == 0) return 0;
    const unsigned otherSize = other->GetItemSize();
    [[maybe_unused]] const unsigned dataSize = mItemSize;
    // Only larger items are refused, as they would not fit in a node; smaller ones are accepted
    // and padded by MakeNode.
    if (otherSize > mItemSize) {
        VY_ASSERT_MSG(otherSize <= dataSize, "%s", largerMessage);
        return -1;
    }
    return 1;
}

// Copies into a separate chain first, so that a failure halfway leaves this list untouched. An
// empty source would yield null ends, which the callers could not link; they rule it out with
// CheckSublist.
int SList::MakeChain(const IList* other, ICloner* cloner, IListNode** first, IListNode** last) {
    IListNode* head = nullptr;
    IListNode* tail = nullptr;
    const unsigned copySize = other->GetItemSize();
    for (IListNode* src = other->GetHead(); src != nullptr; src = src->GetNext()) {
        IListNode* node = MakeNode(ItemBytes(src), copySize, cloner);
        if (node == nullptr) {
            // The chain is not linked to the list yet, so undoing it means freeing just the copies
            // made so far, reading each next pointer before its node goes.
            while (head != nullptr) {
                IListNode* next = head->GetNext();
                FreeNode(head);
                head = next;
            }
            return -1;
        }
        if (tail == nullptr)
            head = node;
        else
            tail->SetNext(node);
        tail = node;
    }
    *first = head;
    *last = tail;
    return 0;
}

// Expects count to equal the number of nodes from first to last, and index to be at most mLength.
// Splicing X, Y into A, B, C at index 1 finds A, links Y to B and A to X, giving A, X, Y, B, C and
// length 5.
void SList::SpliceAt(IListNode* first, IListNode* last, unsigned count, unsigned index) {
    // Index 0 is tested first because on an empty list it also equals mLength, and the append
    // branch would then dereference a null mTail.
    if (index == 0) {
        last->SetNext(mHead);
        if (mHead == nullptr) mTail = last;
        mHead = first;
    } else if (index == mLength) {
        mTail->SetNext(first);
        last->SetNext(nullptr);
        mTail = last;
    } else {
        // GetNode checks against mLength, so the length is raised only after this lookup.
        IListNode* prev = GetNode(index - 1);
        last->SetNext(prev->GetNext());
        prev->SetNext(first);
    }
    mLength += count;
}

int SList::Append(const IList* other, ICloner* cloner) {
    if (other == nullptr) return -1;
    const int check = CheckSublist(other, "VyStruct: Cannot append a list containing larger items.\n");
    if (check <= 0) return check;
    // Items are linked as they are made: those added before a failure stay.
    const unsigned copySize = other->GetItemSize();
    for (IListNode* src = other->GetHead(); src != nullptr; src = src->GetNext()) {
        IListNode* node = MakeNode(ItemBytes(src), copySize, cloner);
        if (node == nullptr) return -1;
        if (mTail != nullptr) {
            mTail->SetNext(node);
        } else {
            VY_ASSERT_MSG(mTail != NULL || mHead == NULL, "VyStruct: Logic error in SList::Append(sublist).\n");
            mHead = node;
        }
        // Tail and length advance with each item, so the list is consistent whenever the loop
        // returns early.
        mTail = node;
        ++mLength;
    }
    return 0;
}

int SList::Prepend(const IList* other, ICloner* cloner) {
    if (other == nullptr) return -1;
    const int check = CheckSublist(other, "VyStruct: Cannot prepend a list containing larger items.\n");
    if (check <= 0) return check;
    const unsigned copySize = other->GetItemSize();
    IListNode* lastNew = nullptr;
    for (IListNode* src = other->GetHead(); src != nullptr; src = src->GetNext()) {
        IListNode* node = MakeNode(ItemBytes(src), copySize, cloner);
        // As with the sublist Append, copies linked before a failure stay in the list.
        if (node == nullptr) return -1;
        // The first copy becomes the head and each later one goes behind the previous copy, which
        // keeps the source order. Prepending A, B to C, D gives A, C, D and then A, B, C, D.
        if (lastNew == nullptr) {
            node->SetNext(mHead);
            if (mHead == nullptr) mTail = node;
            mHead = node;
        } else {
            node->SetNext(lastNew->GetNext());
            lastNew->SetNext(node);
            // True only if the list was empty at the start; otherwise the old nodes still follow
            // the copies and the tail stays.
            if (lastNew == mTail) mTail = node;
        }
        lastNew = node;
        ++mLength;
    }
    return 0;
}

int SList::InsertBefore(const IList* sublist, IListNode* beforeMe, ICloner* cloner) {
    if (sublist == nullptr) {
        VY_ASSERT_MSG(sublist != NULL, "VyStruct: NULL sublist passed to SList::InsertBefore().\n");
        return -1;
    }
    const int check = CheckSublist(sublist, "VyStruct: Cannot insert a list containing larger items.\n");
    // An empty sublist returns 0 here, before beforeMe is looked at, so even a null position
    // succeeds in that case.
    if (check <= 0) return check;
    IListNode* prev = nullptr;
    // Null is tested separately because on an empty list it would equal mHead and pass for the
    // head. Inserting before nothing is refused; InsertAt with index 0 is the way to fill an empty
    // list.
    if (beforeMe == nullptr || beforeMe != mHead) {
        prev = beforeMe != nullptr ? GetPrev(beforeMe) : nullptr;
        if (prev == nullptr) {
            VY_ASSERT_MSG(beforeMe == mHead, "VyStruct: No predecessor found in SList::InsertBefore.\n");
            return -1;
        }
    }
    IListNode* first = nullptr;
    IListNode* last = nullptr;
    if (MakeChain(sublist, cloner, &first, &last) != 0) return -1;
    // The chain's end is joined first and the list is redirected to its start afterwards. The tail
    // cannot change, since beforeMe still follows the chain.
    last->SetNext(beforeMe);
    if (prev == nullptr)
        mHead = first;
    else
        prev->SetNext(first);
    mLength += sublist->GetLength();
    return 0;
}

int SList::InsertAfter(const IList* sublist, IListNode* afterMe, ICloner* cloner) {
    if (sublist == nullptr) {
        VY_ASSERT_MSG(sublist != NULL, "VyStruct: NULL sublist passed to SList::InsertAfter().\n");
        return -1;
    }
    const int check = CheckSublist(sublist, "VyStruct: Cannot insert a list containing larger items.\n");
    if (check <= 0) return check;
    // Membership is checked before copying, so a bad position costs a walk but no allocations.
    if (afterMe == nullptr || !IsMember(afterMe)) {
        VY_ASSERT_MSG(false, "VyStruct: Attempt to insert sublist after a node that is not a member of this SList.\n");
        return -1;
    }
    IListNode* first = nullptr;
    IListNode* last = nullptr;
    if (MakeChain(sublist, cloner, &first, &last) != 0) return -1;
    last->SetNext(afterMe->GetNext());
    afterMe->SetNext(first);
    // Inserting after the old tail makes the chain's last node the new one.
    if (afterMe == mTail) mTail = last;
    mLength += sublist->GetLength();
    return 0;
}

int SList::InsertAt(const IList* sublist, unsigned index, ICloner* cloner) {
    if (sublist == nullptr) {
        VY_ASSERT_MSG(sublist != NULL, "VyStruct: NULL sublist passed to SList::InsertAt().\n");
        return -1;
    }
    // The range check comes before the sublist check, so an index past the end fails even for an
    // empty sublist.
    if (index > mLength) return -1;
    const int check = CheckSublist(sublist, "VyStruct: Cannot insert a list containing larger items.\n");
    if (check <= 0) return check;
    IListNode* first = nullptr;
    IListNode* last = nullptr;
    if (MakeChain(sublist, cloner, &first, &last) != 0) return -1;
    SpliceAt(first, last, sublist->GetLength(), index);
    return 0;
}

// Interleaves copies of the sublist's items in one pass over both lists; sublist itself is not
// relinked. Both lists must already be in the comparator's order, and the comparator must not be
// null if this list and the sublist both have items.
int SList::Merge(const IList* sublist, IComparator* comparator, ICloner* cloner) {
    if (sublist == nullptr) {
        VY_ASSERT_MSG(sublist != NULL, "VyStruct: NULL list passed to SList::Merge().\n");
        return -1;
    }
    const int check = CheckSublist(sublist, "VyStruct: Cannot merge a list containing larger items.\n");
    if (check <= 0) return check;
    IListNode* chain = nullptr;
    IListNode* chainLast = nullptr;
    if (MakeChain(sublist, cloner, &chain, &chainLast) != 0) return -1;
    IListNode* prev = nullptr;
    IListNode* walk = mHead;
    while (chain != nullptr && walk != nullptr) {
        // Strictly less is required, so existing items stay ahead of equal new ones. Merging 4, 7
        // into 1, 4, 6 passes 1 and 4, puts the new 4 before 6, passes 6 and leaves 7 for the step
        // after the loop.
        if (comparator->Compare(ItemBytes(chain), ItemBytes(walk)) == kRelationLess) {
            // Saved before SetNext overwrites it, or the rest of the chain would be lost. walk
            // stays where it is, as the next chain node may belong before the same item.
            IListNode* nextChain = chain->GetNext();
            chain->SetNext(walk);
            if (prev == nullptr)
                mHead = chain;
            else
                prev->SetNext(chain);
            prev = chain;
            chain = nextChain;
        } else {
            prev = walk;
            walk = walk->GetNext();
        }
    }
    // What remains of the chain sorts after the existing items and is already linked, so attaching
    // its first node is enough. If nothing remains, the last copy went in front of an existing
    // node and mTail is still right.
    if (chain != nullptr) {
        if (prev == nullptr)
            mHead = chain;
        else
            prev->SetNext(chain);
        mTail = chainLast;
    }
    mLength += sublist->GetLength();
    return 0;
}

// --------------------------------------------------------------- removal

int SList::Remove(IListNode* node, IDestructor* destructor) {
    if (node == nullptr) return -1;
    IListNode* prev = node == mHead ? nullptr : GetPrev(node);
    if (prev == nullptr) {
        // GetPrev gives null for a foreign node as well as for the head, so this comparison
        // decides whether the node belongs to the list.
        if (node != mHead) {
            VY_ASSERT_MSG(node == mHead, "VyStruct: Node to be removed is not a member of this SList.\n");
            return -1;
        }
        mHead = node->GetNext();
        if (mHead == nullptr) mTail = nullptr;
    } else {
        prev->SetNext(node->GetNext());
        if (node == mTail) mTail = prev;
    }
    // The node is already unlinked here, but its block is still valid, so the destructor can read
    // the item before FreeNode releases it.
    if (destructor != nullptr) destructor->Destroy(node->GetDataPtr());
    --mLength;
    FreeNode(node);
    return 0;
}

// Unlinks matches in one pass using a trailing prev pointer. The item must not lie inside a node
// of this list, because it is still compared after matching nodes have been freed.
int SList::Remove(void* item, IComparator* comparator, IDestructor* destructor) {
    VY_ASSERT_MSG(comparator != NULL, "VyStruct: Logic error in Remove().\n");
    if (comparator == nullptr) return 0;
    IListNode* prev = nullptr;
    IListNode* walk = mHead;
    while (walk != nullptr) {
        // Read up front, because walk may be freed before the loop advances.
        IListNode* next = walk->GetNext();
        if (comparator->Compare(item, ItemBytes(walk)) == kRelationEqual) {
            if (destructor != nullptr) destructor->Destroy(walk->GetDataPtr());
            if (prev == nullptr)
                mHead = next;
            else
                prev->SetNext(next);
            // prev is the last node kept, or null if none was, so removing the sole node also
            // clears the tail.
            if (walk == mTail) mTail = prev;
            FreeNode(walk);
            --mLength;
        } else {
            // prev moves only past nodes that stay. Removing 7 from 7, 7, 3, 7 makes 3 the head,
            // then prev, and finally the tail.
            prev = walk;
        }
        walk = next;
    }
    return 0;
}

// Leaves allocator, item size and tag in place, so the list can be filled again. On an empty list
// the allocator is not touched, which lets a list that never had one be destroyed.
void SList::Clear(IDestructor* destructor) {
    IListNode* walk = mHead;
    while (walk != nullptr) {
        IListNode* next = walk->GetNext();
        // The destructor must not use this list: mHead and mLength are reset only after the loop
        // and may refer to nodes already freed.
        if (destructor != nullptr) destructor->Destroy(walk->GetDataPtr());
        FreeNode(walk);
        walk = next;
    }
    mHead = nullptr;
    mTail = nullptr;
    mLength = 0;
}

// ------------------------------------------------------------ reordering

int SList::Reverse() {
    if (mLength < 2) return 0;
    if (mHead == nullptr) {
        VY_ASSERT_MSG(mHead != NULL, "VyStruct: Logic error in SList::Reverse.\n");
        return 0;
    }
    // Turns each link around in one pass. For A, B, C, A gets a null next, B points to A and C to
    // B; the loop ends with prev at C, the new head.
    IListNode* prev = nullptr;
    IListNode* walk = mHead;
    while (walk != nullptr) {
        IListNode* next = walk->GetNext();
        walk->SetNext(prev);
        prev = walk;
        walk = next;
    }
    // The old head must be stored as the tail before mHead is overwritten.
    mTail = mHead;
    mHead = prev;
    return 0;
}

// Sorts an array of node pointers and relinks the nodes in that order. Items do not move in
// memory, so node pointers held by callers stay valid. Whether equal items keep their order
// depends on the sorter.
int SList::Sort(ISorter* sorter, IComparator* comparator) {
    if (sorter == nullptr) {
        VY_ASSERT_MSG(sorter != NULL, "VyStruct: Null sorter passed to SList::Sort().\n");
        return -1;
    }
    if (comparator == nullptr) {
        VY_ASSERT_MSG(comparator != NULL, "VyStruct: Null comparator passed to SList::Sort().\n");
        return -1;
    }
    if (mLength < 2) return 0;
    SListSortExtractor extractor;
    // The extractor sits between the sorter, which sees pointer slots, and the caller's
    // comparator, which expects items.
    extractor.userComp = comparator;
    auto** nodes = static_cast<IListNode**>(mAllocator->Alloc(sizeof(IListNode*) * mLength, "SList::Sort temp", 0, kNodeAlignment));
    if (nodes == nullptr) {
        VY_ASSERT_MSG(nodes != NULL, "VyStruct: Memory allocation failure in SList::Sort().\n");
        return -1;
    }
    unsigned i = 0;
    for (IListNode* walk = mHead; walk != nullptr && i < mLength; walk = walk->GetNext()) nodes[i++] = walk;
    VY_ASSERT_MSG(i == mLength, "VyStruct: Bookkeeping error detected in SList::Sort().\n");
    const int result = sorter->Sort(nodes, mLength, sizeof(IListNode*), &extractor);
    // No link has changed up to this point, so if the sorter fails the list keeps its old order
    // and the array is simply dropped.
    if (result == 0) {
        for (unsigned k = 0; k + 1 < mLength; ++k) nodes[k]->SetNext(nodes[k + 1]);
        // The node now last may have had a successor before, so its link must be cut or the list
        // could loop.
        nodes[mLength - 1]->SetNext(nullptr);
        mHead = nodes[0];
        mTail = nodes[mLength - 1];
    }
    mAllocator->Free(nodes, 0);
    return result;
}

// The table must have mLength entries that name each position exactly once.
int SList::Permute(const unsigned* table) {
    if (table == nullptr) {
        VY_ASSERT_MSG(table != NULL, "VyStruct: Null table passed to SList::Permute().\n");
        return -1;
    }
    // Unlike Sort and Reverse, which return 0 for a list of fewer than two nodes, this reports
    // failure.
    if (mLength < 2) return -1;
    auto** nodes =
        static_cast<IListNode**>(mAllocator->Alloc(sizeof(IListNode*) * mLength, "SList::Permute temp", 0, kNodeAlignment));
    if (nodes == nullptr) {
        VY_ASSERT_MSG(nodes != NULL, "VyStruct: Memory allocation failure in SList::Permute().\n");
        return -1;
    }
    // A null slot means that the position is still free; the duplicate test below depends on this.
    qv::core::stdc::MemoryFill8(nodes, 0, static_cast<uint32_t>(sizeof(IListNode*) * mLength));
    unsigned i = 0;
    for (IListNode* walk = mHead; walk != nullptr; walk = walk->GetNext(), ++i) {
        // With the table 2, 0, 1 and the list A, B, C, A goes to slot 2, B to slot 0 and C to slot
        // 1, giving B, C, A.
        const unsigned j = table[i];
        if (j >= mLength) {
            VY_ASSERT_MSG(j < mLength, "VyStruct: Permutation table contains out-of-range values.\n");
            mAllocator->Free(nodes, 0);
            return -1;
        }
        // mLength entries that are in range and never repeat must fill each slot, so the relinking
        // below meets no null pointer.
        if (nodes[j] != nullptr) {
            VY_ASSERT_MSG(nodes[j] == NULL, "VyStruct: Permutation table contains duplicate values.\n");
            mAllocator->Free(nodes, 0);
            return -1;
        }
        nodes[j] = walk;
    }
    // Links change only once the whole table has passed, so the error returns above leave the old
    // order intact.
    for (unsigned k = 0; k + 1 < mLength; ++k) nodes[k]->SetNext(nodes[k + 1]);
    nodes[mLength - 1]->SetNext(nullptr);
    mHead = nodes[0];
    mTail = nodes[mLength - 1];
    mAllocator->Free(nodes, 0);
    return 0;
}

}  // namespace qv
