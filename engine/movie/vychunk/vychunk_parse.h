// Parse and filter functions of the chunk container and of RIFF/AVI for
// the file-system Stream. A parse function is offered the unparsed bytes
// once per tap filter, in the order the filters were set; the first that
// cuts a chunk gives it to that filter's tap.
//
// The chunk container: tagged chunks (four characters, 32-bit size with the
// 8-byte header included, payload). Video chunks ("MV"/"MP") reach the
// header tap as their 8-byte header and the video tap as their payload;
// audio chunks ("SC") reach the audio tap whole; "MVhd" is the movie header.
//
// The Stream here cannot hand out an empty chunk, so a video chunk without
// payload reaches the video tap as its own 8-byte header: the video decoder
// takes such a chunk (see VyChunkIsEmptyVideoChunk) as a repeated picture.
#pragma once

#include <cstdint>

#include "engine/filesys/stream.h"
#include "engine/movie/vychunk/vychunk_records.h"

namespace qv::movie {

using StreamParseResult = qv::core::filesys::Stream::ParseReturnValue;

constexpr uint32_t kVyChunkHeaderSize = 8;
constexpr uint32_t kVyChunkMaxSize = 0x1000000;  // sizes must stay below

StreamParseResult VyChunkStreamerParseFunc(const uint8_t* data, uint32_t available, uint32_t requestId,
                                           void* request, qv::core::filesys::Stream::FilterFunction filter,
                                           void* state, uint32_t* chunkSize);

// Filters: (filter data, data at the current position).
bool VyChunkStreamerVideoFilterFunc(void* state, const uint8_t* data);
bool VyChunkStreamerAudioFilterFunc(void* state, const uint8_t* data);
bool VyChunkStreamerSubtitleFilterFunc(void* state, const uint8_t* data);
bool VyChunkStreamerDataFilterFunc(void* state, const uint8_t* data);
bool VyChunkHeaderFilter(void* state, const uint8_t* data);
bool VyChunkSubtitleHeaderFilter(void* state, const uint8_t* data);
bool DataTagFilter(void* state, const uint8_t* data);
bool AcceptAllFilter(void* state, const uint8_t* data);

// True for a video tap chunk that carries no picture.
bool VyChunkIsEmptyVideoChunk(const uint8_t* data, uint32_t size);

StreamParseResult AviStreamerParseFunc(const uint8_t* data, uint32_t available, uint32_t requestId,
                                       void* request, qv::core::filesys::Stream::FilterFunction filter,
                                       void* state, uint32_t* chunkSize);
bool AviStreamerVideoFilterFunc(void* state, const uint8_t* data);
bool AviStreamerAudioFilterFunc(void* state, const uint8_t* data);
bool AviHeaderFilter(void* state, const uint8_t* data);

}  // namespace qv::movie
