// The archive entry read path: stored reads, in-place decoding and the
// streamed inflater with its compressed input buffer.
#include "engine/bigfile/big_entry_reader.h"

#include <new>

#include "engine/codec/qpak_buffer.h"
#include "engine/codec/qpak_inflate.h"
#include "engine/core/debug/assert.h"

namespace qv::core {

BigEntryReader::BigEntryReader(Vy::Allocator::ICoreAllocator* allocator) : mAllocator(allocator) {
    QV_ASSERT(allocator != nullptr);
}

BigEntryReader::~BigEntryReader() { Close(); }

bool BigEntryReader::OpenProbed(IBigSource* source, uint64_t offset, uint32_t storedSize, unsigned flags) {
    Close();
    alignas(4) uint8_t probe[16];
    const uint32_t want = storedSize < sizeof probe ? storedSize : static_cast<uint32_t>(sizeof probe);
    if (source == nullptr || source->ReadAt(offset, probe, want) != want) return false;
    const uint32_t unpacked = codec::QpakBuffer().GetDecompressedSize(probe, want);
    if (unpacked != 0) return Start(source, offset, storedSize, unpacked, storedSize, flags);
    return Start(source, offset, storedSize, storedSize, 0, flags);
}

bool BigEntryReader::OpenSized(IBigSource* source, uint64_t offset, uint32_t storedSize, uint32_t size,
                               unsigned flags) {
    Close();
    if (source == nullptr) return false;
    if (size == storedSize) return Start(source, offset, storedSize, storedSize, 0, flags);
    return Start(source, offset, storedSize, size, storedSize, flags);
}

bool BigEntryReader::Start(IBigSource* source, uint64_t offset, uint32_t storedSize, uint32_t length,
                           uint32_t zLength, unsigned flags) {
    QV_ASSERT_MSG(!(flags & kDecompressInPlace) || zLength <= length,
                  "In-place decompression cannot be used with files that compress to a larger size than the orginal "
                  "data.\n");
    mSource = source;
    mFlags = flags;
    mOffset = offset;
    mPosition = 0;
    mLength = length;
    mZLength = zLength;
    mDelivered = 0;
    return true;
}

void BigEntryReader::Close() {
    FreeInflater();
    mSource = nullptr;
    mLength = mZLength = 0;
    mPosition = mDelivered = 0;
}

void BigEntryReader::FreeInflater() {
    if (mInflater != nullptr) {
        mInflater->~QpakInflate();
        mAllocator->Free(mInflater, sizeof(codec::QpakInflate));
    }
    if (mBuffer != nullptr) mAllocator->Free(mBuffer, mBufferSize);
    mInflater = nullptr;
    mBuffer = nullptr;
    mBufferSize = 0;
}

int64_t BigEntryReader::Read(void* buffer, uint32_t size) {
    if (mSource == nullptr || buffer == nullptr) return -1;
    auto* out = static_cast<uint8_t*>(buffer);
    if (mZLength == 0) {
        if (mPosition >= mLength) return 0;
        const uint64_t left = mLength - mPosition;
        const uint32_t want = left < size ? static_cast<uint32_t>(left) : size;
        const int64_t got = mSource->ReadAt(mOffset + mPosition, out, want);
        if (got < 0) return -1;
        mPosition += static_cast<uint64_t>(got);
        return got;
    }
    if (mDelivered >= mLength) return 0;
    if ((mFlags & kDecompressInPlace) && mInflater == nullptr && mDelivered == 0 && InPlaceFits(size))
        return ReadInPlace(out, size);
    return ReadStreamed(out, size);
}

// The decoder writes forward from the buffer's start while it reads the
// stream from the buffer's end. Its writes stay behind its reads when the
// room beyond the output covers the stream's own growth: at most one byte per
// 112 literal bytes plus its header and stop, which the fixed slack alone
// covers only for small entries.
bool BigEntryReader::InPlaceFits(uint32_t size) const {
    if (mZLength > mLength) return false;
    const uint64_t need = uint64_t{mLength} + kInPlaceSlack;
    // One byte per 112 literals, two for the last literal run and its stop,
    // three for the stream's alignment, and one to spare.
    const uint64_t growth = uint64_t{mLength} + mLength / 112 + 6;
    return size >= need && size >= growth;
}

int64_t BigEntryReader::ReadInPlace(uint8_t* buffer, uint32_t size) {
    uint8_t* stream = buffer + (size - mZLength);
    stream -= reinterpret_cast<uintptr_t>(stream) % 4;
    const int64_t got = mSource->ReadAt(mOffset, stream, mZLength);
    if (got != mZLength) return -1;
    const codec::QpakBuffer decoder;
    if (decoder.GetDecompressedSize(stream, mZLength) != mLength) return -1;
    const int64_t n = decoder.Decompress(buffer, mLength, stream, mZLength);
    if (n != mLength) return -1;
    mPosition = mZLength;
    mDelivered = mLength;
    return n;
}

int64_t BigEntryReader::ReadStreamed(uint8_t* buffer, uint32_t size) {
    if (mInflater == nullptr) {
        void* memory = mAllocator->Alloc(sizeof(codec::QpakInflate), "qv::core::BigHandler::QpakInflate", 0,
                                         alignof(codec::QpakInflate));
        if (memory == nullptr) return -1;
        mInflater = new (memory) codec::QpakInflate(mAllocator);
        // A read of the whole entry takes all of it in one go.
        mBufferSize = size >= mLength ? (mZLength + 2047) / 2048 * 2048 : kStreamBufferBytes;
        if (mBufferSize == 0) mBufferSize = 2048;
        mBuffer = static_cast<uint8_t*>(mAllocator->Alloc(mBufferSize, "qv::core::BigHandler::temp Z buf", 0, 4));
        if (mBuffer == nullptr) {
            FreeInflater();
            return -1;
        }
    }
    const uint64_t before = mInflater->GetTotalOut();
    mInflater->SetOutput(buffer, size);
    codec::ICodec::Status status = codec::ICodec::STATUS_OK;
    while (status == codec::ICodec::STATUS_OK && mInflater->GetOutputBytesAvailable() > 0) {
        if (mInflater->GetInputBytesAvailable() == 0 && mPosition < mZLength) {
            const uint64_t left = mZLength - mPosition;
            const uint32_t want = left < mBufferSize ? static_cast<uint32_t>(left) : mBufferSize;
            if (mSource->ReadAt(mOffset + mPosition, mBuffer, want) != want) return -1;
            // The table's size must be the stream's before anything is decoded.
            if (mPosition == 0 && codec::QpakBuffer().GetDecompressedSize(mBuffer, want) != mLength) return -1;
            mPosition += want;
            mInflater->SetInput(mBuffer, want);
        }
        const uint64_t outBefore = mInflater->GetTotalOut();
        status = mInflater->Exec(0);
        // A stream that wants more than the entry holds is damaged.
        if (status == codec::ICodec::STATUS_OK && mPosition == mZLength && mInflater->GetInputBytesAvailable() == 0 &&
            mInflater->GetTotalOut() == outBefore && mInflater->GetOutputBytesAvailable() > 0)
            return -1;
    }
    if (status == codec::ICodec::STATUS_ERROR) return -1;
    const uint64_t produced = mInflater->GetTotalOut() - before;
    // The table's size and the stream's must agree.
    if (status == codec::ICodec::STATUS_END && mInflater->GetTotalOut() != mLength) return -1;
    mDelivered += produced;
    return static_cast<int64_t>(produced);
}

int64_t BigEntryReader::Seek(uint64_t position) {
    if (mSource == nullptr) return -1;
    if (mZLength != 0 && position != 0) {
        QV_ASSERT_MSG(mInflater != nullptr || mDelivered != 0,
                      "Bigfile streamed decompressor has gotten into a bad state.  Contact support");
        QV_ASSERT_MSG(position == mDelivered, "This implementation does not support random seeks on compressed files.");
        return position == mDelivered ? static_cast<int64_t>(position) : -1;
    }
    FreeInflater();
    mPosition = position;
    mDelivered = 0;
    return static_cast<int64_t>(position);
}

}  // namespace qv::core
