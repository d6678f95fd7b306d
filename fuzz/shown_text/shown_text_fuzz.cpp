// A server's texts reach the screens as arbitrary bytes. Their shown form
// must be valid UTF-8 without a control character, keep every good
// character of the input in order, and leave a good text as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/support/kiv_value_runtime_start.h"
#include "quibinterface/trell_api_helper/shown_text.h"
#include "fuzz/support/fuzz_check.h"

namespace {

void Start() {
    static const bool started = zqfuzz::StartKivValueRuntime();
    if (!started) std::abort();
}

using zqfuzz::Check;

// The length of the valid, non-control UTF-8 character at p, else 0: an
// independent reading of the rule, by code point ranges.
size_t Good(const unsigned char* p, size_t left) {
    const unsigned c = p[0];
    if (c < 0x20 || c == 0x7F) return 0;
    if (c < 0x80) return 1;
    if (c >= 0xF8) return 0;  // no lead byte of any length
    size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
    if (n == 0 || n > left) return 0;
    uint32_t cp = c & (0xFFu >> (n + 1));
    for (size_t i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) || (cp >= 0x80 && cp <= 0x9F)) return 0;
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Start();
    const std::string in(reinterpret_cast<const char*>(data), size);
    const char* text = in.c_str();  // stops at an embedded NUL, as a C text does
    const size_t length = std::strlen(text);
    // What the rule makes of it, byte by byte.
    std::string expected;
    bool clean = true;
    for (size_t i = 0; i < length;) {
        const size_t n = Good(reinterpret_cast<const unsigned char*>(text + i), length - i);
        if (n == 0) {
            expected += "\xEF\xBF\xBD";
            clean = false;
            ++i;
        } else {
            expected.append(text + i, n);
            i += n;
        }
    }
    const VyStringC shown = ShownText(text);
    if (expected.size() > size_t(kVyStringMaxLength)) return 0;  // past what a runtime string holds
    Check(expected == shown.c_str());
    if (clean) Check(std::strcmp(shown.c_str(), text) == 0);
    // The copy into a buffer: the whole form's length, and as much of it as
    // fits in whole characters.
    char small[17];
    Check(ShownTextCopy(text, small, int32_t(sizeof small)) == int32_t(expected.size()));
    const size_t kept = std::strlen(small);
    Check(expected.compare(0, kept, small) == 0);
    Check(kept == expected.size() || kept + 4 > sizeof small - 1 || (uint8_t(expected[kept]) & 0xC0) != 0x80);
    return 0;
}
