// The one text buffer that the pixel and vertex generators write HLSL into
// (8192 bytes, never overrun: a text that does not fit is cut and marked
// overflowed), and the debug output of generated texts: brace-indented
// dumps to the debug channel or a file, hex effect lists, long texts in
// pieces. Rendering thread only; the two generators never write at once.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qv::graphics {

constexpr uint32_t QVG_MAX_HLSL_TEXT_SIZE = 8192;

// Starts a new text at the beginning of the buffer; returns its start.
char* D3D9ShaderTextBegin();
// Appends formatted text at `at` within the buffer; returns the new end.
// Text past the buffer is dropped and the overflow flag set.
char* D3D9ShaderTextPrintf(char* at, const char* format, ...) __attribute__((format(printf, 2, 3)));
bool D3D9ShaderTextOverflowed();
const char* D3D9ShaderTextStart();

// Brace-indented lines of `text` to the debug channel, or into `path`.
void D3D9DumpShader(const char* text);
bool D3D9DumpShaderToFile(const char* text, const char* path);
// The ids of an effect list as two hex digits each (" %02X" when spaced),
// up to its 0 terminator or its `numSlots` slots, whichever comes first;
// `buffer` takes 3 * numSlots + 1 characters. Returns the end of the text.
char* D3D9AddHexEffectString(char* buffer, const uint8_t* effect, uint32_t numSlots, bool spaced);
// The title as one message, then the text one message a line (a line of
// more than 511 characters in pieces of 511).
void D3D9DumpLongText(const char* text, const char* title);

}  // namespace qv::graphics
