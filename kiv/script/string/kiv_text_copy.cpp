// Bounded, always-terminated text copy.
#include "kiv/script/string/kiv_text_copy.h"

#include <cstring>

size_t KivCopyTextBounded(char* destination, const char* source, size_t size) {
    if (destination == nullptr || size == 0) return 0;
    const size_t length = source != nullptr ? strnlen(source, size - 1) : 0;
    if (length > 0) std::memcpy(destination, source, length);
    destination[length] = '\0';
    return length;
}
