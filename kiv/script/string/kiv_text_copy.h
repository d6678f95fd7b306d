// The runtime's bounded text copy: every form that hands a text to a caller's
// buffer (member values, variables, focus names) goes through it, so a text
// that fills the buffer is cut and still terminated.
#pragma once

#include <cstddef>

// Copies at most size - 1 bytes of `source` and always writes a terminator
// (nothing for a zero size). Returns the bytes copied. A null source copies
// an empty text.
size_t KivCopyTextBounded(char* destination, const char* source, size_t size);
