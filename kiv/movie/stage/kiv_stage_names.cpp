/*
 * Strips a trailing ".swf" by copying the rest into the caller's buffer; a name without one is
 * returned as the same pointer, with the buffer left unwritten.
 */
#include "kiv/movie/stage/kiv_stage_names.h"

#include <strings.h>

#include <cstring>

namespace KivStageNames {

const char* WithoutSwf(const char* name, char* buffer, size_t size) {
    if (name == nullptr || buffer == nullptr || size == 0) return name;
    const size_t length = std::strlen(name);
    if (length < 4 || strcasecmp(name + length - 4, ".swf") != 0) return name;
    size_t keep = length - 4;
    if (keep >= size) keep = size - 1;
    std::memcpy(buffer, name, keep);
    buffer[keep] = '\0';
    return buffer;
}

}  // namespace KivStageNames
