// The chunk container's parse function and filters.
#include "engine/core/debug/assert.h"
#include "engine/movie/vychunk/vychunk_parse.h"

namespace qv::movie {

namespace {

using Stream = qv::core::filesys::Stream;

bool StartsWith2(const uint8_t* data, char a, char b) { return data[0] == uint8_t(a) && data[1] == uint8_t(b); }
bool IsVideoTag(const uint8_t* data) { return StartsWith2(data, 'M', 'V') || StartsWith2(data, 'M', 'P'); }
bool IsDataTag(const uint8_t* data) { return ReadLE32(data) == FourCC("DATA"); }
bool IsMovieHeaderTag(const uint8_t* data) { return ReadLE32(data) == FourCC("MVhd"); }

// The size field of the chunk at `data`, checked. A size below the header's
// own 8 bytes cannot be stepped over, so it is taken as 8 and parsing moves on.
uint32_t ChunkSize(const uint8_t* data) {
    const uint32_t size = ReadLE32(data + 4);
    VY_ASSERT_MSG((size & 0xff000000)==0, "Invalid chunk size\n");
    if (size < kVyChunkHeaderSize) {
        VY_ASSERT_MSG(size >= kVyChunkHeaderSize, "Invalid chunk size\n");
        return kVyChunkHeaderSize;
    }
    return size;
}

// Counts the cut chunk against its request; true when the request ends with it.
bool RequestEnds(VyChunkRequest* request, const uint8_t* data, uint32_t size, bool isHeader) {
    if (request == nullptr) return false;
    request->consumed += size;
    if (request->consumed >= request->total) return true;
    return isHeader && request->endTag != nullptr && ReadLE32(data) == *request->endTag;
}

// After the movie header: looks at the chunks that follow it until three
// video chunks or an audio chunk have been seen. False when the buffered
// bytes end first (the step is repeated with more data). The end of the
// request also ends the look-ahead, so that a short movie is not held back.
bool LookAhead(const uint8_t* data, uint32_t available, const VyChunkRequest* request, VyChunkParseData* parse) {
    if (parse->audioSeen) return true;
    uint64_t requestLeft = UINT64_MAX;
    if (request != nullptr) requestLeft = request->total > request->consumed ? request->total - request->consumed : 0;
    uint64_t pos = VyChunkMovieHeader::kSize;
    int videoChunks = 0;
    while (videoChunks < 3) {
        if (pos >= requestLeft) return true;
        if (pos + kVyChunkHeaderSize > available) return false;
        const uint8_t* chunk = data + pos;
        if (StartsWith2(chunk, 'S', 'C')) {
            parse->audioSeen = true;
            return true;
        }
        if (IsVideoTag(chunk)) ++videoChunks;
        const uint32_t size = ReadLE32(chunk + 4);
        if (size < kVyChunkHeaderSize) return true;  // not a chunk: nothing more to learn
        pos += size;
    }
    return true;
}

}  // namespace

StreamParseResult VyChunkStreamerParseFunc(const uint8_t* data, uint32_t available, uint32_t, void* requestRecord,
                                           Stream::FilterFunction filter, void* filterData, uint32_t* chunkSize) {
    auto* state = static_cast<VyChunkState*>(filterData);
    auto* request = static_cast<VyChunkRequest*>(requestRecord);
    if (available < kVyChunkHeaderSize) return Stream::PARSE_NONE;
    if (!filter(filterData, data)) return Stream::PARSE_NONE;

    if (state->kind != kVyChunkNone) {
        if (available < state->remaining || state->remaining == 0) return Stream::PARSE_NONE;
        const uint32_t size = state->remaining;
        state->Clear();
        *chunkSize = size;
        return RequestEnds(request, data, size, false) ? Stream::PARSE_LAST_CHUNK : Stream::PARSE_CHUNK;
    }

    const uint32_t size = ChunkSize(data);
    VyChunkParseData* parse = state->parseData;
    if (parse == nullptr) {
        VY_ASSERT_MSG(parse != NULL, "Parse data is null\n");
        return Stream::PARSE_NONE;
    }

    uint32_t cut;
    if (IsMovieHeaderTag(data)) {
        if (available < size || available < VyChunkMovieHeader::kSize) return Stream::PARSE_NONE;
        for (uint32_t i = 0; i < VyChunkMovieHeader::kSize; ++i) parse->header.bytes[i] = data[i];
        parse->headerSeen = true;
        if (!LookAhead(data, available, request, parse)) return Stream::PARSE_NONE;
        cut = size;
    } else {
        int32_t kind = kVyChunkNone;
        if (IsVideoTag(data))
            kind = kVyChunkVideo;
        else if (parse->subtitleTag != nullptr && ReadLE32(data) == ReadLE32(parse->subtitleTag))
            kind = kVyChunkSubtitle;
        else if (IsDataTag(data))
            kind = kVyChunkData;
        if (kind != kVyChunkNone && size > kVyChunkHeaderSize) {
            state->kind = kind;
            state->remaining = size - kVyChunkHeaderSize;
            cut = kVyChunkHeaderSize;
        } else if (kind != kVyChunkNone) {
            state->Clear();  // no payload follows the header
            cut = kVyChunkHeaderSize;
        } else {
            state->Clear();
            if (available < size) return Stream::PARSE_NONE;
            cut = size;
        }
    }
    *chunkSize = cut;
    return RequestEnds(request, data, cut, true) ? Stream::PARSE_LAST_CHUNK : Stream::PARSE_CHUNK;
}

bool VyChunkStreamerVideoFilterFunc(void* filterData, const uint8_t* data) {
    auto* state = static_cast<VyChunkState*>(filterData);
    if (state->kind == kVyChunkVideo) return true;
    // A video chunk without payload goes to the video tap whole (see the header).
    if (state->kind == kVyChunkNone && IsVideoTag(data) && !IsMovieHeaderTag(data) &&
        ReadLE32(data + 4) == kVyChunkHeaderSize) {
        state->kind = kVyChunkVideo;
        state->remaining = kVyChunkHeaderSize;
        return true;
    }
    return false;
}

bool VyChunkStreamerAudioFilterFunc(void* filterData, const uint8_t* data) {
    auto* state = static_cast<VyChunkState*>(filterData);
    if (!StartsWith2(data, 'S', 'C')) return false;
    state->kind = kVyChunkAudio;
    state->remaining = ChunkSize(data);
    if (state->parseData == nullptr) {
        VY_ASSERT_MSG(state->parseData != NULL, "Parse data is null\n");
        return true;
    }
    state->parseData->audioSeen = true;
    return true;
}

bool VyChunkStreamerSubtitleFilterFunc(void* filterData, const uint8_t*) {
    return static_cast<VyChunkState*>(filterData)->kind == kVyChunkSubtitle;
}

bool VyChunkStreamerDataFilterFunc(void* filterData, const uint8_t*) {
    return static_cast<VyChunkState*>(filterData)->kind == kVyChunkData;
}

bool VyChunkHeaderFilter(void* filterData, const uint8_t* data) {
    if (!IsVideoTag(data) && !IsDataTag(data)) return false;
    static_cast<VyChunkState*>(filterData)->Clear();
    return true;
}

bool VyChunkSubtitleHeaderFilter(void* filterData, const uint8_t* data) {
    auto* state = static_cast<VyChunkState*>(filterData);
    if (state->parseData == nullptr || state->parseData->subtitleTag == nullptr) return false;
    if (ReadLE32(data) != ReadLE32(state->parseData->subtitleTag)) return false;
    state->Clear();
    return true;
}

bool DataTagFilter(void*, const uint8_t* data) { return IsDataTag(data); }

bool AcceptAllFilter(void*, const uint8_t*) { return true; }

bool VyChunkIsEmptyVideoChunk(const uint8_t* data, uint32_t size) {
    if (size == 0) return true;
    return size == kVyChunkHeaderSize && IsVideoTag(data) && ReadLE32(data + 4) == kVyChunkHeaderSize;
}

}  // namespace qv::movie
