// Fuzzes the chunk container's parse function the way the stream drives it
// on a movie's video stream (the player's tap filters in order): every cut
// must be inside the buffered bytes and at least one byte long. The first
// input byte picks how many bytes are visible at a time.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/core/debug/assert.h"
#include "engine/movie/vychunk/vychunk_parse.h"

namespace {

bool Quiet(const char*, const char*, int, const char*, const char*, va_list) { return false; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
    using namespace qv::movie;
    using Stream = qv::core::filesys::Stream;
    if (size < 1) return 0;
    Vy::SetAssertFailureHandler(Quiet);
    const size_t window = 8 + input[0] * 16;
    std::vector<uint8_t> data(input + 1, input + size);  // exact size: over-reads are caught

    static const uint8_t subtitleTag[4] = {'S', 'U', 'B', 'T'};
    VyChunkParseData parse;
    parse.subtitleTag = (input[0] & 1) != 0 ? subtitleTag : nullptr;
    VyChunkState state;
    state.parseData = &parse;
    VyChunkRequest request{nullptr, uint32_t(data.size()), 0};
    const Stream::FilterFunction filters[] = {VyChunkStreamerVideoFilterFunc, VyChunkStreamerAudioFilterFunc,
                                              DataTagFilter,                  VyChunkHeaderFilter,
                                              VyChunkSubtitleHeaderFilter,    VyChunkStreamerSubtitleFilterFunc,
                                              VyChunkStreamerDataFilterFunc,  AcceptAllFilter};
    size_t pos = 0;
    while (pos < data.size()) {
        const size_t left = data.size() - pos;
        const uint32_t available = uint32_t(left < window ? left : window);
        std::vector<uint8_t> visible(data.begin() + pos, data.begin() + pos + available);
        uint32_t cut = 0;
        Stream::ParseReturnValue answer = Stream::PARSE_NONE;
        for (Stream::FilterFunction filter : filters) {
            answer = VyChunkStreamerParseFunc(visible.data(), available, 1, &request, filter, &state, &cut);
            if (answer != Stream::PARSE_NONE) break;
        }
        if (answer == Stream::PARSE_NONE) break;  // waits for data: the stream would read on
        if (cut == 0 || cut > available) abort();
        pos += cut;
        if (answer == Stream::PARSE_LAST_CHUNK) break;
    }
    Vy::SetAssertFailureHandler(Vy::DefaultAssertFailureHandler);
    return 0;
}
