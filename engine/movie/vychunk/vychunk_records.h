// The records that the movie parse and filter functions share with the
// movie player: the parse data (container header and what the look-ahead
// saw), the chunk state of each stream, the request record queued with each
// file, and the AVI parse state. All stored fields are little-endian.
#pragma once

#include <atomic>
#include <cstdint>

namespace qv::movie {

// Four-character codes as they are stored (first character in the low byte).
constexpr uint32_t FourCC(const char (&code)[5]) {
    return uint32_t(uint8_t(code[0])) | uint32_t(uint8_t(code[1])) << 8 | uint32_t(uint8_t(code[2])) << 16 |
           uint32_t(uint8_t(code[3])) << 24;
}

inline uint32_t ReadLE32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint16_t ReadLE16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// The chunk container's 32-byte "MVhd" chunk, kept as stored.
struct VyChunkMovieHeader {
    static constexpr uint32_t kSize = 32;
    uint8_t bytes[kSize] = {};

    uint32_t GetWidth() const { return ReadLE16(bytes + 12); }
    uint32_t GetHeight() const { return ReadLE16(bytes + 14); }
    uint32_t GetNumFrames() const { return ReadLE32(bytes + 16); }
    uint32_t GetRate() const { return ReadLE32(bytes + 24); }
    uint32_t GetScale() const { return ReadLE16(bytes + 28); }
};

// One per player, shared by its three chunk states. The parse runs on the
// stream's reading thread and sets the flags while the player reads them,
// so they are atomic; the header is written before its chunk is handed out.
struct VyChunkParseData {
    VyChunkMovieHeader header;
    const uint8_t* subtitleTag = nullptr;  // four characters, or null
    std::atomic<bool> headerSeen{false};
    std::atomic<bool> audioSeen{false};
};

enum VyChunkKind : int32_t {
    kVyChunkNone = 0,
    kVyChunkVideo = 1,
    kVyChunkAudio = 2,
    kVyChunkSubtitle = 3,
    kVyChunkData = 4,
};

// The filter data of the chunk container's filters.
struct VyChunkState {
    int32_t kind = kVyChunkNone;
    uint32_t remaining = 0;  // payload bytes still to deliver
    VyChunkParseData* parseData = nullptr;

    void Clear() {
        kind = kVyChunkNone;
        remaining = 0;
    }
};

// The parse context queued with each file request.
struct VyChunkRequest {
    const uint32_t* endTag = nullptr;  // a header with this tag ends the request
    uint32_t total = 0;
    uint32_t consumed = 0;
};

// AVI records in file order (stored little-endian, read field by field).
struct AviMainHeader {
    uint32_t fields[14] = {};  // field 4: total frames, 8: width, 9: height (0-based)
    uint32_t GetTotalFrames() const { return fields[4]; }
    uint32_t GetWidth() const { return fields[8]; }
    uint32_t GetHeight() const { return fields[9]; }
};

struct AviStreamHeader {
    uint32_t type = 0;
    uint32_t handler = 0;
    uint32_t flags = 0;
    uint16_t priority = 0;
    uint16_t language = 0;
    uint32_t initialFrames = 0;
    uint32_t scale = 0;
    uint32_t rate = 0;
    uint32_t start = 0;
    uint32_t length = 0;
    uint32_t suggestedBufferSize = 0;
    uint32_t quality = 0;
    uint32_t sampleSize = 0;
    int16_t frame[4] = {};
};

struct AviVideoFormat {
    uint8_t bytes[40] = {};  // the bitmap information header as stored
};

struct AviAudioFormat {
    uint16_t formatTag = 0;
    uint16_t channels = 0;
    uint32_t samplesPerSec = 0;
    uint32_t avgBytesPerSec = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
    uint16_t extraSize = 0;
    uint8_t extra[64] = {};
};

// The filter data of the AVI filters.
struct AviParseState {
    int32_t kind = kVyChunkNone;  // 0, video 1 or audio 2
    uint32_t remaining = 0;
    AviMainHeader mainHeader;
    AviStreamHeader videoHeader;
    AviStreamHeader audioHeader;
    AviVideoFormat videoFormat;
    AviAudioFormat audioFormat;
    bool hasVideo = false;
    bool hasAudio = false;

    void Clear() {
        kind = kVyChunkNone;
        remaining = 0;
    }
};

}  // namespace qv::movie
