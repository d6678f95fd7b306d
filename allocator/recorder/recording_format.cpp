// Writing and reading the records of an allocation recording.
#include "allocator/recorder/recording_format.h"

#include <cstring>

namespace Vy::Allocator {

namespace {
// Bytes below 32, and 128 and above, end a record's text.
bool IsRecordEnd(char c) { return static_cast<signed char>(c) <= 31; }

// Which fields of each letter are hexadecimal; the last listed field may be
// followed by the optional flags (hexadecimal too).
struct LetterFormat {
    char letter;
    size_t fieldCount;  // without the flags
    // Only the letter's own fields are listed here. The flags come last and are treated as
    // hexadecimal by position, so four entries serve the five slots of kMaxRecordFields.
    bool hex[kMaxRecordFields - 1];
    bool takesFlags;
};
constexpr LetterFormat kFormats[] = {
    {'m', 2, {true, false}, true},
    {'a', 3, {true, false, false}, true},
    {'o', 4, {true, false, false, false}, true},
    {'c', 3, {true, false, false}, true},
    {'r', 3, {true, true, false}, true},
    {'f', 1, {true}, false},
};

// Null means the letter is not in the table. FormatRecord then writes its fields in decimal, and
// ParseRecord reads no fields.
const LetterFormat* FindFormat(char letter) {
    for (const LetterFormat& format : kFormats)
        if (format.letter == letter) return &format;
    return nullptr;
}

// Reads one field: optional white space, then digits (hexadecimal may carry a
// 0x prefix). False when no digit follows or the value overflows 64 bits.
bool ReadField(const char*& p, const char* end, bool hex, uint64_t* value) {
    while (p < end && (*p == ' ' || *p == '\t')) ++p;
    if (hex && end - p >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) p += 2;
    uint64_t v = 0;
    // Taken after the prefix, so "0x" with no digit behind it counts as a field without digits and
    // fails.
    const char* start = p;
    for (; p < end; ++p) {
        unsigned digit;
        const char c = *p;
        if (c >= '0' && c <= '9') {
            digit = unsigned(c - '0');
        } else if (hex && c >= 'a' && c <= 'f') {
            digit = unsigned(c - 'a' + 10);
        } else if (hex && c >= 'A' && c <= 'F') {
            digit = unsigned(c - 'A' + 10);
        } else {
            break;
        }
        const unsigned radix = hex ? 16 : 10;
        // Tested before multiplying, since the product itself could wrap. In decimal with v at
        // 1844674407370955161, a next digit of 5 still fits and gives UINT64_MAX, while a 6 is
        // refused.
        if (v > (UINT64_MAX - digit) / radix) return false;
        v = v * radix + digit;
    }
    if (p == start) return false;
    *value = v;
    return true;
}
}  // namespace

char* UIntToText(uint64_t value, char* buffer, int radix, char** end) {
    char* p = buffer;
    if (radix >= 2 && radix <= 16) {
        char digits[64];
        size_t n = 0;
        // Digits come out lowest first and are reversed below. The body runs once even for 0,
        // which therefore gives "0"; radix 2 can fill all 64 places.
        do {
            digits[n++] = "0123456789abcdef"[value % unsigned(radix)];
            value /= unsigned(radix);
        } while (value);
        while (n) *p++ = digits[--n];
    }
    *p = 0;
    if (end) *end = p;
    return buffer;
}

// For example, 'm' with fields 0x1f40 and 64 and no flags gives "m 1f40 64" and a line feed,
// length 10.
size_t FormatRecord(char letter, const uint64_t* fields, size_t fieldCount, uint32_t flags, char* buffer) {
    const LetterFormat* format = FindFormat(letter);
    char* p = buffer;
    *p++ = letter;
    for (size_t i = 0; i < fieldCount && i < kMaxRecordFields - 1; ++i) {
        *p++ = ' ';
        // Moves p onto the terminator just written, so the next space or line feed overwrites it
        // and the text stays in one piece.
        UIntToText(fields[i], p, format && format->hex[i] ? 16 : 10, &p);
    }
    if (flags) {
        *p++ = ' ';
        UIntToText(flags, p, 16, &p);
    }
    *p++ = '\n';
    *p = 0;
    return size_t(p - buffer);
}

const char* ParseRecord(const char* cursor, const char* end, ParsedRecord* record) {
    *record = ParsedRecord{};
    while (cursor < end && IsRecordEnd(*cursor)) ++cursor;
    // Nothing but terminators was left. mpText stays null here, which tells this case from a lone
    // letter, also marked empty.
    if (cursor >= end) {
        record->mbEmpty = true;
        return end;
    }
    const char* text = cursor;
    const char* stop = cursor + 1;
    while (stop < end && !IsRecordEnd(*stop)) ++stop;
    record->mLetter = *text;
    record->mpText = text;
    record->mnTextLength = size_t(stop - text);
    record->mbEmpty = stop == text + 1;
    const char* next = stop;
    while (next < end && IsRecordEnd(*next)) ++next;

    const LetterFormat* format = FindFormat(record->mLetter);
    record->mbKnownLetter = format != nullptr;
    if (!format) return next;
    const char* p = text + 1;
    const size_t total = format->fieldCount + (format->takesFlags ? 1 : 0);
    for (size_t i = 0; i < total; ++i) {
        // The index test must come first: for 'o' the flags have index 4, one past the end of hex.
        const bool hex = i >= format->fieldCount || format->hex[i];
        // Bounded by stop, not end, so a short line cannot take digits from the next one. Fields
        // after a failure keep their 0, which is also how omitted flags read.
        if (!ReadField(p, stop, hex, &record->mFields[i])) break;
        ++record->mnFieldsRead;
    }
    return next;
}

}  // namespace Vy::Allocator
