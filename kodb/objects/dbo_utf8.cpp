#include "kodb/objects/dbo_utf8.h"

#include <array>
#include <cstddef>

namespace Vy::Kodb {

namespace {

// Digits, then each letter's lower and upper case and accented forms.
constexpr const char* kCollation =
    "0123456789"
    "aA\u00e0\u00c0\u00e1\u00c1\u00e2\u00c2\u00e3\u00c3\u00e4\u00c4\u00e5\u00c5\u0105\u0104"
    "bB"
    "cC\u00e7\u00c7\u010d\u010c"
    "dD"
    "eE\u00e8\u00c8\u00e9\u00c9\u00ea\u00ca\u00eb\u00cb\u0119\u0118"
    "fFgGhH"
    "iI\u00ec\u00cc\u00ed\u00cd\u00ee\u00ce\u00ef\u00cf"
    "jJkK"
    "lL\u0142\u0141"
    "mM"
    "nN\u00f1\u00d1\u0144\u0143"
    "oO\u00f2\u00d2\u00f3\u00d3\u00f4\u00d4\u00f6\u00d6\u00f5\u00d5\u00f8\u00d8"
    "pPqQrR"
    "sS\u0161\u0160"
    "tT"
    "uU\u00f9\u00d9\u00fa\u00da\u00fb\u00db\u00fc\u00dc\u0171\u0170"
    "vVwWxX"
    "yY\u00fd\u00dd"
    "zZ\u017c\u017b";

constexpr int kCollationSize = 132;

struct Collation {
    std::array<int32_t, kCollationSize> codePoints{};
    int count = 0;
    Collation() {
        for (const char* p = kCollation; *p != 0 && count < kCollationSize;) {
            int length = 1;
            codePoints[count++] = DBoReadCodePoint(p, &length);
            p += length;
        }
    }
};

const Collation& Table() {
    static const Collation table;
    return table;
}

}  // namespace

int32_t DBoReadCodePoint(const char* text, int* length) {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    *length = 1;
    const unsigned lead = p[0];
    if (lead < 0x80) return int32_t(lead);
    int extra = 0;
    int32_t value = 0;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        value = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        value = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        value = lead & 0x07;
    } else {
        return int32_t(lead);
    }
    for (int i = 1; i <= extra; ++i) {
        if ((p[i] & 0xC0) != 0x80) return int32_t(lead);  // also stops at the terminator
        value = (value << 6) | (p[i] & 0x3F);
    }
    *length = extra + 1;
    return value;
}

int GetCollationIndex(int32_t codePoint) {
    const Collation& table = Table();
    for (int i = 0; i < table.count; ++i)
        if (table.codePoints[size_t(i)] == codePoint) return i;
    return -1;
}

namespace {

// -1, 0 or 1 for two different code points.
int Order(int32_t a, int32_t b) {
    const int rankA = GetCollationIndex(a);
    const int rankB = GetCollationIndex(b);
    if (rankA != rankB) return rankA < rankB ? -1 : 1;
    return a < b ? -1 : 1;
}

}  // namespace

namespace {

// A code point read from at most `room` bytes: a sequence cut off by the
// limit reads as its first byte, and no room reads as the terminator.
int32_t ReadCodePointWithin(const char* text, unsigned room, int* length) {
    *length = 1;
    if (room == 0) return 0;
    const auto lead = static_cast<unsigned char>(text[0]);
    const unsigned needed = lead < 0xC0 ? 1u : lead < 0xE0 ? 2u : lead < 0xF0 ? 3u : 4u;
    if (needed > room) return int32_t(lead);
    return DBoReadCodePoint(text, length);
}

// Compares at most `count` code points and reads at most `bytes` bytes of
// either text.
int CompareWithin(const char* a, const char* b, unsigned count, unsigned bytes) {
    unsigned roomA = bytes;
    unsigned roomB = bytes;
    for (unsigned i = 0; i < count; ++i) {
        int lengthA = 1;
        int lengthB = 1;
        const int32_t ca = ReadCodePointWithin(a, roomA, &lengthA);
        const int32_t cb = ReadCodePointWithin(b, roomB, &lengthB);
        if (ca != cb) return Order(ca, cb);
        if (ca == 0) return 0;
        a += lengthA;
        b += lengthB;
        roomA -= unsigned(lengthA);
        roomB -= unsigned(lengthB);
    }
    return 0;
}

}  // namespace

int CompareUTF8StringsN(const char* a, const char* b, unsigned count) { return CompareWithin(a, b, count, ~0u); }

int CompareUTF8StringsWithin(const char* a, const char* b, unsigned bytes) {
    return CompareWithin(a, b, ~0u, bytes);
}

int CompareUTF8Strings(const char* a, const char* b) {
    for (;;) {
        int lengthA = 1;
        int lengthB = 1;
        const int32_t ca = DBoReadCodePoint(a, &lengthA);
        const int32_t cb = DBoReadCodePoint(b, &lengthB);
        if (ca != cb) return Order(ca, cb);
        if (ca == 0) return 0;
        a += lengthA;
        b += lengthB;
    }
}

}  // namespace Vy::Kodb
