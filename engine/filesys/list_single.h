// An intrusive singly linked list: the node type carries its own `mpNext`.
// The list keeps head, tail and count and never owns its nodes. Callers
// guard it with the lock of the structure that holds it.
#pragma once

#include <cstdint>

#include "engine/core/debug/assert.h"

namespace qv::core::filesys::detail {

template <typename Node>
class ListSingle {
  public:
    Node* GetHead() const { return mpHead; }
    Node* GetTail() const { return mpTail; }
    uint32_t GetCount() const { return mNumNodes; }
    bool IsEmpty() const { return mNumNodes == 0; }

    void AddTail(Node* node) {
        node->mpNext = nullptr;
        if (mpTail != nullptr)
            mpTail->mpNext = node;
        else
            mpHead = node;
        mpTail = node;
        ++mNumNodes;
    }

    void AddHead(Node* node) {
        node->mpNext = mpHead;
        mpHead = node;
        if (mpTail == nullptr) mpTail = node;
        ++mNumNodes;
    }

    Node* RemoveHead() {
        Node* node = mpHead;
        if (node == nullptr) return nullptr;
        mpHead = node->mpNext;
        if (mpHead == nullptr) mpTail = nullptr;
        node->mpNext = nullptr;
        --mNumNodes;
        return node;
    }

    // After `after`; at the head when `after` is null.
    void InsertAfter(Node* after, Node* node) {
        if (after == nullptr) {
            AddHead(node);
            return;
        }
        node->mpNext = after->mpNext;
        after->mpNext = node;
        if (mpTail == after) mpTail = node;
        ++mNumNodes;
    }

    // Searches from `start` (the head when null); false when not listed.
    bool Remove(Node* node, Node* start = nullptr) {
        QV_ASSERT_MSG(node != nullptr, "node != NULL");
        if (node == nullptr) return false;
        Node* previous = nullptr;
        Node* current = mpHead;
        if (start != nullptr) {
            while (current != nullptr && current != start) {
                previous = current;
                current = current->mpNext;
            }
        }
        while (current != nullptr && current != node) {
            previous = current;
            current = current->mpNext;
        }
        if (current == nullptr) return false;
        if (previous != nullptr)
            previous->mpNext = node->mpNext;
        else
            mpHead = node->mpNext;
        if (mpTail == node) mpTail = previous;
        node->mpNext = nullptr;
        --mNumNodes;
        return true;
    }

    bool Contains(const Node* node) const {
        for (const Node* current = mpHead; current != nullptr; current = current->mpNext)
            if (current == node) return true;
        return false;
    }

    Node* GetAt(uint32_t index) const {
        QV_ASSERT_MSG(index <= mNumNodes, "index <= mNumNodes");
        Node* current = mpHead;
        while (current != nullptr && index-- > 0) current = current->mpNext;
        return current;
    }

    // Forgets every node without touching them.
    void Clear() {
        mpHead = mpTail = nullptr;
        mNumNodes = 0;
    }

  private:
    Node* mpHead = nullptr;
    Node* mpTail = nullptr;
    uint32_t mNumNodes = 0;
};

}  // namespace qv::core::filesys::detail
