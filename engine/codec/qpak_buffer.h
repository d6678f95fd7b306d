// The one-shot Qpak decoder: a complete stream from one buffer into another.
//
// Streams arrive from archives and database blocks, so they are outside
// input: every command is checked against the end of the source, the
// declared size and the destination, and a reference before the start of the
// output is an error. Output stops when the declared size has been written.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qv::core::codec {

// A whole-buffer decompressor.
class IBufferDecompressor {
  public:
    virtual ~IBufferDecompressor() = default;
    // Decodes `src` into `dst`; the decompressed size, or a negative
    // QpakBuffer::Result when the stream is malformed, truncated or larger
    // than `dstSize`.
    virtual int64_t Decompress(void* dst, size_t dstSize, const void* src, size_t srcSize) const = 0;
    // The size the header declares, or 0 when the header is not accepted.
    virtual uint32_t GetDecompressedSize(const void* src, size_t srcSize) const = 0;
};

class QpakBuffer : public IBufferDecompressor {
  public:
    enum Result : int64_t {
        RESULT_MALFORMED = -1,   // bad header word, bad reference, stop too early, count past the size
        RESULT_TRUNCATED = -2,   // the source ends inside the stream
        RESULT_NO_ROOM = -3,     // the declared size does not fit the destination
    };

    int64_t Decompress(void* dst, size_t dstSize, const void* src, size_t srcSize) const override;
    uint32_t GetDecompressedSize(const void* src, size_t srcSize) const override;

    // The decoder itself; `consumed` (optional) receives the stream bytes read.
    static int64_t DecodeStream(uint8_t* dst, size_t dstSize, const uint8_t* src, size_t srcSize,
                                size_t* consumed);
};

}  // namespace qv::core::codec
