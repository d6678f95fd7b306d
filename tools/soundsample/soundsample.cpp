// soundsample: writes the front end's music for the sample data, the tracks
// "trax00.mp3" to "trax21.mp3" (MPEG-1 Layer III, 48000 Hz stereo, the mixer's rate), into a
// folder. Each track is a short chord of its own, so a capture tells which
// one played; the same program always writes the same bytes.
//
//   soundsample DIR
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/soundsample/lame_encode.h"

namespace {

constexpr int kTracks = 22;
constexpr int kRate = 48000;
constexpr int kChannels = 2;
constexpr int kKbps = 128;
constexpr double kSeconds = 1.5;

// Track `index`: a chord on a root of its own, each side a little apart, with
// a short fade at both ends and a trace of noise.
std::vector<float> TrackSamples(int index) {
    const int frames = int(kSeconds * kRate);
    std::vector<float> out(size_t(frames) * kChannels);
    const double root = 220.0 * std::pow(2.0, index / 12.0);
    uint32_t noise = 12345u + uint32_t(index);
    for (int i = 0; i < frames; ++i) {
        const double t = double(i) / kRate;
        const double edge = std::min(1.0, std::min(t, kSeconds - t) / 0.05);
        for (int c = 0; c < kChannels; ++c) {
            noise = noise * 1664525u + 1013904223u;
            const double spread = 1.0 + 0.003 * c;
            const double v = 0.25 * std::sin(2 * M_PI * root * spread * t) +
                             0.15 * std::sin(2 * M_PI * root * 1.5 * spread * t) +
                             0.10 * std::sin(2 * M_PI * root * 2.5 * t) + 0.01 * (double(noise >> 8) / (1 << 24) - 0.5);
            out[size_t(i) * kChannels + size_t(c)] = float(v * edge);
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: soundsample DIR\n");
        return 2;
    }
    for (int index = 0; index < kTracks; ++index) {
        const std::vector<uint8_t> stream = zqmp3::Encode(TrackSamples(index), kChannels, kRate, kKbps);
        if (stream.empty()) {
            std::fprintf(stderr, "soundsample: libavcodec has no Layer III encoder\n");
            return 1;
        }
        char name[32];
        std::snprintf(name, sizeof name, "/trax%02d.mp3", index);
        const std::string path = std::string(argv[1]) + name;
        FILE* file = std::fopen(path.c_str(), "wb");
        const bool written = file != nullptr && std::fwrite(stream.data(), 1, stream.size(), file) == stream.size();
        if (file != nullptr && std::fclose(file) != 0) return 1;
        if (!written) {
            std::fprintf(stderr, "soundsample: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
