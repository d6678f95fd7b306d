// ASCII-only character classes and case folding of the C-library layer.
// Bytes outside 'A'-'Z' and 'a'-'z' are never changed: there is no locale.
#pragma once

namespace qv::core::stdc::detail {

inline bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
inline bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }
inline char ToUpper(char c) { return IsLower(c) ? static_cast<char>(c - 32) : c; }
inline char ToLower(char c) { return IsUpper(c) ? static_cast<char>(c + 32) : c; }

// Characters compare as signed 8-bit values on every target.
inline int SignedCode(char c) { return static_cast<signed char>(c); }
inline int ThreeWay(int a, int b) { return a > b ? 1 : (a < b ? -1 : 0); }

// Folds c1 towards the case of c2 only when both are letters of opposite case.
inline char FoldTowards(char c1, char c2) {
    if (IsUpper(c1) && IsLower(c2)) return ToLower(c1);
    if (IsLower(c1) && IsUpper(c2)) return ToUpper(c1);
    return c1;
}

}  // namespace qv::core::stdc::detail
