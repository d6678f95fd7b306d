// UTF-8 texts of the object layer: reading code points, and the collation
// by which the engine compares and orders texts.
//
// Code points outside the collation table have no rank. Texts that differ
// first at such a code point are ordered by the code points themselves, so
// that two different texts never compare equal (an equality filter on
// "ab" must not match "ab!").
#pragma once

#include <cstdint>

namespace Vy::Kodb {

// The code point that starts at `text` and its length in bytes (at least 1;
// a malformed sequence reads as its first byte). A terminator reads as 0.
int32_t DBoReadCodePoint(const char* text, int* length);
// The collation rank of a code point, -1 when it has none.
int GetCollationIndex(int32_t codePoint);
// At most `count` code points compared: -1, 0 or 1.
int CompareUTF8StringsN(const char* a, const char* b, unsigned count);
// The same order, reading at most `bytes` bytes of either text: the engine's
// text comparison, whose limit is a cell's width in bytes (a full cell has
// no terminator).
int CompareUTF8StringsWithin(const char* a, const char* b, unsigned bytes);
// Zero when equal; otherwise the sign tells the order.
int CompareUTF8Strings(const char* a, const char* b);

}  // namespace Vy::Kodb
