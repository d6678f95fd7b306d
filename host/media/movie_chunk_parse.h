// The host's chunk-stream parse function for the movie library's streamer,
// with its tag tests: a chunk is a four-character tag and a little-endian
// 32-bit size that counts the whole chunk, header included. An optional
// parse state ends a request at a tag or after a number of bytes. The movie
// player installs the library's own parser; this one stays for callers of
// the streamer that want to stop at a tag.
#pragma once

#include <cstdint>

#include "engine/filesys/stream.h"

namespace Voro {

struct MyFileStreamerParseState {
  uint32_t stopTag = 0;     // the tag's four characters, first in the low byte
  uint32_t byteLimit = 0;   // the request ends once this many bytes were cut
  uint32_t bytesSoFar = 0;
};

// PARSE_NONE with fewer than 8 bytes, a chunk the filter refuses, or a chunk
// not yet complete; PARSE_LAST_CHUNK when the parse state's limit is
// reached or the chunk carries its stop tag; PARSE_CHUNK otherwise. A size
// with any of its top 8 bits set is refused as invalid.
qv::core::filesys::Stream::ParseReturnValue MyFileStreamerParseFunc(
    const uint8_t* data, uint32_t available, uint32_t requestId, void* parseState,
    qv::core::filesys::Stream::FilterFunction filter, void* filterContext, uint32_t* chunkSize);

bool MyFileStreamerIsVideoChunk(const uint8_t* data);
bool MyFileStreamerIsAudioChunk(const uint8_t* data);

}  // namespace Voro
