// The generators' text buffer and the dumps of generated texts.
#include "engine/graphics/shaders/shader_text.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/core/debug/assert.h"
#include "platform/file/replacing_file_stream.h"

namespace qv::graphics {
namespace {

char s_text[QVG_MAX_HLSL_TEXT_SIZE];
bool s_overflowed = false;
constexpr size_t kLineBufferSize = 512;

// Splits the text after each newline and hands each line, indented by the
// brace depth, to `emit`.
template <typename Emit>
void ForEachIndentedLine(const char* text, Emit emit) {
    int depth = 0;
    const char* at = text;
    while (*at != 0) {
        const char* newline = std::strchr(at, '\n');
        const size_t length = newline != nullptr ? static_cast<size_t>(newline - at) + 1 : std::strlen(at);
        char line[kLineBufferSize];
        char* out = line;
        int tabs = at[0] == '}' ? depth - 1 : depth;
        if (depth < 2 && at[0] == '}') tabs = 0;
        for (int i = 0; i < tabs && out < line + kLineBufferSize - 1; ++i) *out++ = '\t';
        const size_t room = static_cast<size_t>(line + kLineBufferSize - 1 - out);
        const size_t copied = length < room ? length : room;  // longer lines are cut
        std::memcpy(out, at, copied);
        out += copied;
        *out = 0;
        QV_ASSERT((uint32_t)(out - line) <= 512);
        for (size_t i = 0; i < length; ++i) {
            if (at[i] == '{') ++depth;
            if (at[i] == '}') --depth;
        }
        emit(line);
        at += length;
    }
}

}  // namespace

char* D3D9ShaderTextBegin() {
    s_overflowed = false;
    s_text[0] = 0;
    return s_text;
}

const char* D3D9ShaderTextStart() { return s_text; }
bool D3D9ShaderTextOverflowed() { return s_overflowed; }

char* D3D9ShaderTextPrintf(char* at, const char* format, ...) {
    char* const end = s_text + QVG_MAX_HLSL_TEXT_SIZE;
    if (at < s_text || at >= end) {
        s_overflowed = true;
        return at;
    }
    va_list args;
    va_start(args, format);
    const int written = vsnprintf(at, static_cast<size_t>(end - at), format, args);
    va_end(args);
    if (written < 0) return at;
    if (written >= end - at) {
        s_overflowed = true;
        return end - 1;
    }
    return at + written;
}

void D3D9DumpShader(const char* text) {
    QV_ASSERT(text != NULL);
    if (text == nullptr) return;
    QV_ASSERT(*text != 0);
    ForEachIndentedLine(text, [](const char* line) { QV_PRINT(nullptr, "%s", line); });
}

bool D3D9DumpShaderToFile(const char* text, const char* path) {
    QV_ASSERT(text);
    QV_ASSERT(path);
    if (text == nullptr || path == nullptr) return false;
    QV_ASSERT(*text);
    // Replaced once whole rather than written in place, so a dump that
    // fails leaves the last good one and says so.
    platform::ReplacingFileStream file;
    if (!file.Open(path)) return false;
    FILE* stream = file.Get();
    ForEachIndentedLine(text, [stream](const char* line) { std::fputs(line, stream); });
    if (!file.Commit()) return false;
    QV_PRINT(nullptr, "HLSL shader written to %s", path);
    return true;
}

char* D3D9AddHexEffectString(char* buffer, const uint8_t* effect, uint32_t numSlots, bool spaced) {
    QV_ASSERT(effect);
    if (effect == nullptr) return buffer;
    *buffer = 0;
    // A descriptor with every slot in use has no terminator after its list.
    for (uint32_t slot = 0; slot < numSlots && effect[slot] != 0; ++slot)
        buffer += std::sprintf(buffer, spaced ? " %02X" : "%02X", effect[slot]);
    return buffer;
}

void D3D9DumpLongText(const char* text, const char* title) {
    QV_PRINT(nullptr, "%s\n", title);
    // One message a line (each message ends a line): a piece never ends in
    // the middle of a word, only a line longer than a message is cut.
    // Each piece is copied out and printed with "%s": the debug formatter
    // takes no precision argument.
    constexpr size_t kLongestPiece = 511;
    char piece[kLongestPiece + 1];
    while (*text != 0) {
        const char* newline = std::strchr(text, '\n');
        const size_t length = newline != nullptr ? static_cast<size_t>(newline - text) : std::strlen(text);
        const size_t step = length < kLongestPiece ? length : kLongestPiece;
        std::memcpy(piece, text, step);
        piece[step] = 0;
        QV_PRINT(nullptr, "%s", piece);
        text += step;
        if (step == length && *text == '\n') ++text;
    }
}

}  // namespace qv::graphics
