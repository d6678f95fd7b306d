/*
 * A growable byte queue for socket traffic inside the library: bytes are
 * appended at the end and consumed from the front. Its memory comes from
 * PellMemAlloc, so it is charged to the group current when it grows.
 * Internal to pellnet (not part of the C API).
 */
#ifndef PELLNET_BYTEBUF_H
#define PELLNET_BYTEBUF_H

#include <cstdint>

namespace pellnet {

class ByteBuf {
public:
    ByteBuf() = default;
    ByteBuf(const ByteBuf&) = delete;
    ByteBuf& operator=(const ByteBuf&) = delete;
    ~ByteBuf();

    // Room for n more bytes at Tail(); false when memory ran out.
    bool Reserve(int32_t n);
    uint8_t* Tail() { return m_pData + m_iEnd; }
    void Grow(int32_t n) { m_iEnd += n; }
    bool Append(const void* p, int32_t n);

    const uint8_t* Data() const { return m_pData + m_iBegin; }
    int32_t Size() const { return m_iEnd - m_iBegin; }
    void Consume(int32_t n);
    void Clear() { m_iBegin = m_iEnd = 0; }
    void Release();

private:
    uint8_t* m_pData = nullptr;
    int32_t m_iBegin = 0;  // invariant: 0 <= m_iBegin <= m_iEnd <= m_iCapacity
    int32_t m_iEnd = 0;
    int32_t m_iCapacity = 0;
};

}  // namespace pellnet

#endif
