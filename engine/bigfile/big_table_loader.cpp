// Reading a table of contents: a 16-byte probe, then the rest.
#include "engine/bigfile/big_table_loader.h"

#include <cstring>

#include "engine/bigfile/big.h"
#include "engine/core/debug/assert.h"

namespace qv::core {

bool BigTableOfContents::Load(IBigSource& source, const char* allocationName) {
    Release();
    QV_ASSERT(mAllocator != nullptr);
    alignas(4) uint8_t first[kFirstRead];
    if (source.ReadAt(0, first, kFirstRead) != kFirstRead) return false;
    const uint32_t size = Big::GetHeaderSize(first, kFirstRead);
    // A hostile size field must not make us allocate more than the source holds.
    if (size == 0 || size > source.GetSize()) return false;

    auto* bytes = static_cast<uint8_t*>(mAllocator->Alloc(size, allocationName, 0, 4));
    if (bytes == nullptr) return false;
    // A small 0xC0FB table may end inside the probe.
    const uint32_t probed = size < kFirstRead ? size : kFirstRead;
    std::memcpy(bytes, first, probed);
    const uint32_t rest = size - probed;
    if (rest > 0 && source.ReadAt(kFirstRead, bytes + kFirstRead, rest) != rest) {
        mAllocator->Free(bytes, size);
        return false;
    }
    mBytes = bytes;
    mSize = size;
    return true;
}

void BigTableOfContents::Release() {
    if (mBytes != nullptr) mAllocator->Free(mBytes, mSize);
    mBytes = nullptr;
    mSize = 0;
}

}  // namespace qv::core
