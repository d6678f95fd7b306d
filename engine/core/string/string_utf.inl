// The multi-byte character layer: decode and encode one character, step over
// characters, and address a string by character index. The 16-bit string runs
// the same steps on the low byte of each unit (high bytes are ignored; a unit
// whose low byte is 0 ends the text) and writes whole units.
//
// Malformed input is reported and decoded with the bits as they are; there is
// no error result. The decoder never steps past a terminator: a sequence cut
// short by one ends before it. Included by string_instances.cpp only.
#pragma once

#include "engine/core/string/string_query.inl"

namespace qv::core {
namespace detail {

template <typename CharT>
uint32_t ByteOf(const CharT* p) {
    return static_cast<uint32_t>(*p) & 0xFFu;
}

inline bool IsAsciiUpper(int32_t c) { return c >= 'A' && c <= 'Z'; }
inline bool IsAsciiLower(int32_t c) { return c >= 'a' && c <= 'z'; }

}  // namespace detail

template <typename CharT>
const CharT* BasicString<CharT>::ReadCharacter(const CharT* p, int32_t& c) {
    constexpr const char* kFunction = "qv::core::String::ReadCharacterUTF8";
    using detail::ByteOf;
    const uint32_t cChar0 = ByteOf(p);
    QV_STRING_CHECK((cChar0 != 0xFE) && (cChar0 != 0xFF), "(cChar0 != 0xFE) && (cChar0 != 0xFF)", kFunction,
                    nullptr);
    if (cChar0 < 0x80) {
        c = static_cast<int32_t>(cChar0);
        return p + 1;
    }
    QV_STRING_CHECK((cChar0 & 0xC0) == 0xC0, "(cChar0 & 0xC0) == 0xC0", kFunction, nullptr);

    // Continuation bytes, stopping at a terminator: missing bytes count as 0 bits.
    uint32_t size = (cChar0 & 0xE0) == 0xC0 ? 2 : ((cChar0 & 0xF0) == 0xE0 ? 3 : 4);
    if (size == 4) QV_STRING_CHECK((cChar0 & 0xf8) == 0xf0, "(cChar0 & 0xf8) == 0xf0", kFunction, nullptr);
    uint32_t next[3] = {0, 0, 0};
    uint32_t consumed = 1;
    static constexpr const char* kContinuationChecks[3] = {"(cChar1 & 0xC0) == 0x80", "(cChar2 & 0xC0) == 0x80",
                                                           "(cChar3 & 0xC0) == 0x80"};
    for (uint32_t i = 1; i < size; ++i) {
        const uint32_t byte = ByteOf(p + consumed);
        QV_STRING_CHECK((byte & 0xC0) == 0x80, kContinuationChecks[i - 1], kFunction, nullptr);
        if (byte == 0) break;
        next[i - 1] = byte;
        ++consumed;
    }
    int32_t unicode;
    if (size == 2) {
        unicode = static_cast<int32_t>(((cChar0 & 0x1F) << 6) | (next[0] & 0x3F));
        QV_STRING_CHECK(unicode >= 0x80, "unicode >= 0x80", kFunction, nullptr);
        QV_STRING_CHECK(unicode < 0x0800, "unicode < 0x0800", kFunction, nullptr);
    } else if (size == 3) {
        unicode = static_cast<int32_t>(((cChar0 & 0x0F) << 12) | ((next[0] & 0x3F) << 6) | (next[1] & 0x3F));
        QV_STRING_CHECK(unicode >= 0x800, "unicode >= 0x800", kFunction, nullptr);
        QV_STRING_CHECK(unicode < 0x10000, "unicode < 0x10000", kFunction, nullptr);
    } else {
        unicode = static_cast<int32_t>(((cChar0 & 0x07) << 18) | ((next[0] & 0x3F) << 12) | ((next[1] & 0x3F) << 6) |
                                       (next[2] & 0x3F));
        QV_STRING_CHECK(unicode >= 0x10000, "unicode >= 0x10000", kFunction, nullptr);
        QV_STRING_CHECK(unicode <= 0x10FFFF, "unicode <= 0x10FFFF", kFunction, nullptr);
    }
    QV_STRING_CHECK(unicode <= 0x10FFFF, "UTF8_IsValid(unicode)", kFunction, nullptr);
    c = unicode;
    return p + consumed;
}

template <typename CharT>
int32_t BasicString<CharT>::GetCharacterAt(const CharT* p) {
    int32_t c = 0;
    ReadCharacter(p, c);
    return c;
}

template <typename CharT>
uint32_t BasicString<CharT>::GetCharacterSizeAt(const CharT* p) {
    // The bytes the decoder consumes: the lead's size unless a terminator cuts
    // the sequence short, so callers that step by this size stay in the text.
    int32_t c = 0;
    const uint32_t consumed = static_cast<uint32_t>(ReadCharacter(p, c) - p);
    constexpr const char* kFunction = "qv::core::String::GetCharacterSizeUTF8";
    const uint32_t cChar0 = detail::ByteOf(p);
    QV_STRING_CHECK((cChar0 != 0xFE) && (cChar0 != 0xFF), "(cChar0 != 0xFE) && (cChar0 != 0xFF)", kFunction,
                    nullptr);
    if (cChar0 >= 0x80) QV_STRING_CHECK((cChar0 & 0xC0) == 0xC0, "(cChar0 & 0xC0) == 0xC0", kFunction, nullptr);
    return consumed;
}

template <typename CharT>
uint32_t BasicString<CharT>::GetCodePointSize(int32_t c) {
    constexpr const char* kFunction = "qv::core::String::GetCharacterSizeUTF8";
    QV_STRING_CHECK(c <= 0x10FFFF, "UTF8_IsValid(c)", kFunction, nullptr);
    if (c < 0x80) return 1;
    if (c < 0x800) return 2;
    if (c < 0x10000) return 3;
    QV_STRING_CHECK(c < 0x00200000, "c < 0x00200000", kFunction, nullptr);
    return 4;
}

template <typename CharT>
void BasicString<CharT>::SetCharacterAt(CharT* p, int32_t c) {
    constexpr const char* kFunction = "qv::core::String::SetCharacterUTF8";
    const bool overTerminator = detail::ByteOf(p) == 0;
    const uint32_t oldSize = overTerminator ? 1 : GetCharacterSizeAt(p);
    const uint32_t newSize = GetCodePointSize(c);
    QV_STRING_CHECK(c != 0, "iCharacter != 0", kFunction, nullptr);
    QV_STRING_CHECK(!overTerminator, "GetCharacterUTF8(pBuffer) != 0", kFunction, nullptr);
    QV_STRING_CHECK(oldSize == newSize, "GetCharacterSizeUTF8(pBuffer) == GetCharacterSizeUTF8(iCharacter)",
                    kFunction, nullptr);
    QV_STRING_CHECK(c <= 0x10FFFF, "UTF8_IsValid(iCharacter)", kFunction, nullptr);
    // A caller error writes nothing: never beyond the old character's bytes.
    if (c == 0 || overTerminator || oldSize != newSize || c > 0x10FFFF) return;
    const uint32_t u = static_cast<uint32_t>(c);
    if (newSize == 1) {
        p[0] = static_cast<CharT>(u & 0xFF);
    } else if (newSize == 2) {
        p[0] = static_cast<CharT>(0xC0 | u >> 6);
        p[1] = static_cast<CharT>(0x80 | (u & 0x3F));
    } else if (newSize == 3) {
        p[0] = static_cast<CharT>(0xE0 | u >> 12);
        p[1] = static_cast<CharT>(0x80 | (u >> 6 & 0x3F));
        p[2] = static_cast<CharT>(0x80 | (u & 0x3F));
    } else {
        p[0] = static_cast<CharT>(0xF0 | u >> 18);
        p[1] = static_cast<CharT>(0x80 | (u >> 12 & 0x3F));
        p[2] = static_cast<CharT>(0x80 | (u >> 6 & 0x3F));
        p[3] = static_cast<CharT>(0x80 | (u & 0x3F));
    }
}

template <typename CharT>
const CharT* BasicString<CharT>::Advance(const CharT* p, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
        int32_t c = 0;
        p = ReadCharacter(p, c);
        if (c == 0) return nullptr;
    }
    return p;
}

