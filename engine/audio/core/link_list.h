// Intrusive lists of the audio core. The nodes live inside their owners; an
// owner is found from its node by subtracting the node's offset. Neither list
// allocates.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/audio/core/audio_check.h"

namespace qv::audio::core {

// Both lists thread pointers through nodes that their owners hold, so linking copies nothing and a
// node must stay alive while it is linked. The doubly linked list unlinks a node through its
// neighbours without a search; the counted one walks from the head to do so, but can append at the
// tail. One node has one set of links and so fits in one list at a time. No call takes a lock.
struct LinkNode {
    LinkNode* next = nullptr;
    LinkNode* prev = nullptr;
};

// Doubly linked, head pointer only.
class LinkList {
  public:
    void PushFront(LinkNode* node) {
        QVA_CLIB_CHECK(node != nullptr, "pnode");
        if (node == nullptr) return;
        node->prev = nullptr;
        node->next = mpHead;
        if (mpHead != nullptr) mpHead->prev = node;
        mpHead = node;
    }
    // The node must belong to this list: the neighbours are joined through its own links, with no
    // search. A node without a prev is the head, so the head moves on to its next.
    void Remove(LinkNode* node) {
        QVA_CLIB_CHECK(mpHead != nullptr, "phead");
        if (mpHead == nullptr || node == nullptr) return;
        if (node->prev != nullptr) node->prev->next = node->next;
        if (node->next != nullptr) node->next->prev = node->prev;
        if (mpHead == node) mpHead = node->next;
        // Clears the links, so a loop that removes while walking must fetch Next before it calls
        // Remove.
        node->next = node->prev = nullptr;
    }
    LinkNode* PopFront() {
        LinkNode* node = mpHead;
        if (node != nullptr) Remove(node);
        return node;
    }
    LinkNode* First() const { return mpHead; }
    static LinkNode* Next(const LinkNode* node) { return node->next; }
    static LinkNode* Prev(const LinkNode* node) { return node->prev; }
    bool IsEmpty() const { return mpHead == nullptr; }
    // Drops the head only; the nodes keep their old links until PushFront overwrites both.
    void Clear() { mpHead = nullptr; }

  private:
    LinkNode* mpHead = nullptr;
};

struct CountedLinkNode {
    CountedLinkNode* next = nullptr;
};

// Singly linked with head, tail and count.
class LinkListWithCount {
  public:
    void PushFront(CountedLinkNode* node) {
        QVA_CLIB_CHECK(node != nullptr, "pnode");
        if (node == nullptr) return;
        node->next = mpHead;
        mpHead = node;
        // In an empty list the new node is also the last one, and PushBack appends behind mpTail.
        if (mpTail == nullptr) mpTail = node;
        ++mCount;
    }
    void PushBack(CountedLinkNode* node) {
        QVA_CLIB_CHECK(node != nullptr, "pnode");
        if (node == nullptr) return;
        node->next = nullptr;
        if (mpHead == nullptr) {
            mpHead = mpTail = node;
        } else {
            QVA_CLIB_CHECK(mpTail != nullptr, "ptail");
            if (mpTail == nullptr) return;
            mpTail->next = node;
            mpTail = node;
        }
        ++mCount;
    }
    CountedLinkNode* PopFront() {
        CountedLinkNode* node = mpHead;
        if (node == nullptr) return nullptr;
        mpHead = node->next;
        // Head and tail become null together; PushFront relies on this to recognise an empty list.
        if (mpHead == nullptr) mpTail = nullptr;
        node->next = nullptr;
        --mCount;
        return node;
    }
    // Unlinks `node` wherever it is; false when it is not in the list.
    bool Remove(CountedLinkNode* node) {
        CountedLinkNode* prev = nullptr;
        for (CountedLinkNode* n = mpHead; n != nullptr; prev = n, n = n->next) {
            if (n != node) continue;
            if (prev != nullptr) prev->next = n->next; else mpHead = n->next;
            // With A, B in the list, removing B sets A's next to null, moves the tail to A and
            // leaves a count of 1. Removing a sole node has a null prev, so head and tail both end
            // null.
            if (mpTail == n) mpTail = prev;
            n->next = nullptr;
            --mCount;
            return true;
        }
        return false;
    }
    CountedLinkNode* First() const { return mpHead; }
    bool IsEmpty() const { return mpHead == nullptr; }
    int Count() const { return mCount; }
    void Clear() { mpHead = mpTail = nullptr; mCount = 0; }

  private:
    CountedLinkNode* mpHead = nullptr;
    CountedLinkNode* mpTail = nullptr;
    int mCount = 0;
};

// The owner of an embedded node.
template <typename Owner, typename Node>
Owner* OwnerOf(Node* node, size_t offset) {
    // The offset must be that of this node within Owner: a node at 0x1010 with offset 0x10 gives
    // an owner at 0x1000.
    return node == nullptr ? nullptr : reinterpret_cast<Owner*>(reinterpret_cast<uint8_t*>(node) - offset);
}

}  // namespace qv::audio::core
