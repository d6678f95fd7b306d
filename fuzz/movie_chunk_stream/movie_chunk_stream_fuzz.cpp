// Streamed media as it arrives from outside: the chunk parser walks the
// bytes as the streamer would (cutting chunk after chunk, with and without
// a parse state), and the web media factories judge the first bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/core/debug/assert.h"
#include "host/media/movie_chunk_parse.h"
#include "host/media/web_audio.h"
#include "host/media/web_movie.h"

namespace {

bool Quiet(const char*, const char*, const char*, int, const char*, va_list, int) { return false; }

bool AcceptAll(void*, const uint8_t*) { return true; }

void Walk(const uint8_t* data, size_t size, Voro::MyFileStreamerParseState* state) {
  using S = qv::core::filesys::Stream;
  size_t offset = 0;
  while (offset < size) {
    uint32_t chunk = 0;
    const S::ParseReturnValue result = Voro::MyFileStreamerParseFunc(data + offset, uint32_t(size - offset), 1, state,
                                                                     AcceptAll, nullptr, &chunk);
    if (result == S::PARSE_NONE) return;
    // A cut chunk lies inside the bytes offered and moves the walk on.
    if (chunk < 8 || chunk > size - offset) __builtin_trap();
    Voro::MyFileStreamerIsVideoChunk(data + offset);
    Voro::MyFileStreamerIsAudioChunk(data + offset);
    offset += chunk;
    if (result == S::PARSE_LAST_CHUNK) return;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qv::core::debug::SetAssertHook(Quiet);
  Walk(data, size, nullptr);
  Voro::MyFileStreamerParseState state;
  if (size >= 8) {
    std::memcpy(&state.stopTag, data, 4);
    std::memcpy(&state.byteLimit, data + 4, 4);
  }
  Walk(data, size, &state);
  Voro::IsMp3Stream(data, uint32_t(size));
  Voro::WebMovieFactory movies;
  if (size >= 4) movies.CanPlay(data, uint32_t(size));
  return 0;
}