template <typename CharT>
uint32_t BasicString<CharT>::CountCharacters(const CharT* p) {
    uint32_t count = 0;
    for (int32_t c = -1; c != 0; ++count) p = ReadCharacter(p, c);
    return count - 1;
}

template <typename CharT>
int32_t BasicString<CharT>::CharacterAtIndex(uint32_t index) const {
    const CharT* p = Advance(mString, index);
    return p != nullptr ? GetCharacterAt(p) : -1;
}

template <typename CharT>
void BasicString<CharT>::SetCharacterAtIndex(uint32_t index, int32_t c) {
    if (!MakeWritable("qv::core::String::SetCharacterUTF8")) return;
    const CharT* p = Advance(mString, index);
    if (p == nullptr) return;
    // Reaching the terminator itself is the caller error SetCharacterUTF8 reports.
    SetCharacterAt(mString + (p - mString), c);
}

template <typename CharT>
BasicString<CharT>& BasicString<CharT>::AppendCharacters(const CharT* p, uint32_t n) {
    const CharT* end = p;
    for (uint32_t i = 0; i < n; ++i) {
        int32_t c = 0;
        const CharT* next = ReadCharacter(end, c);
        if (c == 0) break;
        end = next;
    }
    return Append(p, end);
}

template <typename CharT>
BasicString<CharT>& BasicString<CharT>::InsertCharacters(uint32_t index, const CharT* p, uint32_t n) {
    const CharT* end = p;
    for (uint32_t i = 0; i < n; ++i) {
        int32_t c = 0;
        const CharT* next = ReadCharacter(end, c);
        if (c == 0) break;
        end = next;
    }
    const CharT* at = Advance(mString, index);
    if (at == nullptr) return Append(p, end);
    return Insert(static_cast<size_type>(at - mString), p, static_cast<size_type>(end - p));
}

