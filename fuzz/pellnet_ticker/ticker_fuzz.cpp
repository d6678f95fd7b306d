// Any text as a ticker message: a decoded one has at most the sections
// asked for, each text terminated inside its field.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pellnet/tickerapi.h"
#include "fuzz/support/fuzz_check.h"

namespace {

using zqfuzz::Check;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    TickerMsgT header;
    TickerStringT strings[4];
    int32_t count = -1;
    if (!TickerApiDecodeMessage(text.c_str(), &header, strings, 4, &count)) return 0;
    Check(count >= 0 && count <= 4);
    for (int32_t i = 0; i < count; ++i) Check(memchr(strings[i].strText, 0, sizeof(strings[i].strText)) != nullptr);
    return 0;
}
