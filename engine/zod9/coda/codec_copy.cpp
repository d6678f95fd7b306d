/*
 * Keeps one function pointer that is never null, so the copy can call it unchecked.
 */
#include "engine/zod9/coda/codec_copy.h"

#include <cstring>

namespace Zod9 {

namespace {
CodecCopyFunction gCopy = &std::memcpy;
}  // namespace

int SetCopyFunction(CodecCopyFunction function) {
    gCopy = function != nullptr ? function : &std::memcpy;
    return 0;
}

void SNDI_codeccopy(void* destination, const void* source, size_t bytes) {
    // A zero count never reaches the hook.
    if (bytes != 0) gCopy(destination, source, bytes);
}

}  // namespace Zod9
