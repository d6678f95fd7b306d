// Memory-buffer streams. Reads and writes past the end are cut to what is
// left (and reported), so a short transfer ends the engine's operation.
#include "kodb/engine/io/rtam_io_callback.h"

#include <cstring>

#include "kodb/engine/base/kdb_assert.h"
#include "kodb/engine/memory/memory_manager.h"

namespace Vy::Kodb {

// A save starts with no buffer and size 0. Open allocates the block, Write fills it, and the
// object has no destructor that frees it.
RtamIoCallback::RtamIoCallback(Mode mode) : mMode(mode) {
    KDB_ASSERT(mode == OUTPUT, "This constructor can be called only in output mode!");
}

// The const is cast away because both modes share one pointer. Write is the only method that
// stores through it, and it refuses INPUT streams.
RtamIoCallback::RtamIoCallback(Mode mode, const void* buffer, unsigned size)
    : mBuffer(static_cast<uint8_t*>(const_cast<void*>(buffer))), mBufferSize(size), mMode(mode) {
    KDB_ASSERT(buffer != nullptr, "The buffer should not be NULL!");
    if (buffer == nullptr) mBufferSize = 0;
}

KDbError RtamIoCallback::Open(unsigned maxSize, bool read) {
    if (read) {
        KDB_ASSERT(mMode == INPUT, "Should be in input mode!");
        KDB_ASSERT(mBuffer != nullptr, "The buffer should be not NULL!");
        if (mMode != INPUT) return KDB_ERROR_IO;
    } else {
        KDB_ASSERT(mMode == OUTPUT, "Should be in output mode!");
        if (mMode != OUTPUT) return KDB_ERROR_IO;
        if (mBuffer == nullptr) {
            mBuffer = static_cast<uint8_t*>(KDB_ALLOC(maxSize));
            if (mBuffer == nullptr) return KDB_ERROR_NOMEMORY;
        } else {
            KDB_ASSERT(maxSize <= mBufferSize, "Max size is too large for the user buffer.");
            // The size then shrinks to this save: a 100-byte buffer opened with 60 accepts 60
            // bytes, while one opened with 150 stays at 100.
            if (maxSize > mBufferSize) maxSize = mBufferSize;
        }
        mBufferSize = maxSize;
    }
    mPosition = 0;
    return KDB_ERROR_NONE;
}

// Releases nothing, so GetBuffer and GetBufferSize still describe the saved bytes afterwards.
KDbError RtamIoCallback::Close() { return KDB_ERROR_NONE; }

KDbError RtamIoCallback::Read(void* buffer, unsigned size, unsigned* done) {
    *done = 0;
    if (mMode == OUTPUT) {
        KDB_FAIL("Can't read!");
        return KDB_ERROR_IO;
    }
    if (mBuffer == nullptr) return KDB_ERROR_IO;
    // A read from the very end answers no bytes without a report: that is
    // how a reader learns that the stream holds no more (a description
    // that filled its buffer exactly).
    if (mPosition == mBufferSize) return KDB_ERROR_NONE;
    // Comparing with the remainder avoids overflow in mPosition + size, and relies on mPosition
    // never passing mBufferSize. At position 90 of 100, a request for 20 copies 10 and sets done
    // to 10.
    if (size > mBufferSize - mPosition) {
        KDB_FAIL("Read after the buffer!");
        size = mBufferSize - mPosition;
    }
    std::memcpy(buffer, mBuffer + mPosition, size);
    mPosition += size;
    *done = size;
    return KDB_ERROR_NONE;
}

KDbError RtamIoCallback::Write(void* buffer, unsigned size, unsigned* done) {
    *done = 0;
    if (mMode == INPUT) {
        KDB_FAIL("Can't write!");
        return KDB_ERROR_IO;
    }
    if (mBuffer == nullptr) return KDB_ERROR_IO;
    // Unlike Read, a full buffer gets no quiet exit: any further non-zero write is reported and
    // moves 0 bytes.
    if (size > mBufferSize - mPosition) {
        KDB_FAIL("Write after the buffer!");
        size = mBufferSize - mPosition;
    }
    std::memcpy(mBuffer + mPosition, buffer, size);
    mPosition += size;
    *done = size;
    return KDB_ERROR_NONE;
}

KDbError RtamIoCallback::Seek(int delta) {
    // Unsigned wrap lets one comparison catch both ends. From 100, a delta of -20 gives 80; from
    // 10 it gives 4294967286, which exceeds the size and is refused with the position unchanged.
    // Landing exactly on the end is allowed.
    const uint32_t target = uint32_t(mPosition) + uint32_t(delta);
    if (target > mBufferSize) {
        KDB_FAIL("Seek error!");
        return KDB_ERROR_IO;
    }
    mPosition = target;
    return KDB_ERROR_NONE;
}

unsigned RtamIoCallback::GetPaddingSize(unsigned) { return 0; }

void RtamIoCallback::FreeBuffer(void* buffer, unsigned size) { KDbFree(buffer, int(size)); }

}  // namespace Vy::Kodb
