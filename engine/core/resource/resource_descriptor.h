// Resource descriptors and resources: a request for, and the result of, four
// base resources (main memory, disposable, uninitialized, disposable
// uninitialized), each a size and alignment or a pointer.
//
// Sizes stay unsigned 32-bit: engine objects and their setup data are far
// below 4 GiB, and allocators that take size_t refuse larger requests rather
// than cut them.
#pragma once

#include <cstdint>

#include "engine/core/debug/assert.h"

namespace qv {

enum BaseResourceType : uint32_t {
    BASERESOURCE_MAINMEMORY = 0,
    BASERESOURCE_DISPOSABLE = 1,
    BASERESOURCE_UNINITIALIZED = 2,
    BASERESOURCE_DISPOSABLE_UNINITIALIZED = 3,
    BASERESOURCE_NUMBEROFBASERESOURCETYPES = 4
};

// One part: a size and an alignment (> 0, a power of two in every use).
class BaseResourceDescriptor {
  public:
    BaseResourceDescriptor() = default;
    BaseResourceDescriptor(uint32_t size, uint32_t alignment) : m_size(size), m_alignment(alignment) {
        QV_ASSERT(m_alignment > 0);
    }

    uint32_t GetSize() const { return m_size; }
    uint32_t GetAlignment() const { return m_alignment; }

    // Appends rhs behind this part: the size is first raised to rhs's
    // alignment, the alignment becomes the larger one, then rhs's size is added.
    BaseResourceDescriptor& operator+=(const BaseResourceDescriptor& rhs);
    // Takes rhs's size away; past zero it reports and clamps to 0.
    BaseResourceDescriptor& operator-=(const BaseResourceDescriptor& rhs);
    bool operator==(const BaseResourceDescriptor& rhs) const = default;

  private:
    uint32_t m_size = 0;
    uint32_t m_alignment = 1;
};

class ResourceDescriptor {
  public:
    ResourceDescriptor() = default;
    ResourceDescriptor(uint32_t size, uint32_t alignment) { m_entries[0] = {size, alignment}; }
    explicit ResourceDescriptor(const BaseResourceDescriptor& mainMemory) { m_entries[0] = mainMemory; }

    static constexpr uint32_t GetNumBaseResources() { return BASERESOURCE_NUMBEROFBASERESOURCETYPES; }
    // An index of 4 or more is reported and reads entry 0.
    const BaseResourceDescriptor& GetBaseResourceDescriptor(uint32_t index) const {
        QV_ASSERT(index < BASERESOURCE_NUMBEROFBASERESOURCETYPES);
        return m_entries[index < BASERESOURCE_NUMBEROFBASERESOURCETYPES ? index : 0];
    }
    BaseResourceDescriptor& GetBaseResourceDescriptor(uint32_t index) {
        QV_ASSERT(index < BASERESOURCE_NUMBEROFBASERESOURCETYPES);
        return m_entries[index < BASERESOURCE_NUMBEROFBASERESOURCETYPES ? index : 0];
    }
    // Size and alignment of main memory.
    uint32_t GetSize() const { return m_entries[0].GetSize(); }
    uint32_t GetAlignment() const { return m_entries[0].GetAlignment(); }

    ResourceDescriptor& operator+=(const ResourceDescriptor& rhs);
    ResourceDescriptor& operator-=(const ResourceDescriptor& rhs);
    // Fits within: every entry's size is at most rhs's; alignments are ignored.
    bool operator<=(const ResourceDescriptor& rhs) const;
    bool operator==(const ResourceDescriptor& rhs) const = default;

  private:
    BaseResourceDescriptor m_entries[BASERESOURCE_NUMBEROFBASERESOURCETYPES];
};

ResourceDescriptor operator+(ResourceDescriptor lhs, const ResourceDescriptor& rhs);

class Resource {
  public:
    Resource() = default;
    explicit Resource(void* mainMemory) : m_baseResources{mainMemory, nullptr, nullptr, nullptr} {}

    // An index of 4 or more is reported (and reads entry 0 / gives null).
    void*& GetBaseResource(uint32_t index) {
        QV_ASSERT(index < BASERESOURCE_NUMBEROFBASERESOURCETYPES);
        return m_baseResources[index < BASERESOURCE_NUMBEROFBASERESOURCETYPES ? index : 0];
    }
    void* GetBaseResource(uint32_t index) const {
        QV_ASSERT(index < BASERESOURCE_NUMBEROFBASERESOURCETYPES);
        return index < BASERESOURCE_NUMBEROFBASERESOURCETYPES ? m_baseResources[index] : nullptr;
    }
    void* GetMainMemory() const { return m_baseResources[0]; }
    void*& GetMainMemoryRef() { return m_baseResources[0]; }
    bool HasBaseResource() const;

    // The name of a base-resource type; null (reported) for an index of 4 or more.
    static const char* GetBaseResourceTypeName(uint32_t index);

    // Steps each pointer past the memory the descriptor describes, checking
    // first that it is aligned as the descriptor's entry says. Null parts
    // stay null.
    Resource& operator+=(const ResourceDescriptor& descriptor);

    // Lays the parts out one after another in one block: non-empty entries
    // get consecutive pointers (each checked for its alignment), empty ones null.
    static Resource FromMemoryBlock(void* block, const ResourceDescriptor& descriptor);

    bool operator==(const Resource& rhs) const = default;

  private:
    void* m_baseResources[BASERESOURCE_NUMBEROFBASERESOURCETYPES] = {};
};

}  // namespace qv
