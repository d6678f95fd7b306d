// The writers of tag-field texts. Every writer measures first and changes the
// text only when the whole result fits in the capacity (terminator included),
// so a failed write leaves the caller's text exactly as it was.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "pellnet/tagfield.h"
#include "pellnet/tagfield_codec.h"
#include "pellnet/tagfield_scan.h"

using namespace pellnet::tagfield;

namespace {

// Length of a text that must be terminated inside its capacity.
bool BoundedLength(const char* text, int32_t capacity, size_t* length) {
    if (!text || capacity <= 0) return false;
    const void* end = std::memchr(text, 0, size_t(capacity));
    if (!end) return false;
    *length = size_t(static_cast<const char*>(end) - text);
    return true;
}

bool EndsInBlank(const char* text, size_t length) {
    return length == 0 || IsBlank(static_cast<unsigned char>(text[length - 1]));
}

// Values are read while the text grows, so they must not lie in its buffer.
bool Overlaps(const char* text, int32_t capacity, const void* data, size_t size) {
    const uintptr_t a = reinterpret_cast<uintptr_t>(text), b = reinterpret_cast<uintptr_t>(data);
    return text && data && capacity > 0 && b < a + size_t(capacity) && a < b + size;
}

// Appends "KEY=" and the value that `encode(out)` produces (encode(nullptr)
// measures it), behind a blank when the text does not end in one.
template <typename Encode>
int32_t AppendField(char* text, int32_t capacity, const char* key, Encode&& encode) {
    size_t keyLength;
    if (!IsValidKey(key, &keyLength)) return TAGFIELD_ERR_BADKEY;
    size_t length;
    if (!text) return TAGFIELD_ERR_BADARG;
    if (capacity <= 0) return TAGFIELD_ERR_NOSPACE;
    if (!BoundedLength(text, capacity, &length)) return TAGFIELD_ERR_BADARG;  // not terminated
    if (ScanText(text).openQuote) return TAGFIELD_ERR_BADTEXT;
    const size_t separator = EndsInBlank(text, length) ? 0 : 1;
    const size_t valueLength = encode(static_cast<char*>(nullptr));
    const size_t total = length + separator + keyLength + 1 + valueLength;
    if (total + 1 > size_t(capacity)) return TAGFIELD_ERR_NOSPACE;
    char* p = text + length;
    if (separator) *p++ = ' ';
    std::memcpy(p, key, keyLength);
    p += keyLength;
    *p++ = '=';
    encode(p);
    text[total] = 0;
    return int32_t(total);
}

// Appends an already formatted value that needs no encoding.
int32_t AppendPlain(char* text, int32_t capacity, const char* key, const char* value, size_t valueLength) {
    return AppendField(text, capacity, key, [&](char* out) {
        if (out) std::memcpy(out, value, valueLength);
        return valueLength;
    });
}

// Removes, in one pass, every field whose key `drop` selects, together with
// the blanks behind it. With `dryRun` the text is left alone; either way the
// new length is returned and `removed` counts the fields.
template <typename Drop>
size_t RemoveFields(char* text, Drop&& drop, bool dryRun, int32_t* removed, bool* endsInBlank) {
    const char* cursor = text;
    char* write = text;
    size_t newLength = 0;
    const char* keptFrom = text;  // start of the bytes to keep, not yet copied
    char lastKept = 0;
    Field field;
    int32_t count = 0;
    auto keep = [&](const char* from, const char* to) {
        const size_t n = size_t(to - from);
        if (!dryRun && write != from && n) std::memmove(write, from, n);
        write += n;
        newLength += n;
        if (n) lastKept = to[-1];
    };
    while (NextField(cursor, field)) {
        if (!field.value || !drop(field)) continue;
        keep(keptFrom, field.start);
        const char* after = field.end;
        while (*after && IsBlank(static_cast<unsigned char>(*after))) ++after;
        keptFrom = after;
        cursor = after;
        ++count;
    }
    keep(keptFrom, keptFrom + std::strlen(keptFrom));
    if (!dryRun) text[newLength] = 0;
    if (removed) *removed = count;
    if (endsInBlank) *endsInBlank = newLength == 0 || IsBlank(static_cast<unsigned char>(lastKept));
    return newLength;
}

// Whether a field named like `field` occurs in `text` at or after `from`.
bool KeyOccurs(const char* from, const Field& field) {
    const char* cursor = from;
    Field other;
    while (NextField(cursor, other))
        if (KeyMatches(other, field.start, field.KeyLength())) return true;
    return false;
}

}  // namespace