template <typename CharT>
typename BasicString<CharT>::size_type BasicString<CharT>::FindCharacters(const CharT* p, uint32_t index) const {
    const CharT* walk = Advance(mString, index);
    if (walk == nullptr) return npos;
    size_type i = static_cast<size_type>(walk - mString);
    const size_type iFoundASCII = Find(p, i);
    if (iFoundASCII == npos) return npos;
    while (i < iFoundASCII) {
        const uint32_t size = GetCharacterSizeAt(walk);
        i += size;
        walk += size;
        ++index;
    }
    QV_STRING_CHECK(i == iFoundASCII, "i == iFoundASCII", "qv::core::String::FindUTF8", nullptr);
    return index;
}

template <typename CharT>
BasicString<CharT> BasicString<CharT>::SubstrCharacters(uint32_t index, uint32_t n) const {
    const CharT* p = Advance(mString, index);
    if (p == nullptr) return BasicString();
    const CharT* q = Advance(p, n);
    const size_type pos = static_cast<size_type>(p - mString);
    return Substr(pos, q != nullptr ? static_cast<size_type>(q - p) : npos);
}

template <typename CharT>
void BasicString<CharT>::ConvertCharacterCase(bool upper) {
    if (!MakeWritable(upper ? "qv::core::String::ToUpperUTF8" : "qv::core::String::ToLowerUTF8")) return;
    // Only the ASCII letters change, so every character keeps its size.
    CharT* p = mString;
    for (;;) {
        int32_t c = 0;
        const CharT* next = ReadCharacter(p, c);
        if (c == 0) break;
        const int32_t converted = upper ? (detail::IsAsciiLower(c) ? c - 32 : c) : (detail::IsAsciiUpper(c) ? c + 32 : c);
        if (converted != c) SetCharacterAt(p, converted);
        p = mString + (next - mString);
    }
}

}  // namespace qv::core
