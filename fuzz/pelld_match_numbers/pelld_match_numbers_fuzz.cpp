// pelld's file of match numbers as any bytes: a text taken is exactly the
// line pelld writes for its number (with or without the line end), and the
// number is one a lease can follow without wrapping.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "pellnet/server/match_numbers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    uint64_t next = 0;
    if (!pelld::ParseMatchNumbersFile(text, &next)) return 0;
    if (next == 0 || next > pelld::MatchNumbers::kMaxNext) std::abort();
    const std::string line = "NEXT " + std::to_string(next);
    if (text != line && text != line + "\n") std::abort();
    return 0;
}
