// The bare-text readers of plain values: the one place outside the
// tag-field readers where the client turns digits into a number.
#include "pellnet/wire_values.h"

#include <climits>
#include <cstdlib>

namespace pellnet {

int32_t ParseWireValue(const char *text, int32_t fallback, const char **end) {
    if (end != nullptr) *end = text;
    if (text == nullptr) return fallback;
    char *behind = nullptr;
    const long long value = strtoll(text, &behind, 10);
    if (behind == text) return fallback;
    if (end != nullptr) *end = behind;
    // Clamped like a tag-field value: a plain value sizes nothing.
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return int32_t(value);
}

double ParseWireReal(const char *text, double fallback) {
    if (text == nullptr) return fallback;
    char *behind = nullptr;
    const double value = strtod(text, &behind);
    return behind == text ? fallback : value;
}

}  // namespace pellnet
