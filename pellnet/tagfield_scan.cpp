// Tokenizer of tag-field texts; see tagfield_scan.h for the grammar.
#include "pellnet/tagfield_scan.h"

#include <cstring>

namespace pellnet::tagfield {

int HexDigitValue(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

static const char* SkipToBlank(const char* p) {
    while (*p && !IsBlank(static_cast<unsigned char>(*p))) ++p;
    return p;
}

// From an opening quote: past the closing quote, then to the end of the token.
static const char* SkipQuoted(const char* quote, bool* openQuote) {
    const char* close = std::strchr(quote + 1, '"');
    if (!close) {
        *openQuote = true;
        return quote + 1 + std::strlen(quote + 1);
    }
    *openQuote = false;
    return SkipToBlank(close + 1);
}

const char* ValueEnd(const char* value, bool* openQuote) {
    *openQuote = false;
    if (*value == '"') return SkipQuoted(value, openQuote);
    return SkipToBlank(value);
}

bool NextField(const char*& cursor, Field& field) {
    const char* p = cursor;
    while (*p && IsBlank(static_cast<unsigned char>(*p))) ++p;
    if (!*p) {
        cursor = p;
        return false;
    }
    field = Field{};
    field.start = p;
    const char* k = p;
    while (IsKeyByte(static_cast<unsigned char>(*k))) ++k;
    if (*k == '=' && k > p) {
        field.value = k + 1;
        field.end = ValueEnd(field.value, &field.openQuote);
    } else if (*p == '"') {
        field.end = SkipQuoted(p, &field.openQuote);
    } else {
        field.end = SkipToBlank(k);
    }
    cursor = field.end;
    return true;
}

bool KeyMatches(const Field& field, const char* key, size_t keyLength) {
    return field.value && field.KeyLength() == keyLength &&
           std::memcmp(field.start, key, keyLength) == 0;
}

bool IsValidKey(const char* key, size_t* length) {
    if (!key || !*key) return false;
    size_t n = 0;
    for (; key[n]; ++n)
        if (!IsKeyByte(static_cast<unsigned char>(key[n]))) return false;
    *length = n;
    return true;
}

TextShape ScanText(const char* text) {
    TextShape shape;
    const char* cursor = text;
    Field field;
    while (NextField(cursor, field)) shape.openQuote = field.openQuote;
    shape.length = size_t(cursor - text);
    return shape;
}

ValueReader::ValueReader(const char* value, bool plainList)
    : m_p(value), m_quoted(value && *value == '"'), m_plainList(plainList) {
    if (m_quoted) ++m_p;
}

int ValueReader::Next() {
    if (!m_p) return -1;
    unsigned char c = static_cast<unsigned char>(*m_p);
    if (m_quoted) {
        if (c == 0 || c == '"') return -1;
        if (c == '%') {
            int hi = HexDigitValue(static_cast<unsigned char>(m_p[1]));
            int lo = hi < 0 ? -1 : HexDigitValue(static_cast<unsigned char>(m_p[2]));
            if (lo >= 0) {
                m_p += 3;
                return hi << 4 | lo;
            }
        }
        ++m_p;
        return c;
    }
    if (c == 0 || (!m_plainList && IsBlank(c))) return -1;
    ++m_p;
    return c;
}

}  // namespace pellnet::tagfield
