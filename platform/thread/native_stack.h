// The address range of the calling thread's stack.
#pragma once

#include <cstdint>

namespace platform {

// [low, high): the lowest address of the stack and one past its highest.
// False (range unchanged) when the system cannot tell.
bool GetCurrentThreadStackBounds(uintptr_t* low, uintptr_t* high);

}  // namespace platform
