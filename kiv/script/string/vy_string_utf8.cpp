// VyStringC's UTF-8 helpers. Movie texts and loaded files are outside data,
// so decoding never trusts a lead byte: a sequence that a terminator or any
// non-continuation byte cuts short, an overlong form, or a value past
// U+10FFFF decodes as U+FFFD (and is reported), and every step stays inside
// the terminated text.
#include <cstring>

#include "kiv/script/core/kiv_assert.h"
#include "kiv/script/string/vy_string.h"

namespace {

struct Decoded {
    uint32_t codePoint;
    int32_t size;  // bytes consumed; 0 only at the terminator
};

Decoded Decode(const char* p) {
    const auto lead = static_cast<unsigned char>(p[0]);
    if (lead == 0) return {0, 0};
    if (lead < 0x80) return {lead, 1};
    int32_t size;
    uint32_t value;
    uint32_t smallest;
    if (lead >= 0xC0 && lead < 0xE0) {
        size = 2, value = lead & 0x1Fu, smallest = 0x80;
    } else if (lead >= 0xE0 && lead < 0xF0) {
        size = 3, value = lead & 0x0Fu, smallest = 0x800;
    } else if (lead >= 0xF0 && lead < 0xF8) {
        size = 4, value = lead & 0x07u, smallest = 0x10000;
    } else {
        KIV_ASSERT(lead >= 0xC0 && lead < 0xF8);  // a continuation byte, or 0xF8 to 0xFF
        return {kVyStringReplacementCharacter, 1};
    }
    for (int32_t i = 1; i < size; ++i) {
        const auto c = static_cast<unsigned char>(p[i]);
        // The terminator is not a continuation byte, so this stops at it.
        const bool continuation = (c & 0xC0u) == 0x80u;
        KIV_ASSERT(continuation);
        if (!continuation) return {kVyStringReplacementCharacter, i};
        value = value << 6 | (c & 0x3Fu);
    }
    const bool valid = value >= smallest && value < 0x110000;
    KIV_ASSERT(valid);  // overlong forms and values past U+10FFFF
    return {valid ? value : kVyStringReplacementCharacter, size};
}

}  // namespace

uint32_t VyStringC::UTF8_GetCharacter(const char* p) { return Decode(p).codePoint; }

const char* VyStringC::UTF8_GetNextCharacter(const char* p, uint32_t* codePoint) {
    const Decoded d = Decode(p);
    if (codePoint != nullptr) *codePoint = d.codePoint;
    return p + d.size;
}

int32_t VyStringC::UTF8_GetCharacterSize(const char* p) {
    const Decoded d = Decode(p);
    return d.size > 0 ? d.size : 1;
}

int32_t VyStringC::UTF8_GetCharacterSize(uint32_t codePoint) {
    if (codePoint < 0x80) return 1;
    if (codePoint < 0x800) return 2;
    if (codePoint < 0x10000) return 3;
    return 4;
}

int32_t VyStringC::UTF8_Encode(char* out, uint32_t codePoint) {
    KIV_ASSERT(UTF8_IsValid(codePoint));
    if (!UTF8_IsValid(codePoint)) codePoint = kVyStringReplacementCharacter;
    const int32_t size = UTF8_GetCharacterSize(codePoint);
    static const unsigned char kLeadMarks[5] = {0, 0x00, 0xC0, 0xE0, 0xF0};
    for (int32_t i = size - 1; i > 0; --i) {
        out[i] = static_cast<char>(0x80u | (codePoint & 0x3Fu));
        codePoint >>= 6;
    }
    out[0] = static_cast<char>(kLeadMarks[size] | codePoint);
    return size;
}

void VyStringC::UTF8_SetCharacter(char* p, uint32_t codePoint) {
    const bool sameSize = UTF8_GetCharacterSize(p) == UTF8_GetCharacterSize(codePoint);
    KIV_ASSERT_AS(sameSize, "UTF8_GetCharacterSize(pBuffer) == UTF8_GetCharacterSize(iCharacter)");
    if (!sameSize || !UTF8_IsValid(codePoint)) return;
    UTF8_Encode(p, codePoint);
}

const char* VyStringC::UTF8_Skip(const char* p, int32_t count) {
    for (; count > 0; --count) {
        const Decoded d = Decode(p);
        if (d.size == 0) return nullptr;
        p += d.size;
    }
    return p;
}

int32_t VyStringC::UTF8_CountCharacters(const char* p) {
    int32_t count = 0;
    for (Decoded d = Decode(p); d.size > 0; d = Decode(p)) {
        p += d.size;
        ++count;
    }
    return count;
}

const char* VyStringC::UTF8_GetPointer(int32_t index) const {
    if (index < 0) return nullptr;
    return UTF8_Skip(c_str(), index);
}

int32_t VyStringC::UTF8_GetCharacterAt(int32_t index) const {
    const char* p = UTF8_GetPointer(index);
    if (p == nullptr || *p == '\0') return -1;
    return static_cast<int32_t>(UTF8_GetCharacter(p));
}

int32_t VyStringC::UTF8_GetLength() const { return UTF8_CountCharacters(c_str()); }

VyStringC VyStringC::UTF8_Mid(int32_t start) const {
    if (start <= 0) return *this;
    const char* from = UTF8_Skip(c_str(), start);
    if (from == nullptr) return VyStringC();
    return Mid(static_cast<int32_t>(from - c_str()));
}

VyStringC VyStringC::UTF8_Mid(int32_t start, int32_t count) const {
    if (start < 0) {
        count += start;
        start = 0;
    }
    if (count <= 0) return VyStringC();
    const char* from = UTF8_Skip(c_str(), start);
    if (from == nullptr || *from == '\0') return VyStringC();
    const char* to = UTF8_Skip(from, count);
    if (to == nullptr) to = c_str() + GetLength();
    return Mid(static_cast<int32_t>(from - c_str()), static_cast<int32_t>(to - from));
}

void VyStringC::UTF8_Append(const char* p, int32_t count) {
    KIV_ASSERT(p != nullptr);
    if (p == nullptr || count <= 0) return;
    const char* end = UTF8_Skip(p, count);
    if (end == nullptr) end = p + std::strlen(p);
    Append(p, static_cast<int32_t>(end - p));
}

int32_t VyStringC::UTF8_Find(const char* pattern, int32_t startCharacter) const {
    KIV_ASSERT(pattern != nullptr);
    if (pattern == nullptr) return -1;
    if (startCharacter < 0) startCharacter = 0;
    const char* from = UTF8_Skip(c_str(), startCharacter);
    if (from == nullptr) return -1;
    const char* hit = std::strstr(from, pattern);
    if (hit == nullptr) return -1;
    // The character index of the hit: characters before it.
    int32_t index = startCharacter;
    for (const char* p = from; p < hit; ++index) p += UTF8_GetCharacterSize(p);
    return index;
}

void VyStringC::UTF8_MakeLower() {
    // Only ASCII changes: the C library's lower-case in the "C" locale, and
    // never applied to code points it cannot take.
    MakeLower();
}

void VyStringC::UTF8_MakeUpper() { MakeUpper(); }
