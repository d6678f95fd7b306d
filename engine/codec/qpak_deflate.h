// The Qpak compressor: one Exec compresses the whole input.
//
// Matches are found through a 65,536-entry hash of three bytes and a link
// table that chains earlier positions with the same hash, within a window of
// 16 KiB (level 1) or 128 KiB (level 9). Both tables live only during Exec.
// The command choice is fixed, so a given input and level always produce the
// same bytes.
#pragma once

#include "engine/codec/codec.h"

namespace qv::core::codec {

class QpakDeflate : public ICodec {
  public:
    QpakDeflate(Vy::Allocator::ICoreAllocator* allocator, unsigned level);
    ~QpakDeflate() override = default;

    void Init(unsigned level) override;
    void End() override;
    // Needs FINISH and output room for the whole stream; STATUS_ERROR when the
    // output runs out or the tables cannot be allocated.
    Status Exec(unsigned flags) override;

    // The command encoder, without the header: bytes written, or -1 when
    // `destSize` is too small. `hashTable` holds 65,536 entries and `linkTable`
    // windowMask + 1.
    static int64_t Compress(uint8_t* dest, size_t destSize, const uint8_t* src, size_t srcSize,
                            uint32_t windowMask, int32_t* hashTable, int32_t* linkTable);

    // Output room that always suffices for `srcSize` input bytes, header included.
    static constexpr uint64_t GetMaxCompressedSize(uint64_t srcSize) { return srcSize + srcSize / 112 + 8; }

    static constexpr uint32_t kHashTableEntries = 65536;
    static constexpr uint32_t kWindowMaskLevel1 = 0x3FFF;
    static constexpr uint32_t kWindowMaskLevel9 = 0x1FFFF;
};

}  // namespace qv::core::codec
