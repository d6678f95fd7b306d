// Fuzzes the parser of the kernel's mapping lines: any bytes either parse to a
// well-formed range with permissions or are refused, never read past the line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "allocator/platform/gvm_system.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A copy of exactly `size` bytes, so reading past the line is caught.
    std::vector<char> line(data, data + size);
    Vy::Allocator::MemoryRegionInfo info;
    if (Vy::Allocator::ParseMemoryRegionLine(line.data(), line.size(), &info) && info.mEnd < info.mStart) abort();
    return 0;
}
