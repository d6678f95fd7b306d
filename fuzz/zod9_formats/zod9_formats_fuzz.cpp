// The format players' header parsing on arbitrary bytes, copied to exactly
// their size: WAVE and AIFF from memory and from a stream, then a walk over
// the bytes as an MP3 image (tags, RIFF wrapping, frame headers, resync).
// Every sample range a parser accepts must lie inside the bytes.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/core/debug/assert.h"
#include "engine/zod9/cmn/format_headers.h"

namespace {
bool QuietAssert(const char*, const char*, const char*, int, const char*, va_list, int) { return false; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace Zod9::Formats;
    qv::core::debug::SetAssertHook(&QuietAssert);
    const std::vector<uint8_t> bytes(data, data + size);
    const uint8_t* p = bytes.data();
    for (bool stream : {false, true}) {
        PcmHeader h;
        if (ParseWaveHeader(p, size, stream, &h) == 0 && !stream && h.dataOffset + h.dataBytes > size) std::abort();
        if (ParseAiffHeader(p, size, stream, &h) == 0 && !stream && h.dataOffset + h.dataBytes > size) std::abort();
    }
    size_t at = 0;
    for (int guard = 0; guard < 4096 && at < size; ++guard) {
        MpegFrameHeader frame;
        const int kind = ClassifyMpeg(p + at, size - at, &frame);
        int64_t step = 1;
        if (kind == MPEG_FRAME) {
            step = frame.frameBytes > 0 ? frame.frameBytes : 1;
        } else if (kind == MPEG_ID3V2) {
            step = Id3v2Length(p + at, size - at);
        } else if (kind == MPEG_RIFF) {
            step = RiffMpegStart(p + at, size - at);
        } else if (kind == MPEG_ID3V1) {
            break;
        } else {
            step = MpegResync(p + at, size - at);
        }
        if (step <= 0) step = 1;
        at += size_t(step);
    }
    for (int c = 0; c < 8; ++c) AzimuthFoldDown(size % 8, c);
    return 0;
}
