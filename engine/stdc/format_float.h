// Floating-point text of the formatter: fixed ('f'), exponent ('e') and
// general ('g') notation with the engine's own digit generation. Digits come
// from repeated division of doubles and are exact only as far as double
// precision reaches; values that need more than 45 digits print as '?'.
#pragma once

namespace qv::core::stdc::detail {

// Each writes at most kConversionScratchSize characters into `out`,
// unterminated, and returns the length. precision is 0..10.
int FormatFixed(double value, int precision, char* out);
int FormatExponent(double value, int precision, char exponentLetter, char* out);
int FormatGeneral(double value, int precision, char exponentLetter, char* out);

}  // namespace qv::core::stdc::detail
