// ASCII-only character classes and case folding of the C-library layer, for
// bytes and 16-bit units alike. Characters outside 'A'-'Z' and 'a'-'z' are
// never changed: there is no locale.
#pragma once

namespace qv::core::stdc::detail {

template <typename C>
inline bool IsUpper(C c) { return c >= 'A' && c <= 'Z'; }
template <typename C>
inline bool IsLower(C c) { return c >= 'a' && c <= 'z'; }
template <typename C>
inline bool IsDigit(C c) { return c >= '0' && c <= '9'; }
template <typename C>
inline C ToUpper(C c) { return IsLower(c) ? static_cast<C>(c - 32) : c; }
template <typename C>
inline C ToLower(C c) { return IsUpper(c) ? static_cast<C>(c + 32) : c; }

// Bytes compare as signed 8-bit values on every target, 16-bit units as
// unsigned values.
inline int SignedCode(char c) { return static_cast<signed char>(c); }
inline int CompareCode(char c) { return static_cast<signed char>(c); }
inline int CompareCode(char16_t c) { return c; }
inline int ThreeWay(int a, int b) { return a > b ? 1 : (a < b ? -1 : 0); }

// Folds c1 towards the case of c2 only when both are letters of opposite case.
template <typename C>
inline C FoldTowards(C c1, C c2) {
    if (IsUpper(c1) && IsLower(c2)) return ToLower(c1);
    if (IsLower(c1) && IsUpper(c2)) return ToUpper(c1);
    return c1;
}

}  // namespace qv::core::stdc::detail
