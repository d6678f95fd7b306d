// Descriptor arithmetic and resource stepping.
#include "engine/core/resource/resource_descriptor.h"

#include <cstddef>

#include "engine/core/debug/assert.h"
#include "engine/core/memory/align.h"

namespace qv {
namespace {
const char* const kBaseResourceTypeNames[BASERESOURCE_NUMBEROFBASERESOURCETYPES] = {
    "main memory", "disposable", "uninitialized", "disposable uninitialized"};
}  // namespace

BaseResourceDescriptor& BaseResourceDescriptor::operator+=(const BaseResourceDescriptor& rhs) {
    m_size = SizeAlign(m_size, rhs.m_alignment);
    m_alignment = Max(m_alignment, rhs.m_alignment);
    m_size += rhs.m_size;
    return *this;
}

BaseResourceDescriptor& BaseResourceDescriptor::operator-=(const BaseResourceDescriptor& rhs) {
    QV_ASSERT(rhs.m_size <= m_size);
    m_size = rhs.m_size <= m_size ? m_size - rhs.m_size : 0;
    return *this;
}

ResourceDescriptor& ResourceDescriptor::operator+=(const ResourceDescriptor& rhs) {
    for (uint32_t i = 0; i < BASERESOURCE_NUMBEROFBASERESOURCETYPES; ++i) m_entries[i] += rhs.m_entries[i];
    return *this;
}

ResourceDescriptor& ResourceDescriptor::operator-=(const ResourceDescriptor& rhs) {
    for (uint32_t i = 0; i < BASERESOURCE_NUMBEROFBASERESOURCETYPES; ++i) m_entries[i] -= rhs.m_entries[i];
    return *this;
}

bool ResourceDescriptor::operator<=(const ResourceDescriptor& rhs) const {
    for (uint32_t i = 0; i < BASERESOURCE_NUMBEROFBASERESOURCETYPES; ++i)
        if (m_entries[i].GetSize() > rhs.m_entries[i].GetSize()) return false;
    return true;
}

ResourceDescriptor operator+(ResourceDescriptor lhs, const ResourceDescriptor& rhs) { return lhs += rhs; }

bool Resource::HasBaseResource() const {
    for (void* p : m_baseResources)
        if (p != nullptr) return true;
    return false;
}

const char* Resource::GetBaseResourceTypeName(uint32_t index) {
    QV_ASSERT(index < BASERESOURCE_NUMBEROFBASERESOURCETYPES);
    return index < BASERESOURCE_NUMBEROFBASERESOURCETYPES ? kBaseResourceTypeNames[index] : nullptr;
}

Resource& Resource::operator+=(const ResourceDescriptor& descriptor) {
    for (uint32_t i = 0; i < BASERESOURCE_NUMBEROFBASERESOURCETYPES; ++i) {
        const BaseResourceDescriptor& entry = descriptor.GetBaseResourceDescriptor(i);
        QV_ASSERT_MSG(IsMemAligned(m_baseResources[i], descriptor.GetBaseResourceDescriptor(i).GetAlignment()),
                      "Resource Descriptor %d is not aligned to the correct alignment.", static_cast<int>(i));
        if (m_baseResources[i] != nullptr) m_baseResources[i] = static_cast<char*>(m_baseResources[i]) + entry.GetSize();
    }
    return *this;
}

Resource Resource::FromMemoryBlock(void* block, const ResourceDescriptor& descriptor) {
    Resource resource;
    char* ptr = static_cast<char*>(block);
    for (uint32_t i = 0; i < BASERESOURCE_NUMBEROFBASERESOURCETYPES; ++i) {
        const BaseResourceDescriptor& entry = descriptor.GetBaseResourceDescriptor(i);
        if (entry.GetSize() == 0) continue;
        QV_ASSERT(IsMemAligned(ptr, descriptor.GetBaseResourceDescriptor(i).GetAlignment()));
        resource.m_baseResources[i] = ptr;
        ptr += entry.GetSize();
    }
    return resource;
}

}  // namespace qv
