// qv::SimpleVector: a growable array of trivially copyable elements on a
// qv::IResourceAllocator. Storage is one resource of capacity × element size
// at alignment 4; growing doubles the capacity (or takes the request when it
// is larger), and a request equal to the capacity already grows.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "engine/core/debug/assert.h"
#include "engine/core/resource/resource_allocator.h"

namespace qv {

template <typename T>
class SimpleVector {
    static_assert(std::is_trivially_copyable_v<T>);

  public:
    static constexpr uint32_t kInitialReserve = 16;

    SimpleVector(IResourceAllocator* allocator, uint32_t initialSize) : m_allocator(allocator) {
        reserve(kInitialReserve);
        resize(initialSize);
    }
    ~SimpleVector() {
        if (m_storage.GetMainMemory() != nullptr) m_allocator->Free(m_storage);
    }
    SimpleVector(const SimpleVector&) = delete;
    SimpleVector& operator=(const SimpleVector&) = delete;

    // False when the storage could not grow; the contents are then unchanged.
    bool reserve(uint32_t n) {
        if (n < m_capacity) return true;
        const uint32_t capacity = n > 2 * m_capacity ? n : 2 * m_capacity;
        if (uint64_t(capacity) * sizeof(T) > UINT32_MAX) return false;
        const Resource storage =
            m_allocator->Allocate(ResourceDescriptor(static_cast<uint32_t>(capacity * sizeof(T)), 4), "SimpleVector");
        if (storage.GetMainMemory() == nullptr) return false;
        if (m_size != 0) std::memcpy(storage.GetMainMemory(), m_data, sizeof(T) * m_size);
        if (m_data != nullptr) {
            QV_ASSERT(m_storage.GetMainMemory() != nullptr);  // "oldStorage"
            m_allocator->Free(m_storage);
        }
        m_storage = storage;
        m_data = static_cast<T*>(storage.GetMainMemory());
        m_capacity = capacity;
        return true;
    }
    bool resize(uint32_t n) {
        if (!reserve(n)) return false;
        m_size = n;
        return true;
    }
    bool push_back(const T& element) {
        const uint32_t at = m_size;
        if (!resize(m_size + 1)) return false;
        m_data[at] = element;
        return true;
    }
    void clear() { m_size = 0; }

    uint32_t size() const { return m_size; }
    uint32_t capacity() const { return m_capacity; }
    T* data() { return m_data; }
    const T* data() const { return m_data; }
    T& operator[](uint32_t i) { return m_data[i]; }
    const T& operator[](uint32_t i) const { return m_data[i]; }

  private:
    IResourceAllocator* m_allocator;
    Resource m_storage;
    T* m_data = nullptr;
    uint32_t m_capacity = 0;
    uint32_t m_size = 0;
};

}  // namespace qv
