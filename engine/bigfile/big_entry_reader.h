// Reads one archive entry through an IBigSource: stored entries straight,
// Qpak entries decompressed while they are read, either whole into the
// caller's buffer (in place) or streamed in pieces of any size.
//
// This is the read path of the archive device; it does no look-up and holds
// no file handle of its own. A compressed entry can only be read forward:
// a seek to 0 restarts it, a seek to the bytes already delivered is a no-op,
// and any other seek is refused. Working memory (the inflater and its input
// buffer) comes from the allocator given at construction.
#pragma once

#include <cstdint>

#include "engine/bigfile/big_source.h"
#include "engine/core/memory/core_allocator.h"

namespace qv::core {

namespace codec {
class QpakInflate;
}

class BigEntryReader {
  public:
    // The file system's open flag that asks a whole-entry read to decode in
    // the caller's buffer.
    static constexpr unsigned kDecompressInPlace = 0x10000;
    // In-place decoding needs this much room beyond the decompressed size.
    static constexpr uint32_t kInPlaceSlack = 20;
    static constexpr uint32_t kStreamBufferBytes = 0x8000;

    explicit BigEntryReader(Vy::Allocator::ICoreAllocator* allocator);
    ~BigEntryReader();
    BigEntryReader(const BigEntryReader&) = delete;
    BigEntryReader& operator=(const BigEntryReader&) = delete;

    // An entry of a "BIG" or 0xC0FB table: its first bytes tell whether it is
    // a Qpak stream. False when the probe cannot be read.
    bool OpenProbed(IBigSource* source, uint64_t offset, uint32_t storedSize, unsigned flags);
    // An entry of a "Viv4" table, whose sizes come from the table; equal
    // sizes mean a stored entry.
    bool OpenSized(IBigSource* source, uint64_t offset, uint32_t storedSize, uint32_t size, unsigned flags);
    void Close();

    // Bytes delivered (0 at the end), or -1 when the source fails, the
    // stream is damaged or the table's size disagrees with the stream.
    int64_t Read(void* buffer, uint32_t size);
    // The new position, or -1 when refused.
    int64_t Seek(uint64_t position);

    uint64_t GetSize() const { return mLength; }
    bool IsCompressed() const { return mZLength != 0; }

  private:
    bool Start(IBigSource* source, uint64_t offset, uint32_t storedSize, uint32_t length, uint32_t zLength,
               unsigned flags);
    bool InPlaceFits(uint32_t size) const;
    int64_t ReadInPlace(uint8_t* buffer, uint32_t size);
    int64_t ReadStreamed(uint8_t* buffer, uint32_t size);
    void FreeInflater();

    Vy::Allocator::ICoreAllocator* mAllocator;
    IBigSource* mSource = nullptr;
    unsigned mFlags = 0;
    uint64_t mOffset = 0;     // entry start within the source
    uint64_t mPosition = 0;   // in the stored bytes, or in the compressed bytes of a compressed entry
    uint32_t mLength = 0;     // decompressed size (the stored size of a stored entry)
    uint32_t mZLength = 0;    // stored compressed size, 0 for a stored entry
    uint64_t mDelivered = 0;  // decompressed bytes handed out since the last restart

    codec::QpakInflate* mInflater = nullptr;   // from the first streamed read to a restart or Close
    uint8_t* mBuffer = nullptr;                // the inflater's input
    uint32_t mBufferSize = 0;
};

}  // namespace qv::core
