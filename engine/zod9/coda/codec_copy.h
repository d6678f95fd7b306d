// The codec layer's copy hook: every decoder of the layer moves its sample
// runs through it. It is the C library's memory copy until the mixer's
// start-up (or a host) installs another; it is one global, set once before
// any decoder runs.
#pragma once

#include <cstddef>

namespace Zod9 {

using CodecCopyFunction = void* (*)(void* destination, const void* source, size_t bytes);

// Installs `function` (null restores the C library's copy); returns 0.
int SetCopyFunction(CodecCopyFunction function);
void SNDI_codeccopy(void* destination, const void* source, size_t bytes);

}  // namespace Zod9
