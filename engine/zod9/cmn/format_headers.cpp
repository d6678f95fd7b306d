// WAVE, AIFF and MPEG audio header parsing.
#include "engine/zod9/cmn/format_headers.h"

#include <cmath>
#include <cstring>

#include "engine/audio/core/endian.h"
#include "engine/zod9/cmn/base/snd_report.h"

namespace Zod9::Formats {
namespace {

using qv::audio::core::ReadNative16;
using qv::audio::core::ReadNative32;
using qv::audio::core::ReadBigEndian16;
using qv::audio::core::ReadBigEndian32;

// True when `bytes` bytes from `at` lie inside the block.
bool Fits(size_t size, int64_t at, size_t bytes) { return at >= 0 && uint64_t(at) <= size && size - size_t(at) >= bytes; }

// Kilobits per second by the header's four-bit index. ClassifyMpeg turns away indexes 0 and 15
// before the lookup, so the zeros are not used as rates.
const int kBitrateMpeg1[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
const int kBitrateMpeg2[16] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0};
const int kRateMpeg1[3] = {44100, 48000, 32000};

// The row is the channel count and the column the channel. The value 1 marks a pair with no
// conversion, which AzimuthFoldDown reports; columns not written out are 0.
const uint8_t kFoldDown[7][6] = {
    {1, 1, 1, 1, 1, 1}, {0}, {224, 32}, {1, 1, 1}, {224, 32, 160, 96}, {1, 1, 1, 1, 1}, {224, 0, 32, 160, 96, 0},
};

// Callers must have checked that dataOffset lies inside the block and that channels and sample
// size are at least 1; otherwise the subtraction could wrap or the division fail. A header
// claiming 1000 frames of 4 bytes with 1002 bytes left is cut to 250 frames and 1000 bytes, so no
// partial frame remains.
void FinishPcm(PcmHeader* out, size_t size) {
    const uint64_t frameBytes = uint64_t(out->channels) * uint64_t(out->bytesPerSample);
    uint64_t available = size - out->dataOffset;
    uint64_t bytes = uint64_t(out->frames) * frameBytes;
    if (bytes > available) {
        // A count beyond the file plays what the file holds.
        out->frames = uint32_t(available / frameBytes);
        bytes = uint64_t(out->frames) * frameBytes;
    }
    out->dataBytes = uint32_t(bytes);
}

}  // namespace

// Looks at every byte offset instead of walking the chunks, so the first match wins wherever it
// stands. The result is the offset of the tag itself, and callers add the chunk header to it.
int64_t FindTag(const uint8_t* bytes, size_t size, const char* tag) {
    const bool isData = std::memcmp(tag, "data", 4) == 0;
    for (size_t i = 0; i + 4 <= size; ++i) {
        if (std::memcmp(bytes + i, tag, 4) != 0) continue;
        if (isData && (i + 4 >= size || bytes[i + 4] == 0)) continue;
        return int64_t(i);
    }
    return -1;
}

int ParseWaveHeader(const uint8_t* bytes, size_t size, bool fromStream, PcmHeader* out) {
    *out = PcmHeader{};
    const int64_t fmt = FindTag(bytes, size, "fmt ");
    // The fields are read relative to the tag: its 4 letters and a 4-byte size come first, and the
    // last field used, the block align at 20, ends at byte 22.
    if (fmt < 0 || !Fits(size, fmt, 22)) {
        SND_REPORT("WAVE PLAYER ERROR. NO fmt CHUNK IN FILE.\n");
        return -1;
    }
    out->channels = ReadNative16(bytes + fmt + 10);
    const uint32_t rate = ReadNative32(bytes + fmt + 12);
    out->samplerate = float(rate);
    const int blockAlign = ReadNative16(bytes + fmt + 20);
    // The sample size comes from the block align, not from the header's bit count: 4 bytes for 2
    // channels make 2 bytes, or 16 bits. Zero channels give size 0, which the next check rejects,
    // and that keeps the division for the frame count from dividing by zero.
    out->bytesPerSample = out->channels > 0 ? blockAlign / out->channels : 0;
    if (out->bytesPerSample < 1 || out->bytesPerSample > 32) {
        SND_REPORT("WAVE PLAYER ERROR. INVALID SAMPLE SIZE.\n");
        return -1;
    }
    out->bitsPerSample = 8 * out->bytesPerSample;
    const int64_t data = FindTag(bytes, size, "data");
    if (data < 0 || !Fits(size, data, 8)) {
        if (fromStream)
            SND_REPORT("WAVE PLAYER ERROR. NO \"data \" CHUNK IN FILE.\n");
        else
            SND_REPORT("WAVE PLAYER ERROR. NO data CHUNK IN FILE.\n");
        return -1;
    }
    const uint32_t dataSize = ReadNative32(bytes + data + 4);
    out->dataOffset = size_t(data + 8);
    out->frames = dataSize / uint32_t(out->channels * out->bytesPerSample);
    // From a stream the samples arrive later: only a memory image is cut to its size.
    if (!fromStream)
        FinishPcm(out, size);
    else
        out->dataBytes = out->frames * uint32_t(out->channels * out->bytesPerSample);
    return 0;
}

// Decodes the 80-bit extended number of AIFF: a sign bit, a 15-bit exponent with bias 16383 and a
// 64-bit mantissa that holds its integer bit. The mantissa is read as a whole number, hence the
// further 63 in the scaling. For 40 0E AC 44 and six zero bytes the exponent is 16398, and 0xAC44
// shifted up by 48 and scaled by 2 to the -48 gives 44100.
float AiffExtendedToFloat(const uint8_t* ten) {
    const bool negative = (ten[0] & 0x80) != 0;
    const int exponent = (ten[0] & 0x7F) << 8 | ten[1];
    uint64_t mantissa = 0;
    for (int i = 0; i < 8; ++i) mantissa = mantissa << 8 | ten[2 + i];
    if (exponent == 0 && mantissa == 0) return 0.0f;
    if (exponent == 0x7FFF) return negative ? -INFINITY : INFINITY;
    const double value = std::ldexp(double(mantissa), exponent - 16383 - 63);
    return float(negative ? -value : value);
}

int ParseAiffHeader(const uint8_t* bytes, size_t size, bool fromStream, PcmHeader* out) {
    *out = PcmHeader{};
    const int64_t comm = FindTag(bytes, size, "COMM");
    // The 26 bytes are the 8-byte chunk header, channels, frames and bits in 8 bytes, and the
    // 10-byte sample rate.
    if (comm < 0 || !Fits(size, comm, 26)) {
        SND_REPORT("AIFF PLAYER ERROR. NO COMM CHUNK IN FILE.\n");
        return -1;
    }
    out->channels = ReadBigEndian16(bytes + comm + 8);
    out->frames = ReadBigEndian32(bytes + comm + 10);
    out->bitsPerSample = ReadBigEndian16(bytes + comm + 14);
    out->samplerate = AiffExtendedToFloat(bytes + comm + 16);
    const int bits = out->bitsPerSample;
    if (bits < 1 || bits > 32) {
        SND_REPORT("AIFF PLAYER ERROR. INVALID SAMPLE SIZE.\n");
        return -1;
    }
    // Samples of up to 8 bits are taken from a memory image only; a stream with them is refused.
    if (bits <= 8) {
        if (fromStream) {
            SND_REPORT("AIFF PLAYER ERROR. 8-BIT SAMPLES NOT SUPPORTED.\n");
            return -1;
        }
        out->bytesPerSample = 1;
    } else {
        // Sizes round up to whole bytes: 12 bits take 2 bytes and 20 bits take 3. bitsPerSample
        // keeps the declared number, unlike in the WAVE parser, which derives it from the bytes.
        out->bytesPerSample = bits <= 16 ? 2 : bits <= 24 ? 3 : 4;
    }
    // Must come before FinishPcm, which divides by the frame size.
    if (out->channels < 1) {
        SND_REPORT("AIFF PLAYER ERROR. INVALID SAMPLE SIZE.\n");
        return -1;
    }
    const int64_t ssnd = FindTag(bytes, size, "SSND");
    if (ssnd < 0 || !Fits(size, ssnd, 16)) {
        SND_REPORT("AIFF PLAYER ERROR. NO SSND CHUNK IN FILE.\n");
        return -1;
    }
    // The samples follow the tag, the chunk size and two more 4-byte fields.
    out->dataOffset = size_t(ssnd + 16);
    if (!fromStream)
        FinishPcm(out, size);
    else
        out->dataBytes = uint32_t(uint64_t(out->frames) * uint64_t(out->channels * out->bytesPerSample));
    return 0;
}

// Names what starts at p. The text tags are tested first and need only 3 or 4 bytes; a frame needs
// its full 4-byte header. `header` may be null and is written only when the result is MPEG_FRAME.
int ClassifyMpeg(const uint8_t* p, size_t available, MpegFrameHeader* header) {
    if (available >= 3 && std::memcmp(p, "TAG", 3) == 0) return MPEG_ID3V1;
    if (available >= 3 && std::memcmp(p, "ID3", 3) == 0) return MPEG_ID3V2;
    if (available >= 4 && std::memcmp(p, "RIFF", 4) == 0) return MPEG_RIFF;
    if (available < 4) return MPEG_NONE;
    const uint32_t h = ReadBigEndian32(p);
    const int bitrateIndex = int(h >> 12) & 15;
    const int rateIndex = int(h >> 10) & 3;
    const int version = int(h >> 19) & 3;
    const int layer = int(h >> 17) & 3;
    // The comparison holds only when the top 11 bits, the frame sync, are all set.
    if (h < 0xFFE00000u || bitrateIndex == 15 || rateIndex == 3) return MPEG_NONE;
    // Version 1 and layer 0 are reserved values. Bitrate index 0 states no rate, so no frame
    // length could be worked out from it.
    if (version == 1 || layer == 0 || bitrateIndex == 0) return MPEG_NONE;
    MpegFrameHeader f{};
    f.version = version;
    f.channels = ((h >> 6) & 3) == 3 ? 1 : 2;
    // Version 3 is MPEG-1, 2 is MPEG-2 and 0 is MPEG-2.5, so rate index 0 means 44100, 22050 or
    // 11025.
    f.samplerate = kRateMpeg1[rateIndex] / (version == 3 ? 1 : version == 2 ? 2 : 4);
    f.bitrate = version == 3 ? kBitrateMpeg1[bitrateIndex] : kBitrateMpeg2[bitrateIndex];
    const int padding = int(h >> 9) & 1;
    if (version == 3) {
        f.samplesPerFrame = 1152;
        // The factor is 1152 samples over 8 bits, times 1000 for kilobits. At 128 kbit/s and 44100
        // Hz the division gives 417 whole bytes, or 418 with the padding bit.
        f.frameBytes = 144000 * f.bitrate / f.samplerate + padding;
    } else {
        f.samplesPerFrame = 576;
        f.frameBytes = 72000 * f.bitrate / f.samplerate + padding;
    }
    if (header != nullptr) *header = f;
    return MPEG_FRAME;
}

// Each size byte carries 7 bits, so 00 00 02 01 means 257. The stored size leaves out the 10-byte
// header, which makes the whole tag 267 bytes. The caller must already have matched the letters
// ID3.
int64_t Id3v2Length(const uint8_t* p, size_t available) {
    if (available < 10) return -1;
    const int64_t size = int64_t(p[6] & 0x7F) << 21 | int64_t(p[7] & 0x7F) << 14 | int64_t(p[8] & 0x7F) << 7 | (p[9] & 0x7F);
    return size + 10;
}

// Stops at the first thing ClassifyMpeg knows, which may be a tag or a RIFF header as well as a
// frame, so the caller has to classify the offset again.
int64_t MpegResync(const uint8_t* bytes, size_t size) {
    for (size_t i = 0; i + 3 <= size; ++i)
        if (ClassifyMpeg(bytes + i, size - i, nullptr) != MPEG_NONE) return int64_t(i);
    return -1;
}

// Walks the chunks from byte 12 and returns where the data chunk's contents begin. A format chunk
// seen before it must carry the tag 85; a file without one is still accepted.
int64_t RiffMpegStart(const uint8_t* bytes, size_t size) {
    if (size < 12 || std::memcmp(bytes + 8, "WAVE", 4) != 0) return -1;
    size_t at = 12;
    while (at + 8 <= size) {
        const uint32_t length = ReadNative32(bytes + at + 4);
        if (std::memcmp(bytes + at, "fmt ", 4) == 0 && length >= 16) {
            if (!Fits(size, int64_t(at) + 8, 2) || ReadNative16(bytes + at + 8) != 85) return -1;
        }
        if (std::memcmp(bytes + at, "data", 4) == 0) return int64_t(at + 8);
        // Chunks are padded to an even length: one of 5 bytes at 12 puts the next at 26. The sum
        // is 64 bits wide so that a huge length cannot wrap back into the block, and it grows by
        // at least 8, so the walk ends.
        const uint64_t next = uint64_t(at) + 8 + length + (length & 1);
        if (next > size) return -1;
        at = size_t(next);
    }
    return -1;
}

// An impossible channel pair returns 1 without a report, while a 1 from the table is reported. For
// example, channel 2 of 4 gives 160.
int AzimuthFoldDown(int channels, int channel) {
    if (channels < 1 || channels > 6 || channel < 0 || channel >= channels) return 1;
    const int value = kFoldDown[channels][channel];
    if (value == 1) SND_REPORT("AzimuthFoldDownLut - UNSUPPORTED CONVERSION.\n");
    return value;
}

}  // namespace Zod9::Formats
