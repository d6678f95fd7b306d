// The one-shot Qpak decoder. The hot loop reads a command, bounds-checks its
// literal and match counts once, then copies without further checks.
#include "engine/codec/qpak_buffer.h"

#include <cstring>

#include "engine/codec/qpak_format.h"

namespace qv::core::codec {

uint32_t QpakBuffer::GetDecompressedSize(const void* src, size_t srcSize) const {
    qpak::Header header;
    if (!qpak::ReadHeader(static_cast<const uint8_t*>(src), srcSize, &header)) return 0;
    return header.decompressedSize;
}

int64_t QpakBuffer::Decompress(void* dst, size_t dstSize, const void* src, size_t srcSize) const {
    if (src == nullptr) return 0;
    return DecodeStream(static_cast<uint8_t*>(dst), dstSize, static_cast<const uint8_t*>(src), srcSize,
                        nullptr);
}

int64_t QpakBuffer::DecodeStream(uint8_t* dst, size_t dstSize, const uint8_t* src, size_t srcSize,
                                 size_t* consumed) {
    qpak::Header header;
    if (!qpak::ReadHeader(src, srcSize, &header))
        return (srcSize >= 2 && qpak::IsHeaderWord(qpak::ReadBigEndian(src, 2))) ? RESULT_TRUNCATED
                                                                                : RESULT_MALFORMED;
    if (header.decompressedSize > dstSize || (header.decompressedSize > 0 && dst == nullptr))
        return RESULT_NO_ROOM;

    const uint8_t* in = src + header.bytes;
    const uint8_t* const inEnd = src + srcSize;
    uint8_t* out = dst;
    uint8_t* const outEnd = dst + header.decompressedSize;

    while (out < outEnd) {
        if (in == inEnd) return RESULT_TRUNCATED;
        const uint8_t b0 = *in;
        const uint32_t commandBytes = qpak::CommandBytes(b0);
        if (static_cast<size_t>(inEnd - in) < commandBytes) return RESULT_TRUNCATED;
        const qpak::Command cmd = qpak::DecodeCommand(in);
        in += commandBytes;

        if (static_cast<size_t>(inEnd - in) < cmd.literals) return RESULT_TRUNCATED;
        if (static_cast<size_t>(outEnd - out) < static_cast<size_t>(cmd.literals) + cmd.matchLength)
            return RESULT_MALFORMED;
        // In-place decoding reads the stream from the far end of the same
        // buffer, so literals may be copied onto bytes just read.
        std::memmove(out, in, cmd.literals);
        in += cmd.literals;
        out += cmd.literals;
        if (cmd.stop) {
            if (out != outEnd) return RESULT_MALFORMED;
            break;
        }
        if (cmd.matchLength == 0) continue;

        if (cmd.offset > static_cast<size_t>(out - dst)) return RESULT_MALFORMED;
        const uint8_t* from = out - cmd.offset;
        if (cmd.offset >= cmd.matchLength) {
            std::memcpy(out, from, cmd.matchLength);
            out += cmd.matchLength;
        } else {
            // The match reaches into its own output: the pattern repeats.
            for (uint32_t i = 0; i < cmd.matchLength; ++i) *out++ = *from++;
        }
    }
    if (consumed != nullptr) *consumed = static_cast<size_t>(in - src);
    return header.decompressedSize;
}

}  // namespace qv::core::codec
