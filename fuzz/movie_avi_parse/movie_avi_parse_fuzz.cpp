// Fuzzes the RIFF/AVI walker the way the stream drives it: every cut must
// be inside the buffered bytes and at least one byte long, and the header
// records read must stay inside the input.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/core/debug/assert.h"
#include "engine/movie/vychunk/vychunk_parse.h"

namespace {

bool Quiet(const char*, const char*, int, const char*, const char*, va_list) { return false; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
    using namespace qv::movie;
    using Stream = qv::core::filesys::Stream;
    Vy::SetAssertFailureHandler(Quiet);
    std::vector<uint8_t> data(input, input + size);  // exact size: over-reads are caught
    AviParseState state;
    const Stream::FilterFunction filters[] = {AviStreamerVideoFilterFunc, AviStreamerAudioFilterFunc, AviHeaderFilter,
                                              AcceptAllFilter};
    size_t pos = 0;
    while (pos < data.size()) {
        const uint32_t available = uint32_t(data.size() - pos);
        uint32_t cut = 0;
        Stream::ParseReturnValue answer = Stream::PARSE_NONE;
        for (Stream::FilterFunction filter : filters) {
            answer = AviStreamerParseFunc(data.data() + pos, available, 1, nullptr, filter, &state, &cut);
            if (answer != Stream::PARSE_NONE) break;
        }
        if (answer == Stream::PARSE_NONE) break;
        if (cut == 0 || cut > available) abort();
        pos += cut;
        if (answer == Stream::PARSE_LAST_CHUNK) break;
    }
    Vy::SetAssertFailureHandler(Vy::DefaultAssertFailureHandler);
    return 0;
}
