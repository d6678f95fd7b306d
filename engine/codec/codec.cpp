// The non-virtual half of the codec interface: buffers, counts and Reset.
#include "engine/codec/codec.h"

#include "engine/core/debug/assert.h"

namespace qv::core::codec {

// Keeps the allocator, level and buffer positions that derived codecs work on; Init is virtual and
// is not called here, so a codec starts out not ready.
ICodec::ICodec(Vy::Allocator::ICoreAllocator* allocator, unsigned level)
    : mAllocator(allocator), mLevel(level) {
    QV_ASSERT(allocator != nullptr);
}

void ICodec::SetInput(const void* buffer, uint32_t size) {
    mInput = static_cast<const uint8_t*>(buffer);
    mInputBytesAvailable = size;
}

void ICodec::SetOutput(void* buffer, uint32_t size) {
    mOutput = static_cast<uint8_t*>(buffer);
    mOutputBytesAvailable = size;
}

// Init clears the buffer pointers and counts, so set input and output again before the next Exec.
void ICodec::Reset() {
    End();
    Init(mLevel);
}

void ICodec::ClearCounts() {
    mInputBytesAvailable = 0;
    mOutputBytesAvailable = 0;
    mTotalOut = 0;
    mInput = nullptr;
    mOutput = nullptr;
}

}  // namespace qv::core::codec
