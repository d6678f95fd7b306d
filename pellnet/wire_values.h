/*
 * The readers of every number off the wire or a file that is a plain value:
 * an id, a code, a port, a flag word, a date, a setting, a score. Such a
 * number is handed on as it came (clamped to its type) and never sizes,
 * allocates, indexes or bounds a loop: a count, size, length, index or
 * loop bound is read through pellnet/wire_counts.h instead. No other code
 * of the client parses a number out of a text; a scan of the sources holds
 * it to these two.
 */
#ifndef PELLNET_WIRE_VALUES_H
#define PELLNET_WIRE_VALUES_H

#include <cstdint>

#include "pellnet/tagfield.h"

namespace pellnet {

// A tag-field value (as TagFieldFind gives it, NULL when absent).
inline int32_t ReadWireValue(const char *field, int32_t fallback) { return TagFieldGetNumber(field, fallback); }
inline uint32_t ReadWireFlags(const char *field, uint32_t fallback) { return TagFieldGetFlags(field, fallback); }
inline float ReadWireFloat(const char *field, float fallback) { return TagFieldGetFloat(field, fallback); }
inline uint32_t ReadWireEpoch(const char *field, uint32_t fallback) { return TagFieldGetEpoch(field, fallback); }

// The decimal number at the start of a bare text (leading blanks and a sign
// allowed), clamped to 32 bits; `fallback` when the text is NULL or starts
// with no number. *end, when given, gets the first byte behind the digits
// (the text itself when there is no number).
PELLNET_API int32_t ParseWireValue(const char *text, int32_t fallback, const char **end = nullptr);
// The same as a double ("1.5", "-2e3").
PELLNET_API double ParseWireReal(const char *text, double fallback);

}  // namespace pellnet

#endif
