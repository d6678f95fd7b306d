#include "host/media/movie_chunk_parse.h"

#include "engine/core/debug/assert.h"

namespace Voro {
namespace {

using qv::core::filesys::Stream;

constexpr uint32_t kHeaderSize = 8;

uint32_t ReadLE32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

Stream::ParseReturnValue MyFileStreamerParseFunc(const uint8_t* data, uint32_t available, uint32_t, void* parseState,
                                                 Stream::FilterFunction filter, void* filterContext,
                                                 uint32_t* chunkSize) {
  if (data == nullptr || available < kHeaderSize) return Stream::PARSE_NONE;
  if (filter != nullptr && !filter(filterContext, data)) return Stream::PARSE_NONE;
  const uint32_t size = ReadLE32(data + 4);
  // A size this large is no chunk of a movie; taking it would wait forever
  // for bytes that never come. One smaller than the header would never
  // move the stream on.
  if ((size & 0xff000000u) != 0 || size < kHeaderSize) {
    QV_FAIL_MSG("Invalid chunk size\n");
    return Stream::PARSE_NONE;
  }
  if (available < size) return Stream::PARSE_NONE;
  *chunkSize = size;
  auto* state = static_cast<MyFileStreamerParseState*>(parseState);
  if (state == nullptr) return Stream::PARSE_CHUNK;
  state->bytesSoFar += size;
  if (state->bytesSoFar >= state->byteLimit || ReadLE32(data) == state->stopTag) return Stream::PARSE_LAST_CHUNK;
  return Stream::PARSE_CHUNK;
}

bool MyFileStreamerIsVideoChunk(const uint8_t* data) {
  return data != nullptr && data[0] == 'M' && (data[1] == 'V' || data[1] == 'P');
}

bool MyFileStreamerIsAudioChunk(const uint8_t* data) { return data != nullptr && data[0] == 'S' && data[1] == 'C'; }

}  // namespace Voro
