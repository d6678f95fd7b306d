// The refix copy list.
#include "engine/arena/refix/refix_copy_list.h"

#include <cstring>

#include "engine/core/debug/assert.h"

namespace qv::core::arena {

// Appends a node that has no copy yet; SaveCopy then attaches one, Restore writes it back and
// drops the node, and Free drops whatever is left. Objects are matched by address alone, so an
// object must still sit where it was saved. Nodes and copies share one allocator, which must be
// set first.
RefixCopyList::Node* RefixCopyList::insert(const void* object) {
    if (allocator == nullptr) {
        QV_FAIL_MSG("No allocator defined when inserting node");
        return nullptr;
    }
    auto* node = static_cast<Node*>(allocator->Alloc(sizeof(Node), "RefixCopyList node", 0, alignof(Node)));
    if (node == nullptr) return nullptr;
    *node = Node{nullptr, nullptr, object, 0};
    if (tail != nullptr)
        tail->next = node;
    else
        head = node;
    tail = node;
    return node;
}

bool RefixCopyList::SaveCopy(const void* object, uint32_t length) {
    if (allocator == nullptr) {
        QV_FAIL_MSG("No allocator defined when allocating copy");
        return false;
    }
    // A zero length still asks for one byte, so a null result means that memory failed.
    void* copy = allocator->Alloc(length == 0 ? 1 : length, "RefixCopyList copy", 0, 1);
    if (copy == nullptr) return false;
    if (length != 0) std::memcpy(copy, object, length);
    // The copy exists before the node is linked, so neither allocation can fail and leave a
    // half-filled node in the list.
    Node* node = insert(object);
    if (node == nullptr) {
        allocator->Free(copy);
        return false;
    }
    node->copy = copy;
    node->length = length;
    return true;
}

bool RefixCopyList::Restore(void* object) {
    for (Node* node = head; node != nullptr; node = node->next) {
        if (node->object != object) continue;
        if (node->length != 0) std::memcpy(object, node->copy, node->length);
        // With two copies saved for one object, this call restores the older and the next call the
        // newer. The node is freed here, so the walk cannot go on.
        erase(node);
        return true;
    }
    QV_FAIL_MSG(
        "Can't auto-refix an object that has not been registered for auto-refixing. "
        "This can also be caused by an object being refixed more than once.");
    return false;
}

void RefixCopyList::erase(Node* node) {
    if (node == nullptr) {
        QV_FAIL_MSG("Cannot erase a NULL entry");
        return;
    }
    Node* previous = nullptr;
    Node* it = head;
    while (it != nullptr && it != node) {
        previous = it;
        it = it->next;
    }
    if (it == nullptr) {
        QV_FAIL_MSG("Coundn't find the entry to delete");
        return;
    }
    if (previous != nullptr)
        previous->next = node->next;
    else
        head = node->next;
    // Erasing the only node makes tail null as well; otherwise insert would link through a freed
    // node.
    if (tail == node) tail = previous;
    if (allocator == nullptr) {
        QV_FAIL_MSG("No allocator defined when erasing");
        return;
    }
    if (node->copy != nullptr) allocator->Free(node->copy);
    allocator->Free(node);
}

void RefixCopyList::Free() {
    while (head != nullptr) {
        Node* first = head;
        erase(first);
        if (head == first) break;  // could not free without an allocator
    }
    QV_ASSERT(head != nullptr || !tail);
}

bool RefixCopyList::SetAllocator(IResourceAllocator* newAllocator) {
    if (newAllocator == allocator) return true;
    // erase frees through the current allocator, so a swap while nodes exist would return memory
    // to an allocator that did not supply it.
    if (head != nullptr) {
        QV_ASSERT(!head);
        return false;
    }
    allocator = newAllocator;
    return true;
}

}  // namespace qv::core::arena
