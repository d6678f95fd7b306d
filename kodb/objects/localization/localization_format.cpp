// Formatting with numbered parameters: "%1d", "%2s" and the like. The
// arguments are taken in the order of their numbers; the text may place
// them in any order.
#include <cstdio>
#include <cstring>

#include "kodb/objects/localization/localization_interface.h"

namespace Vy::Kodb {

namespace {

constexpr int kMaxMarkers = 9;

struct Marker {
    const char* at;  // the "%" in the format
    int number;      // 1 to 9
    char type;       // c, d, f, s, u (lower case)
};

union Value {
    int mInt;
    unsigned mUnsigned;
    double mDouble;
    const char* mText;
};

}  // namespace

int LocalizationInterface_c::SPrintFWithOrder(char* pDstString, const char* pFormatString, ...) {
    va_list args;
    va_start(args, pFormatString);
    const int written = VSPrintFWithOrder(pDstString, pFormatString, args);
    va_end(args);
    return written;
}

int LocalizationInterface_c::VSPrintFWithOrder(char* pDstString, const char* pFormatString, va_list args) {
    DBO_ASSERT(pDstString != nullptr && pFormatString != nullptr, "pDstString and pFormatString must be set.");
    if (pDstString == nullptr || pFormatString == nullptr) return 0;
    Marker markers[kMaxMarkers];
    int count = 0;
    for (const char* p = pFormatString; *p != 0 && count < kMaxMarkers; ++p) {
        if (p[0] != '%' || p[1] < '1' || p[1] > '9' || p[2] == 0) continue;
        const char type = char(p[2] | 0x20);
        if (std::strchr("cdfsu", type) == nullptr) continue;
        markers[count++] = {p, p[1] - '0', type};
        p += 2;
    }
    // Arguments in number order: marker k takes the k-th argument.
    Value values[kMaxMarkers + 1] = {};
    for (int number = 1; number <= count; ++number) {
        const Marker* marker = nullptr;
        for (int i = 0; i < count; ++i)
            if (markers[i].number == number) marker = &markers[i];
        if (marker == nullptr) {
            DBO_FAIL("Missing parameter '%d' from format string.", number);
            // Without its type the argument cannot be taken; the rest are
            // not taken either.
            break;
        }
        switch (marker->type) {
            case 'f': values[number].mDouble = va_arg(args, double); break;
            case 's': values[number].mText = va_arg(args, const char*); break;
            case 'u': values[number].mUnsigned = va_arg(args, unsigned); break;
            default: values[number].mInt = va_arg(args, int); break;
        }
    }
    char* out = pDstString;
    const char* rest = pFormatString;
    for (int i = 0; i < count; ++i) {
        const size_t before = size_t(markers[i].at - rest);
        std::memcpy(out, rest, before);
        out += before;
        const Value& value = values[markers[i].number];
        switch (markers[i].type) {
            case 'c': out += std::sprintf(out, "%c", value.mInt); break;
            case 'd': out += std::sprintf(out, "%d", value.mInt); break;
            case 'f': out += std::sprintf(out, "%f", value.mDouble); break;
            case 's': out += std::sprintf(out, "%s", value.mText != nullptr ? value.mText : ""); break;
            default: out += std::sprintf(out, "%u", value.mUnsigned); break;
        }
        rest = markers[i].at + 3;
    }
    const size_t tail = std::strlen(rest);
    std::memcpy(out, rest, tail + 1);
    out += tail;
    return int(out - pDstString);
}

}  // namespace Vy::Kodb
