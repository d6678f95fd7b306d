// What the process tells about itself: its id, its environment variables,
// and a copy of memory at an address that may not be readable at all (for
// addresses that come from outside the code that made them).
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

uint32_t GetCurrentProcessId();

// Copies the variable's value into `buffer` (cut to fit, terminated); false
// when the variable is not set.
bool GetEnvironmentText(const char* name, char* buffer, size_t bufferSize);
bool SetEnvironmentText(const char* name, const char* value);
void ClearEnvironmentText(const char* name);

// Copies `size` bytes at `address` into `copy` without touching them from
// user code: false, and no fault, when any of them cannot be read.
bool CopyReadableMemory(const void* address, void* copy, size_t size);

}  // namespace platform
