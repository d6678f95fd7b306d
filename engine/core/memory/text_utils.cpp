// Bounded formatting and case-insensitive search.
#include "engine/core/memory/text_utils.h"

#include <cstdio>
#include <cstring>

#include "engine/core/debug/assert.h"

namespace {
constexpr size_t kStaticBufferSize = 1024;
char gStaticBuffer[kStaticBufferSize];
}  // namespace

int qvSafeVsnprintf(char* buffer, size_t count, const char* format, va_list arguments) {
    QV_ASSERT(count);
    QV_ASSERT(buffer);
    if (count == 0 || buffer == nullptr) return -1;
    const int written = vsnprintf(buffer, count, format != nullptr ? format : "", arguments);
    buffer[count - 1] = '\0';
    return written >= 0 && static_cast<size_t>(written) < count ? written : -1;
}

int qvSafeSnprintf(char* buffer, size_t count, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int written = qvSafeVsnprintf(buffer, count, format, args);
    va_end(args);
    return written;
}

char* qvSafeSprintf1024(char* buffer, const char* format, ...) {
    va_list args;
    va_start(args, format);
    qvSafeVsnprintf(buffer, 1024, format, args);
    va_end(args);
    return buffer;
}

const char* qvFormatStatic(const char* format, ...) {
    va_list args;
    va_start(args, format);
    qvSafeVsnprintf(gStaticBuffer, kStaticBufferSize, format, args);
    va_end(args);
    return gStaticBuffer;
}

int qvToUpperAscii(int c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

const char* qvStrIStr(const char* text, const char* pattern) {
    QV_ASSERT(text);
    QV_ASSERT(pattern);
    if (text == nullptr || pattern == nullptr) return nullptr;
    const size_t textLength = strlen(text);
    const size_t patternLength = strlen(pattern);
    if (patternLength == 0 || patternLength > textLength) return nullptr;
    for (size_t start = 0; start <= textLength - patternLength; ++start) {
        size_t i = 0;
        while (i < patternLength && qvToUpperAscii(static_cast<unsigned char>(text[start + i])) ==
                                        qvToUpperAscii(static_cast<unsigned char>(pattern[i])))
            ++i;
        if (i == patternLength) return text + start;
    }
    return nullptr;
}
