// Fixed-size blocks from one reserved address range that is committed as the
// list grows, with a stack of 16-bit free indices placed right after the
// committed blocks. Blocks never move, so their addresses stay valid while
// the list grows; nothing goes through the program's allocators.
// Rendering thread only.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qv::graphics {

class D3D9FreeList {
  public:
    // The most blocks any list holds, so that an index fits in 16 bits.
    static constexpr uint32_t s_maxEntries = 65535;

    D3D9FreeList() = default;
    ~D3D9FreeList() {}

    // Reserves room for s_maxEntries blocks and commits `initialNumElements`.
    bool Initialize(uint32_t elementSize, uint32_t initialNumElements);
    // A block, or null (printed) once s_maxEntries blocks are in use.
    void* Alloc();
    void Free(void* block);
    // Gives the whole range back; the list is empty and zeroed afterwards.
    void Release();

    uint32_t GetNumElements() const { return m_numElements; }
    uint32_t GetNumAvailable() const { return m_numAvailableElements; }

  private:
    size_t ReservedBytes() const;
    bool CommitFor(uint32_t numElements);

    uint32_t m_elementSize = 0;
    uint32_t m_numElements = 0;
    uint8_t* m_base = nullptr;
    uint32_t m_numAvailableElements = 0;
    uint16_t* m_stack = nullptr;  // free indices; the top is the last entry
};

}  // namespace qv::graphics
