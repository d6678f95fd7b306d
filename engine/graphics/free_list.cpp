// Free list growth: the stack of free indices always sits right behind the
// committed blocks, so growing commits more of the range and moves the stack
// behind the new blocks. Pages are committed whole.
#include "engine/graphics/free_list.h"

#include <cstring>

#include "allocator/platform/gvm_system.h"
#include "engine/core/debug/assert.h"

namespace qv::graphics {
namespace {

// The stack follows blocks of any size, so its entries may be unaligned.
uint16_t LoadIndex(const uint16_t* stack, uint32_t i) {
    uint16_t v;
    std::memcpy(&v, reinterpret_cast<const uint8_t*>(stack) + 2 * size_t(i), 2);
    return v;
}
void StoreIndex(uint16_t* stack, uint32_t i, uint32_t v) {
    const uint16_t value = uint16_t(v);
    std::memcpy(reinterpret_cast<uint8_t*>(stack) + 2 * size_t(i), &value, 2);
}

size_t RoundToPages(size_t bytes) {
    const size_t page = Vy::Allocator::GetPageSize();
    return (bytes + page - 1) / page * page;
}

}  // namespace

size_t D3D9FreeList::ReservedBytes() const { return RoundToPages(size_t(m_elementSize + 2) * s_maxEntries); }

bool D3D9FreeList::CommitFor(uint32_t numElements) {
    const size_t bytes = RoundToPages(size_t(m_elementSize + 2) * numElements);
    return bytes == 0 || Vy::Allocator::GVMCommitMemory(m_base, bytes);
}

bool D3D9FreeList::Initialize(uint32_t elementSizeIn, uint32_t initialNumElementsIn) {
    QV_ASSERT_MSG(elementSizeIn, "Element size must be greater than zero");
    QV_ASSERT_MSG(initialNumElementsIn <= s_maxEntries, "Initial number of elements is greater than the largest size");
    if (elementSizeIn == 0 || initialNumElementsIn > s_maxEntries) return false;
    m_elementSize = elementSizeIn;
    m_numElements = initialNumElementsIn;
    m_numAvailableElements = initialNumElementsIn;
    m_base = static_cast<uint8_t*>(Vy::Allocator::GVMReserveMemory(ReservedBytes()));
    if (m_base == nullptr) {
        QV_PRINT(nullptr, "VirtualAlloc failed to reserve space for %d bytes: error %d\n", int(ReservedBytes()), 0);
        *this = D3D9FreeList();
        return false;
    }
    if (!CommitFor(initialNumElementsIn)) {
        QV_PRINT(nullptr, "VirtualAlloc failed to commit reserved space for %d bytes: error %d\n",
                 int(ReservedBytes()), 0);
        Release();
        return false;
    }
    std::memset(m_base, 0, size_t(m_elementSize + 2) * initialNumElementsIn);
    m_stack = reinterpret_cast<uint16_t*>(m_base + size_t(m_elementSize) * initialNumElementsIn);
    // Block 0 on top, so blocks go out in ascending order.
    for (uint32_t i = 0; i < initialNumElementsIn; ++i) StoreIndex(m_stack, i, initialNumElementsIn - 1 - i);
    return true;
}

void* D3D9FreeList::Alloc() {
    if (m_base == nullptr) return nullptr;
    if (m_numAvailableElements == 0) {
        if (m_numElements >= s_maxEntries) {
            QV_PRINT(nullptr,
                     "FreeList allocation failed - no free entries (max is %d). Use \\ref SetMaximumEntries before any "
                     "freelists are created\n",
                     int(s_maxEntries));
            return nullptr;
        }
        const uint32_t n = m_numElements;
        uint32_t growth = n / 2 + 1;
        if (n + growth > s_maxEntries) growth = s_maxEntries - n;
        // The stack is empty, so nothing of it needs to move.
        CommitFor(n + growth);
        m_numElements = n + growth;
        m_stack = reinterpret_cast<uint16_t*>(m_base + size_t(m_elementSize) * m_numElements);
        for (uint32_t i = 0; i < growth; ++i) StoreIndex(m_stack, i, n + growth - 1 - i);
        m_numAvailableElements = growth;
    }
    const uint32_t availableIndex = LoadIndex(m_stack, --m_numAvailableElements);
    QV_ASSERT_MSG(availableIndex <= s_maxEntries, "Next available index is invalid");
    return m_base + size_t(m_elementSize) * availableIndex;
}

void D3D9FreeList::Free(void* mem) {
    QV_ASSERT_MSG(mem, "Invalid block to free");
    [[maybe_unused]] const uint32_t maxElements = m_numElements;
    QV_ASSERT_MSG(m_numAvailableElements < maxElements, "Unable to free more blocks");
    if (mem == nullptr || m_numAvailableElements >= m_numElements) return;
    const uint8_t* block = static_cast<const uint8_t*>(mem);
    const bool inside = block >= m_base && block < m_base + size_t(m_elementSize) * m_numElements;
    const uint32_t availableIndex = inside ? uint32_t((block - m_base) / m_elementSize) : s_maxEntries + 1;
    QV_ASSERT_MSG(availableIndex <= s_maxEntries, "Block does not appear to be in the FreeList");
    // A block from outside the committed blocks would put a bad index on the stack.
    if (!inside) return;
    StoreIndex(m_stack, m_numAvailableElements++, availableIndex);
}

void D3D9FreeList::Release() {
    if (m_base != nullptr) Vy::Allocator::GVMReleaseMemory(m_base, ReservedBytes());
    *this = D3D9FreeList();
}

}  // namespace qv::graphics
