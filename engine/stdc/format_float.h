// Floating-point text of the formatter: fixed ('f'), exponent ('e') and
// general ('g') notation with the engine's own digit generation. Digits come
// from repeated division of doubles and are exact only as far as double
// precision reaches; values that need more digit levels than the caller's
// limit allows (10^45 for byte output, 10^20 for 16-bit output) print as '?'.
#pragma once

namespace qv::core::stdc::detail {

// Each writes at most kConversionScratchSize characters into `out`,
// unterminated, and returns the length. precision is 0..10; digitLimit is the
// first scaled magnitude (value x 10^precision) that prints as '?'.
int FormatFixed(double value, int precision, char* out, double digitLimit);
int FormatExponent(double value, int precision, char exponentLetter, char* out, double digitLimit);
int FormatGeneral(double value, int precision, char exponentLetter, char* out, double digitLimit);

}  // namespace qv::core::stdc::detail
