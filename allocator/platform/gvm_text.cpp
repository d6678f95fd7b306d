// Trace output, fill verification, hex dumps and the version record.
#include "allocator/platform/gvm_text.h"

#include <cstring>

#include "platform/debug/debug_output.h"

namespace Vy::Allocator {

namespace {
constexpr Version kVersion = {1, 11, 0};
constexpr char kHexDigits[] = "0123456789abcdef";

// Printable in a hex dump's character column. Bytes 128 and above count as
// control bytes; quotes are hidden so the dump can sit inside quoted text.
bool IsDumpPrintable(unsigned char c, bool wide) {
    if (c < 32 || c >= 128) return false;
    // DEL is shown as itself in wide dumps only; narrow dumps get a dot.
    if (c == 127) return wide;
    return c != '"' && c != '\'';
}
}  // namespace

void DefaultTraceFunction(const char* text, void*) {
    if (text) platform::DebugOutput(text);
}

bool VerifyFill(const void* data, size_t length, unsigned char fill) {
    const unsigned char* p = static_cast<const unsigned char*>(data);
    size_t i = 0;
    // Whole words are compared only from an aligned start; the byte loop below takes the tail, or
    // all of it when the start is unaligned or the data is short.
    if (length >= sizeof(uint32_t) && reinterpret_cast<uintptr_t>(p) % sizeof(uint32_t) == 0) {
        // Repeats the byte four times: 0xEE becomes 0xEEEEEEEE, the same in either byte order.
        const uint32_t word = fill * 0x01010101u;
        for (; i + sizeof(uint32_t) <= length; i += sizeof(uint32_t)) {
            uint32_t value;
            memcpy(&value, p + i, sizeof value);
            if (value != word) return false;
        }
    }
    for (; i < length; ++i)
        if (p[i] != fill) return false;
    return true;
}

int MakeHexDump(const void* data, size_t length, char* narrow, char16_t* wide, size_t bufferSize) {
    // Too small for even one byte's hex pair, tab, character and terminator, so the result is an
    // empty string.
    if (bufferSize <= 4) {
        if (bufferSize != 0) {
            if (narrow) narrow[0] = 0;
            if (wide) wide[0] = 0;
        }
        return 0;
    }
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    // Each byte takes four characters: two digits, a separator and its own character. With
    // bufferSize 34, 8 bytes are shown: hex from index 0, characters at 24 to 31, a space at 32
    // and the terminator at 33.
    const size_t shown = length < (bufferSize - 2) / 4 ? length : (bufferSize - 2) / 4;
    for (size_t i = 0; i < bufferSize; ++i) {
        if (narrow) narrow[i] = ' ';
        if (wide) wide[i] = u' ';
    }
    if (narrow) narrow[bufferSize - 1] = 0;
    if (wide) wide[bufferSize - 1] = 0;
    for (size_t i = 0; i < shown; ++i) {
        const unsigned char c = bytes[i];
        if (narrow) {
            narrow[3 * i] = kHexDigits[c >> 4];
            narrow[3 * i + 1] = kHexDigits[c & 15];
            narrow[3 * shown + i] = IsDumpPrintable(c, false) ? char(c) : '.';
        }
        if (wide) {
            wide[3 * i] = char16_t(kHexDigits[c >> 4]);
            wide[3 * i + 1] = char16_t(kHexDigits[c & 15]);
            wide[3 * shown + i] = IsDumpPrintable(c, true) ? char16_t(c) : u'.';
        }
    }
    if (shown > 0) {
        // The tab replaces the space behind the last hex pair, index 23 when 8 bytes are shown.
        if (narrow) narrow[3 * shown - 1] = '\t';
        if (wide) wide[3 * shown - 1] = u'\t';
    }
    return 0;
}

const Version& GetVersion() { return kVersion; }

// Only the exact version matches: 1.11.1 is refused as much as 2.0.0.
bool IsVersionCompatible(int32_t major, int32_t minor, int32_t patch) {
    return major == kVersion.mnMajor && minor == kVersion.mnMinor && patch == kVersion.mnPatch;
}

}  // namespace Vy::Allocator