extern "C" {

int32_t TagFieldDelete(char* pText, const char* pKey) {
    if (!pText || !pKey || !*pKey) return 0;
    const size_t keyLength = std::strlen(pKey);
    int32_t removed = 0;
    RemoveFields(pText, [&](const Field& f) { return KeyMatches(f, pKey, keyLength); }, false, &removed,
                 nullptr);
    return removed;
}

int32_t TagFieldDupl(char* pText, int32_t iCapacity, const char* pSource) {
    if (!pText || !pSource) return TAGFIELD_ERR_BADARG;
    const size_t length = std::strlen(pSource);
    if (iCapacity <= 0 || length + 1 > size_t(iCapacity)) return TAGFIELD_ERR_NOSPACE;
    std::memmove(pText, pSource, length + 1);
    return int32_t(length);
}

int32_t TagFieldMerge(char* pText, int32_t iCapacity, const char* pOther) {
    size_t length;
    if (!pOther || !BoundedLength(pText, iCapacity, &length)) return TAGFIELD_ERR_BADARG;
    if (Overlaps(pText, iCapacity, pOther, std::strlen(pOther) + 1)) return TAGFIELD_ERR_BADARG;
    if (ScanText(pText).openQuote || ScanText(pOther).openQuote) return TAGFIELD_ERR_BADTEXT;
    // Fields of pOther that are the last of their key are the ones added.
    const auto lastOfKey = [](const Field& f) { return !KeyOccurs(f.end, f); };
    size_t added = 0;
    const char* cursor = pOther;
    Field field;
    while (NextField(cursor, field))
        if (field.value && lastOfKey(field)) added += 1 + size_t(field.end - field.start);
    const auto inOther = [&](const Field& f) { return KeyOccurs(pOther, f); };
    bool endsInBlank = true;
    const size_t kept = RemoveFields(pText, inOther, true, nullptr, &endsInBlank);
    // Each added field costs its token and one blank; the first saves its
    // blank when the kept text is empty or already ends in one.
    const size_t total = added == 0 ? kept : kept + added - (endsInBlank ? 1 : 0);
    if (total + 1 > size_t(iCapacity)) return TAGFIELD_ERR_NOSPACE;
    RemoveFields(pText, inOther, false, nullptr, nullptr);
    char* p = pText + kept;
    bool needBlank = !endsInBlank;
    cursor = pOther;
    while (NextField(cursor, field)) {
        if (!field.value || !lastOfKey(field)) continue;
        if (needBlank) *p++ = ' ';
        needBlank = true;
        const size_t n = size_t(field.end - field.start);
        std::memcpy(p, field.start, n);
        p += n;
    }
    *p = 0;
    return int32_t(p - pText);
}

int32_t TagFieldSetNumber(char* pText, int32_t iCapacity, const char* pKey, int32_t iValue) {
    char value[16];
    const int n = std::snprintf(value, sizeof(value), "%d", int(iValue));
    return AppendPlain(pText, iCapacity, pKey, value, size_t(n));
}

int32_t TagFieldSetFloat(char* pText, int32_t iCapacity, const char* pKey, float fValue) {
    char value[48];
    const auto result = std::to_chars(value, value + sizeof(value), fValue);
    return AppendPlain(pText, iCapacity, pKey, value, size_t(result.ptr - value));
}

int32_t TagFieldSetFlags(char* pText, int32_t iCapacity, const char* pKey, uint32_t uValue) {
    char value[16];
    const int n = std::snprintf(value, sizeof(value), "0x%08X", unsigned(uValue));
    return AppendPlain(pText, iCapacity, pKey, value, size_t(n));
}

int32_t TagFieldSetEpoch(char* pText, int32_t iCapacity, const char* pKey, uint32_t uSeconds) {
    char value[24];
    const size_t n = FormatEpoch(uSeconds, value);
    return AppendPlain(pText, iCapacity, pKey, value, n);
}

int32_t TagFieldSetString(char* pText, int32_t iCapacity, const char* pKey, const char* pValue) {
    if (!pValue || Overlaps(pText, iCapacity, pValue, std::strlen(pValue) + 1)) return TAGFIELD_ERR_BADARG;
    return AppendField(pText, iCapacity, pKey, [&](char* out) { return EncodeString(pValue, out); });
}

int32_t TagFieldSetRaw(char* pText, int32_t iCapacity, const char* pKey, const char* pValue) {
    if (!pValue || Overlaps(pText, iCapacity, pValue, std::strlen(pValue) + 1)) return TAGFIELD_ERR_BADARG;
    if (!IsWellFormedRaw(pValue)) return TAGFIELD_ERR_BADVALUE;
    return AppendPlain(pText, iCapacity, pKey, pValue, std::strlen(pValue));
}

int32_t TagFieldSetBinary(char* pText, int32_t iCapacity, const char* pKey, const void* pData,
                          int32_t iSize) {
    if ((!pData && iSize) || iSize < 0 || Overlaps(pText, iCapacity, pData, size_t(iSize)))
        return TAGFIELD_ERR_BADARG;
    const uint8_t* data = static_cast<const uint8_t*>(pData);
    return AppendField(pText, iCapacity, pKey,
                       [&](char* out) { return EncodeBase64(data, size_t(iSize), out); });
}

int32_t TagFieldSetBinary7(char* pText, int32_t iCapacity, const char* pKey, const void* pData,
                           int32_t iSize) {
    if ((!pData && iSize) || iSize < 0 || Overlaps(pText, iCapacity, pData, size_t(iSize)))
        return TAGFIELD_ERR_BADARG;
    const uint8_t* data = static_cast<const uint8_t*>(pData);
    return AppendField(pText, iCapacity, pKey,
                       [&](char* out) { return EncodeBinary7(data, size_t(iSize), out); });
}

int32_t TagFieldSetStructure(char* pText, int32_t iCapacity, const char* pKey, const void* pData,
                             int32_t iSize, const char* pFormat) {
    if ((!pData && iSize) || iSize < 0 || !IsValidStructureFormat(pFormat) ||
        Overlaps(pText, iCapacity, pData, size_t(iSize)))
        return TAGFIELD_ERR_BADARG;
    const uint8_t* data = static_cast<const uint8_t*>(pData);
    return AppendField(pText, iCapacity, pKey, [&](char* out) {
        StructureFormat format(pFormat, size_t(iSize));
        size_t n = 0, offset = 0;
        char number[16];
        for (int size; (size = format.Next()) > 0; offset += size_t(size)) {
            long v;
            if (size == 4) {
                int32_t x;
                std::memcpy(&x, data + offset, 4);
                v = x;
            } else if (size == 2) {
                uint16_t x;
                std::memcpy(&x, data + offset, 2);
                v = x;
            } else {
                v = data[offset];
            }
            const int len = std::snprintf(number, sizeof(number), "%s%ld", offset ? "," : "", v);
            if (out) std::memcpy(out + n, number, size_t(len));
            n += size_t(len);
        }
        return n;
    });
}

}  // extern "C"
