// What the process tells about itself: its id, its environment variables,
// and whether an address may be read at all (for addresses that come from
// outside the code that made them).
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

// True when all `size` bytes at `address` can be read without a fault.
bool IsReadableMemory(const void* address, size_t size);

}  // namespace platform
