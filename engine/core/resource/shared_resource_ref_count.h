// Sharing of an engine object created inside a qv::Resource by several
// owners. The counter record remembers the object, the resource and
// descriptor it lives in and the allocator that made both, so the last owner
// to let go releases the object and returns all memory through that
// allocator, whatever the process default is by then. Not atomic: a shared
// object belongs to one thread at a time.
#pragma once

#include <cstdint>
#include <new>

#include "engine/core/debug/assert.h"
#include "engine/core/resource/resource_allocator.h"
#include "engine/core/resource/resource_descriptor.h"

namespace qv {

// T provides Release(), which frees what the object holds (not its memory).
template <class T>
class SharedResourceRefCountImpl {
  public:
    SharedResourceRefCountImpl(T* object, const Resource& resource, const ResourceDescriptor& descriptor,
                               IResourceAllocator* allocator)
        : mRefCount(1), m_objectPtr(object), mResource(resource), mDescriptor(descriptor), mAllocator(allocator) {}

    int32_t Acquire() { return ++mRefCount; }
    // Returns the count left; at 0 the object and this record are gone.
    int32_t Release() {
        const int32_t left = --mRefCount;
        if (left == 0) {
            Dispose();
            IResourceAllocator* allocator = mAllocator;
            this->~SharedResourceRefCountImpl();
            allocator->Free(Resource(this));
        }
        return left;
    }
    T* GetObject() const { return m_objectPtr; }
    int32_t GetRefCount() const { return mRefCount; }

  private:
    void Dispose() {
        QV_ASSERT_MSG(m_objectPtr, "Shared reference counter has null pointer.");
        if (m_objectPtr != nullptr) m_objectPtr->Release();
        mAllocator->Free(mResource);
    }

    int32_t mRefCount;
    T* m_objectPtr;
    Resource mResource;
    ResourceDescriptor mDescriptor;
    IResourceAllocator* mAllocator;
};

// The handle an owner holds: one pointer to the shared record.
template <class T>
class SharedResourceRefCount {
  public:
    SharedResourceRefCount() : mImpl(nullptr) {}
    // Creates the record (count 1) through `allocator`, which also made the object.
    SharedResourceRefCount(T* ptr, const Resource& resource, const ResourceDescriptor& descriptor,
                           IResourceAllocator* allocator)
        : mImpl(nullptr) {
        QV_ASSERT_MSG(ptr, "Shouldn't construct a shared reference count for null pointer.");
        using Impl = SharedResourceRefCountImpl<T>;
        // Aligned as the record needs: it holds pointers, so a byte-aligned
        // block from a packing allocator would be misaligned.
        const Resource memory = allocator->Allocate(ResourceDescriptor(sizeof(Impl), alignof(Impl)), nullptr);
        if (memory.GetMainMemory() != nullptr)
            mImpl = new (memory.GetMainMemory()) Impl(ptr, resource, descriptor, allocator);
    }

    bool IsValid() const { return mImpl != nullptr; }
    T* GetObject() const { return mImpl ? mImpl->GetObject() : nullptr; }
    void Acquire() {
        if (mImpl) mImpl->Acquire();
    }
    // Every owner's release; the one that brings the count to 0 disposes.
    void Release() {
        if (mImpl && mImpl->Release() == 0) mImpl = nullptr;
    }

  private:
    SharedResourceRefCountImpl<T>* mImpl;
};

}  // namespace qv
