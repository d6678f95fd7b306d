// A chunk-container movie of FFV1 pictures that carries a sound stream
// request among them: the request's header, one 16-bit mono data chunk of a
// sine tone per picture, and its end.
#pragma once

#include <cmath>
#include <cstdint>

#include "tests/engine/movie/support/ffv1_codec.h"
#include "tests/engine/movie/support/movie_builder.h"
#include "tests/engine/zod9/cmn/bank_builder.h"

namespace movietest {

struct SoundMovie {
    int width = 64, height = 32;
    int frames = 12;
    int rate = 22050;  // of the sound
    int picturesPerSecond = 25;
    double toneHz = 500.0;
    double toneLevel = 16000.0;

    int SamplesPerFrame() const { return rate / picturesPerSecond; }

    Bytes Tone(int first, int count) const {
        Bytes out;
        for (int i = first; i < first + count; ++i)
            Put16(out, uint16_t(int16_t(std::lround(toneLevel * std::sin(2 * M_PI * toneHz * i / rate)))));
        return out;
    }

    // Empty when the FFV1 encoder is missing.
    Bytes Build() const {
        Ffv1Encoder encoder(width, height);
        if (!encoder.ok) return {};
        Bytes movie = MovieHeader(width, height, frames, picturesPerSecond, 1);
        zqzod9::Tags header;
        header.Add(0x80, 1, 1).Add(0x82, 1, 1).Add(0x84, rate, 2).Add(0xA0, 8, 1).Add(0x85, frames * SamplesPerFrame());
        Bytes headerPayload = {'P', 'T', 0, 0};
        Append(headerPayload, header.bytes);
        headerPayload.push_back(0xFF);
        while (headerPayload.size() % 4 != 0) headerPayload.push_back(0);
        Append(movie, Chunk("SCHl", headerPayload));
        for (int i = 0; i < frames; ++i) {
            Bytes data;
            Put32(data, uint32_t(SamplesPerFrame()));
            Put32(data, 0);
            Append(data, Tone(i * SamplesPerFrame(), SamplesPerFrame()));
            Append(movie, Chunk("SCDl", data));
            Append(movie, Chunk("MV0F", encoder.Encode(uint8_t(40 + 10 * i))));
        }
        Append(movie, Chunk("SCEl", {}));
        return movie;
    }
};

}  // namespace movietest
