// Thread-local slots by index, as the thread library's TLS slot class needs
// them: allocate an index, store and read one pointer per thread, free it.
#pragma once

#include <cstdint>

namespace platform {

constexpr uint32_t kNativeTlsInvalid = 0xFFFFFFFFu;

// A new slot index, or kNativeTlsInvalid when none is left.
uint32_t NativeTlsAlloc();
void NativeTlsFree(uint32_t index);
void* NativeTlsGetValue(uint32_t index);
bool NativeTlsSetValue(uint32_t index, void* value);

}  // namespace platform
