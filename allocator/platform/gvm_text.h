// Small text and memory helpers of the allocator library: trace output, fill
// verification, hex dumps and the library version.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Vy::Allocator {

// Trace function signature shared by the allocators: (text, context).
using TraceFunction = void (*)(const char* text, void* context);

// Writes `text` to the debug output; a null text is ignored.
void DefaultTraceFunction(const char* text, void* context);

// True when every one of the `length` bytes at `data` equals `fill`.
bool VerifyFill(const void* data, size_t length, unsigned char fill);

// Writes a one-line hex dump of `data` into the narrow and/or wide buffer (each
// `bufferSize` characters; either may be null): the bytes as hex pairs, a tab,
// then the bytes as characters, padded with spaces and terminated in the last
// position. It shows (bufferSize - 2) / 4 bytes at most. Returns 0.
int MakeHexDump(const void* data, size_t length, char* narrow, char16_t* wide, size_t bufferSize);

struct Version {
    int32_t mnMajor;
    int32_t mnMinor;
    int32_t mnPatch;
};

const Version& GetVersion();
bool IsVersionCompatible(int32_t major, int32_t minor, int32_t patch);

}  // namespace Vy::Allocator
