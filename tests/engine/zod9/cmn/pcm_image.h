// Test helper: WAVE and AIFF images of constant channels (channel c holds
// the value values[c] in every frame).
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace zqzod9 {

// Builds complete WAVE and AIFF files in memory by appending bytes to one growing vector. Three
// small writers append little-endian numbers, big-endian numbers and four-character tags, and the
// two image builders call them in file order, so a field's position follows purely from the calls
// before it. Lengths of sample data are worked out from frames, channels and sample width before
// any sample is written.
inline void PutLe(std::vector<uint8_t>& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
inline void PutBe(std::vector<uint8_t>& out, uint32_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(uint8_t(v >> (8 * i)));
}
inline void PutTag(std::vector<uint8_t>& out, const char* tag) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(tag[i]));
}

// 16-bit (or 8-/24-bit) little-endian PCM in a RIFF/WAVE image.
inline std::vector<uint8_t> WaveImage(int channels, uint32_t rate, int bytesPerSample, uint32_t frames,
                                      const std::vector<int16_t>& values) {
    std::vector<uint8_t> out;
    const uint32_t data = frames * uint32_t(channels * bytesPerSample);
    PutTag(out, "RIFF");
    // Besides the samples, 36 bytes follow this field: 4 for the WAVE tag, 24 for the fmt chunk
    // with its header, and 8 for the data chunk's header.
    PutLe(out, 36 + data, 4);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    PutLe(out, 16, 4);
    PutLe(out, 1, 2);
    PutLe(out, uint32_t(channels), 2);
    PutLe(out, rate, 4);
    PutLe(out, rate * uint32_t(channels * bytesPerSample), 4);
    PutLe(out, uint32_t(channels * bytesPerSample), 2);
    PutLe(out, uint32_t(8 * bytesPerSample), 2);
    PutTag(out, "data");
    PutLe(out, data, 4);
    for (uint32_t f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c) {
            // The caller must supply at least one value per channel, since the index is not
            // checked.
            const int16_t v = values[size_t(c)];
            // 8-bit WAVE samples are unsigned around 128, so 3000 becomes 11 + 128 = 139.
            if (bytesPerSample == 1) out.push_back(uint8_t((v >> 8) + 128));
            if (bytesPerSample == 2) PutLe(out, uint16_t(v), 2);
            if (bytesPerSample == 3) PutLe(out, uint32_t(uint16_t(v)) << 8, 3);
        }
    return out;
}

// Big-endian PCM in a FORM/AIFF image at 44100 Hz.
inline std::vector<uint8_t> AiffImage(int channels, int bits, uint32_t frames, int16_t value) {
    std::vector<uint8_t> out;
    const int bytes = (bits + 7) / 8;
    PutTag(out, "FORM");
    PutBe(out, 0, 4);
    PutTag(out, "AIFF");
    PutTag(out, "COMM");
    PutBe(out, 18, 4);
    PutBe(out, uint32_t(channels), 2);
    PutBe(out, frames, 4);
    PutBe(out, uint32_t(bits), 2);
    // AIFF stores its sample rate as a ten-byte extended float, which the integer writers cannot
    // produce.
    const uint8_t rate44100[10] = {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};
    out.insert(out.end(), rate44100, rate44100 + 10);
    PutTag(out, "SSND");
    // The extra 8 bytes are the offset and block size words written next, both zero.
    PutBe(out, 8 + frames * uint32_t(channels * bytes), 4);
    PutBe(out, 0, 4);
    PutBe(out, 0, 4);
    for (uint32_t f = 0; f < frames * uint32_t(channels); ++f) {
        if (bytes == 2) PutBe(out, uint16_t(value), 2);
        if (bytes == 3) PutBe(out, uint32_t(uint16_t(value)) << 8, 3);
    }
    return out;
}

}  // namespace zqzod9
