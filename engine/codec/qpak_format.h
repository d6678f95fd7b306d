// The Qpak stream layout: header word, size fields and the five command
// forms, shared by the compressor and both decoders.
//
// All multi-byte fields are big-endian. A stream is a header word, an
// optional first size field (header flag 0x0100), the decompressed size
// (3 bytes, or 4 with header flag 0x8000), then commands up to a stop
// command. Everything here reads bounded byte ranges; nothing trusts a field.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qv::core::codec::qpak {

constexpr uint16_t kHeaderMask = 0x3EFF;
constexpr uint16_t kHeaderMagic = 0x10FB;
constexpr uint16_t kFlagLargeSizes = 0x8000;   // size fields are 4 bytes wide
constexpr uint16_t kFlagLevel1 = 0x4000;       // back-references stay within 16 KiB
constexpr uint16_t kFlagSecondSize = 0x0100;   // a first size field precedes the decompressed size

constexpr uint32_t kWindowLevel1 = 0x4000;
constexpr uint32_t kWindowFull = 0x20000;
constexpr uint32_t kLargestThreeByteSize = 0xFFFFFF;
constexpr uint32_t kMaxMatchLength = 1028;
constexpr uint32_t kMaxLiteralBlock = 112;
constexpr uint8_t kLiteralBlockBase = 0xE0;
constexpr uint8_t kStopBase = 0xFC;

inline bool IsHeaderWord(uint32_t word) { return (word & kHeaderMask) == kHeaderMagic; }

inline uint32_t ReadBigEndian(const uint8_t* p, unsigned width) {
    uint32_t v = 0;
    for (unsigned i = 0; i < width; ++i) v = (v << 8) | p[i];
    return v;
}

struct Header {
    uint16_t word;
    uint32_t bytes;             // header word and every size field
    uint32_t decompressedSize;
    uint32_t windowSize;        // what a streaming decoder must keep
};

// Bytes taken by the header that begins with `word`.
inline uint32_t HeaderBytes(uint32_t word) {
    const uint32_t width = (word & kFlagLargeSizes) ? 4 : 3;
    return 2 + width * ((word & kFlagSecondSize) ? 2 : 1);
}

// The one rule for the header everywhere: with flag 0x0100 the first size
// field is skipped and the second is the decompressed size. False when the
// bytes are too few or the word is not a Qpak header word.
inline bool ReadHeader(const uint8_t* src, size_t size, Header* out) {
    if (src == nullptr || size < 2) return false;
    const uint32_t word = ReadBigEndian(src, 2);
    if (!IsHeaderWord(word)) return false;
    const uint32_t bytes = HeaderBytes(word);
    if (size < bytes) return false;
    const unsigned width = (word & kFlagLargeSizes) ? 4 : 3;
    out->word = static_cast<uint16_t>(word);
    out->bytes = bytes;
    out->decompressedSize = ReadBigEndian(src + bytes - width, width);
    out->windowSize = (word & kFlagLevel1) ? kWindowLevel1 : kWindowFull;
    return true;
}

// Bytes of the command that starts with `b0`, its first byte included.
inline uint32_t CommandBytes(uint8_t b0) {
    if (b0 < 0x80) return 2;
    if (b0 < 0xC0) return 3;
    if (b0 < 0xE0) return 4;
    return 1;
}

struct Command {
    uint32_t literals;      // bytes copied from the stream first
    uint32_t matchLength;   // then bytes copied from `offset` back; 0 for literal runs and stop
    uint32_t offset;        // at least 1
    bool stop;
};

// Decodes a complete command of CommandBytes(b[0]) bytes.
inline Command DecodeCommand(const uint8_t* b) {
    const uint32_t b0 = b[0];
    if (b0 < 0x80)
        return {b0 & 3, ((b0 >> 2) & 7) + 3, ((b0 & 0x60) << 3) + b[1] + 1u, false};
    if (b0 < 0xC0)
        return {static_cast<uint32_t>(b[1] >> 6), (b0 & 0x3F) + 4, ((b[1] & 0x3Fu) << 8) + b[2] + 1u, false};
    if (b0 < 0xE0)
        return {b0 & 3, ((b0 & 0x0C) << 6) + b[3] + 5u, ((b0 & 0x10) << 12) + (b[1] << 8) + b[2] + 1u, false};
    if (b0 < kStopBase) return {((b0 & 0x1F) + 1) * 4, 0, 0, false};
    return {b0 & 3, 0, 0, true};
}

}  // namespace qv::core::codec::qpak
