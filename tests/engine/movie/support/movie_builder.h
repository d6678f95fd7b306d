// Builds small movie files in memory: the chunk container ("MVhd", video
// "MV" chunks, audio "SC" chunks, "DATA" chunks, anything else) and RIFF/AVI
// (header lists, movie list, index).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace movietest {

using Bytes = std::vector<uint8_t>;

// Assembles test movies byte by byte: the small writers append little-endian numbers and
// four-letter tags to a buffer, and the larger functions return finished pieces made with them.
// Pieces are nested from the inside out, because a chunk or list takes its size field from a
// payload that must already be complete. A container chunk counts its own 8-byte header in that
// field, a RIFF chunk does not.
inline void Put32(Bytes& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
inline void Put16(Bytes& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
inline void PutTag(Bytes& out, const char* tag) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(tag[i]));
}
inline void Append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

// One container chunk: tag, size including the 8-byte header, payload.
inline Bytes Chunk(const char* tag, const Bytes& payload) {
    Bytes out;
    PutTag(out, tag);
    Put32(out, uint32_t(payload.size() + 8));
    Append(out, payload);
    return out;
}

inline Bytes MovieHeader(uint16_t width, uint16_t height, uint32_t frames, uint32_t rate, uint16_t scale) {
    Bytes out;
    PutTag(out, "MVhd");
    // The ten fields, tag and size included, add up to these 32 bytes, so a new field means a new
    // number here.
    Put32(out, 32);
    Put32(out, 0);
    Put16(out, width);
    Put16(out, height);
    Put32(out, frames);
    Put32(out, 0);
    Put32(out, rate);
    Put16(out, scale);
    Put16(out, 0);
    return out;
}

// Gives repeatable bytes that differ by seed and wrap at 256: seed 1 starts 1, 14, 27.
inline Bytes Payload(size_t size, uint8_t seed) {
    Bytes out(size);
    for (size_t i = 0; i < size; ++i) out[i] = uint8_t(seed + i * 13);
    return out;
}

// RIFF/AVI pieces.
inline Bytes RiffChunk(const char* id, const Bytes& payload) {
    Bytes out;
    PutTag(out, id);
    Put32(out, uint32_t(payload.size()));
    Append(out, payload);
    // The pad byte keeps the next chunk on an even offset and is not in the size field: 11 payload
    // bytes store 11 but take up 20 with the header.
    if (payload.size() & 1) out.push_back(0);
    return out;
}
inline Bytes RiffList(const char* id, const char* form, const Bytes& content) {
    Bytes out;
    PutTag(out, id);
    // The form tag counts as content, the 8 bytes before it do not.
    Put32(out, uint32_t(content.size() + 4));
    PutTag(out, form);
    Append(out, content);
    return out;
}
inline Bytes AviMainHeader(uint32_t frames, uint32_t width, uint32_t height) {
    Bytes out;
    const uint32_t fields[14] = {40000, 0, 0, 0, frames, 0, 2, 0, width, height, 0, 0, 0, 0};
    for (uint32_t f : fields) Put32(out, f);
    return out;
}
inline Bytes AviStreamHeader(const char* type, uint32_t scale, uint32_t rate) {
    Bytes out;
    PutTag(out, type);
    Put32(out, 0);  // handler
    Put32(out, 0);  // flags
    Put16(out, 0);
    Put16(out, 0);
    Put32(out, 0);  // initial frames
    Put32(out, scale);
    Put32(out, rate);
    for (int i = 0; i < 5; ++i) Put32(out, 0);  // start .. sample size
    for (int i = 0; i < 4; ++i) Put16(out, 0);
    return out;
}
inline Bytes AviAudioFormat(uint16_t channels, uint32_t rate, uint16_t bits, const Bytes& extra) {
    Bytes out;
    Put16(out, 1);
    Put16(out, channels);
    Put32(out, rate);
    // Bytes per second: 22050 Hz, 2 channels and 16 bits give 88200.
    Put32(out, rate * channels * bits / 8);
    Put16(out, uint16_t(channels * bits / 8));
    Put16(out, bits);
    if (!extra.empty()) {
        Put16(out, uint16_t(extra.size()));
        Append(out, extra);
    }
    return out;
}

}  // namespace movietest
