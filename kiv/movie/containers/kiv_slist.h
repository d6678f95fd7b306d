// KivSList: a singly linked list, newest first, whose two-word nodes come
// from the runtime's general pool. Elements are copied in; a counted
// element (a counted pointer) keeps its reference until its node is freed.
#pragma once

#include <new>
#include <utility>

#include "kiv/script/memory/kiv_runtime_pools.h"

template <typename T>
class KivSList {
  public:
    struct Node {
        T element;
        Node* next;
    };

    KivSList() = default;
    ~KivSList() { EraseAll(); }
    KivSList(const KivSList&) = delete;
    KivSList& operator=(const KivSList&) = delete;

    bool Empty() const { return mHead == nullptr; }
    Node* Head() const { return mHead; }
    T& Front() { return mHead->element; }

    // False when the pool refuses the node.
    bool PushFront(const T& element) {
        void* storage = KivGetGeneralPool()->Allocate(sizeof(Node));
        if (storage == nullptr) return false;
        mHead = new (storage) Node{element, mHead};
        return true;
    }
    void PopFront() {
        if (mHead != nullptr) Free(std::exchange(mHead, mHead->next));
    }
    // A node not in the list is ignored.
    void Erase(Node* node) {
        for (Node** link = &mHead; *link != nullptr; link = &(*link)->next) {
            if (*link == node) {
                *link = node->next;
                Free(node);
                return;
            }
        }
    }
    void EraseAll() {
        while (mHead != nullptr) PopFront();
    }

  private:
    static void Free(Node* node) {
        node->~Node();
        KivGetGeneralPool()->Deallocate(node, sizeof(Node));
    }
    Node* mHead = nullptr;
};
