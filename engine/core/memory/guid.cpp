// GUID text conversion, ordering and increment over four 32-bit words.
#include "engine/core/memory/guid.h"

#include <cstdio>

#include "engine/core/debug/assert.h"

namespace {

struct Words {
    uint32_t w[4];
};

Words ToWords(const QvGUID& g) {
    auto bytesWord = [&](int first) {
        return static_cast<uint32_t>(g.part4[first]) | static_cast<uint32_t>(g.part4[first + 1]) << 8 |
               static_cast<uint32_t>(g.part4[first + 2]) << 16 | static_cast<uint32_t>(g.part4[first + 3]) << 24;
    };
    return {{g.part1, static_cast<uint32_t>(g.part2) | static_cast<uint32_t>(g.part3) << 16, bytesWord(0),
             bytesWord(4)}};
}

void FromWords(QvGUID& g, const Words& words) {
    g.part1 = words.w[0];
    g.part2 = static_cast<uint16_t>(words.w[1]);
    g.part3 = static_cast<uint16_t>(words.w[1] >> 16);
    for (int i = 0; i < 4; ++i) {
        g.part4[i] = static_cast<uint8_t>(words.w[2] >> (8 * i));
        g.part4[4 + i] = static_cast<uint8_t>(words.w[3] >> (8 * i));
    }
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

class GuidReader {
  public:
    explicit GuidReader(const char* text) : mpText(text) {}

    // Reads `digits` hexadecimal digits, skipping dashes before each one
    // unless the digits form an unsplittable pair.
    bool Group(int digits, bool dashesInside, uint32_t& value) {
        value = 0;
        for (int i = 0; i < digits; ++i) {
            if (i == 0 || dashesInside)
                while (*mpText == '-') ++mpText;
            const int digit = HexValue(*mpText);
            if (digit < 0) return false;  // also stops at the terminator
            value = value << 4 | static_cast<uint32_t>(digit);
            ++mpText;
        }
        return true;
    }

  private:
    const char* mpText;
};

}  // namespace

QvGUID::QvGUID(const QvGUID* ptr) {
    QV_ASSERT(ptr);
    if (ptr != nullptr) *this = *ptr;
}

QvGUID::QvGUID(const char* text) { Parse(text, *this); }

bool QvGUID::Parse(const char* text, QvGUID& out) {
    if (text == nullptr) return false;
    if (*text == '{') ++text;
    GuidReader reader(text);
    QvGUID g;
    uint32_t value = 0;
    if (!reader.Group(8, true, value)) return false;
    g.part1 = value;
    if (!reader.Group(4, true, value)) return false;
    g.part2 = static_cast<uint16_t>(value);
    if (!reader.Group(4, true, value)) return false;
    g.part3 = static_cast<uint16_t>(value);
    for (uint8_t& byte : g.part4) {
        if (!reader.Group(2, false, value)) return false;
        byte = static_cast<uint8_t>(value);
    }
    out = g;
    return true;
}

char* QvGUID::ToString(char* buffer, size_t size) const {
    QV_ASSERT(buffer);
    // Both fit 32 bits whenever the check fails (the engine's formatter reads no "%zu").
    QV_ASSERT_MSG(size >= kTextSize, "GUID text needs %u characters, buffer has %u", static_cast<unsigned>(kTextSize),
                  static_cast<unsigned>(size));
    if (buffer == nullptr) return nullptr;
    if (size < kTextSize) {
        if (size > 0) buffer[0] = '\0';
        return buffer;
    }
    snprintf(buffer, size, "{%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}", part1, part2, part3, part4[0],
             part4[1], part4[2], part4[3], part4[4], part4[5], part4[6], part4[7]);
    return buffer;
}

bool QvGUID::operator==(const QvGUID& other) const {
    const Words a = ToWords(*this), b = ToWords(other);
    return a.w[0] == b.w[0] && a.w[1] == b.w[1] && a.w[2] == b.w[2] && a.w[3] == b.w[3];
}

bool QvGUID::operator<(const QvGUID& other) const {
    const Words a = ToWords(*this), b = ToWords(other);
    for (int i = 0; i < 4; ++i)
        if (a.w[i] != b.w[i]) return a.w[i] < b.w[i];
    return false;
}

QvGUID& QvGUID::operator++() {
    Words words = ToWords(*this);
    for (int i = 3; i >= 0; --i)
        if (++words.w[i] != 0) break;
    FromWords(*this, words);
    return *this;
}
