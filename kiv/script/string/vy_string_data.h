// The shared buffer behind a VyStringC: an 8-byte header of 16-bit fields,
// then the NUL-terminated text. The reference count and the length share one
// 32-bit word so the count can change by atomic operations on that word.
//
// A buffer whose length is greater than its capacity is a constant (a static
// buffer, never written or freed); a count of kVyStringPinnedCount means the
// count saturated: the buffer is never freed and, being shared, never written.
#pragma once

#include <atomic>
#include <cstdint>

struct VyStringData {
    // Bits 0-15 the reference count (m_uRefCount), bits 16-31 the length in
    // bytes without the terminator (m_uSize).
    std::atomic<uint32_t> mCountAndSize;
    uint16_t m_uMaxSize;  // capacity in bytes without the terminator
    // Cached hash, 0 = not computed. Written by whichever thread computes it
    // first; every thread computes the same value.
    std::atomic<uint16_t> m_uHash;

    constexpr VyStringData(uint16_t count, uint16_t size, uint16_t maxSize)
        : mCountAndSize(static_cast<uint32_t>(count) | static_cast<uint32_t>(size) << 16),
          m_uMaxSize(maxSize),
          m_uHash(0) {}

    char* Text() { return reinterpret_cast<char*>(this + 1); }
    const char* Text() const { return reinterpret_cast<const char*>(this + 1); }
    uint16_t RefCount() const { return static_cast<uint16_t>(mCountAndSize.load(std::memory_order_relaxed)); }
    uint16_t Size() const { return static_cast<uint16_t>(mCountAndSize.load(std::memory_order_relaxed) >> 16); }
    bool IsConstant() const { return Size() > m_uMaxSize; }
};
static_assert(sizeof(VyStringData) == 8, "the text follows an 8-byte header");

constexpr uint16_t kVyStringPinnedCount = 0xFFFF;
constexpr uint16_t kVyStringMaxRefCount = 0xFFFE;

// A static buffer with room for `N` text bytes (terminator included), filled
// at compile time so it is ready before any code runs.
template <unsigned N>
struct VyStringStaticBuffer {
    VyStringData header;
    char text[N];

    constexpr VyStringStaticBuffer(const char* source, uint16_t count, uint16_t maxSize)
        : header(count, Length(source), maxSize), text{} {
        for (unsigned i = 0; source[i] != '\0' && i + 1 < N; ++i) text[i] = source[i];
    }
    static constexpr uint16_t Length(const char* source) {
        uint16_t n = 0;
        while (source[n] != '\0' && n + 1u < N) ++n;
        return n;
    }
};
