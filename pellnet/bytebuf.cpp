// The byte queue: consumed bytes are reclaimed by moving the rest to the
// front before growing, so a steady stream does not grow the buffer.
#include "pellnet/bytebuf.h"

#include <cstring>

#include "pellnet/memgroup.h"

namespace pellnet {

ByteBuf::~ByteBuf() { Release(); }

void ByteBuf::Release() {
    PellMemFree(m_pData);
    m_pData = nullptr;
    m_iBegin = m_iEnd = m_iCapacity = 0;
}

bool ByteBuf::Reserve(int32_t n) {
    if (n < 0) return false;
    if (m_iCapacity - m_iEnd >= n) return true;
    if (m_iBegin > 0) {
        memmove(m_pData, m_pData + m_iBegin, size_t(m_iEnd - m_iBegin));
        m_iEnd -= m_iBegin;
        m_iBegin = 0;
        if (m_iCapacity - m_iEnd >= n) return true;
    }
    int64_t capacity = m_iCapacity ? m_iCapacity : 4096;
    while (capacity - m_iEnd < n) capacity *= 2;
    if (capacity > INT32_MAX) return false;
    auto* data = static_cast<uint8_t*>(PellMemAlloc(size_t(capacity)));
    if (!data) return false;
    if (m_iEnd > 0) memcpy(data, m_pData, size_t(m_iEnd));
    PellMemFree(m_pData);
    m_pData = data;
    m_iCapacity = int32_t(capacity);
    return true;
}

bool ByteBuf::Append(const void* p, int32_t n) {
    if (!Reserve(n)) return false;
    memcpy(Tail(), p, size_t(n));
    Grow(n);
    return true;
}

void ByteBuf::Consume(int32_t n) {
    m_iBegin += n;
    if (m_iBegin >= m_iEnd) m_iBegin = m_iEnd = 0;
}

}  // namespace pellnet
