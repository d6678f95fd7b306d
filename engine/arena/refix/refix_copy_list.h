// qv::core::arena::RefixCopyList: byte copies of objects taken before their
// unfix callbacks change them, put back by their refix callbacks. A singly
// linked list in insertion order; nodes and copies come from the list's
// allocator, which may change only while the list is empty.
#pragma once

#include <cstdint>

#include "engine/core/resource/resource_allocator.h"

namespace qv::core::arena {

class RefixCopyList {
  public:
    struct Node {
        Node* next;
        void* copy;
        const void* object;
        uint32_t length;
    };

    explicit RefixCopyList(IResourceAllocator* allocator = nullptr) : allocator(allocator) {}
    ~RefixCopyList() { Free(); }
    RefixCopyList(const RefixCopyList&) = delete;
    RefixCopyList& operator=(const RefixCopyList&) = delete;

    // False when no allocator is set or memory fails; nothing is then kept.
    bool SaveCopy(const void* object, uint32_t length);
    // Copies the first saved copy of `object` back and drops it; false
    // (reported) when none was saved.
    bool Restore(void* object);
    void Free();
    // Refused (false, reported) while a copy is held and the allocator differs.
    bool SetAllocator(IResourceAllocator* newAllocator);
    IResourceAllocator* GetAllocator() const { return allocator; }

    Node* insert(const void* object);
    void erase(Node* node);
    bool empty() const { return head == nullptr; }

  private:
    Node* head = nullptr;
    Node* tail = nullptr;
    IResourceAllocator* allocator;
};

}  // namespace qv::core::arena
