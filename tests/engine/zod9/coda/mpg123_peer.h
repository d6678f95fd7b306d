// MPEG audio Layer III decoded by libmpg123, a second decoder independent of
// ours and of libavcodec's: float output, every decoded sample kept (no
// gapless trimming), per channel on the 16-bit scale.
#pragma once

#include <mpg123.h>

#include <cstdint>
#include <vector>

namespace zqmp3 {

inline std::vector<std::vector<float>> Mpg123Decode(const std::vector<uint8_t>& stream, int channels, int rate) {
    std::vector<std::vector<float>> out(static_cast<size_t>(channels));
    int error = 0;
    mpg123_handle* handle = mpg123_new(nullptr, &error);
    if (handle == nullptr) return out;
    mpg123_param(handle, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0.0);
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    mpg123_format_none(handle);
    mpg123_format(handle, rate, channels == 1 ? MPG123_MONO : MPG123_STEREO, MPG123_ENC_FLOAT_32);
    if (mpg123_open_feed(handle) == MPG123_OK && mpg123_feed(handle, stream.data(), stream.size()) == MPG123_OK) {
        std::vector<float> buffer(8192);
        for (;;) {
            size_t bytes = 0;
            const int result = mpg123_read(handle, buffer.data(), buffer.size() * sizeof(float), &bytes);
            const size_t frames = bytes / sizeof(float) / size_t(channels);
            for (size_t i = 0; i < frames; ++i)
                for (int c = 0; c < channels; ++c)
                    out[size_t(c)].push_back(buffer[i * size_t(channels) + size_t(c)] * 32768.0f);
            if (result != MPG123_OK && result != MPG123_NEW_FORMAT) break;
        }
    }
    mpg123_delete(handle);
    return out;
}

}  // namespace zqmp3
