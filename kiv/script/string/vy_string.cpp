// VyStringC: comparison, building, changing in place, searching and formatting.
// Case-insensitive operations fold ASCII letters only, as the C library does
// in the "C" locale, so results never depend on the process's locale.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "kiv/script/core/kiv_assert.h"
#include "kiv/script/string/vy_string.h"

namespace {

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }
char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c; }

// strcasecmp over NUL-terminated texts.
int CompareNoCaseText(const char* a, const char* b) {
    for (;; ++a, ++b) {
        const int ca = static_cast<unsigned char>(AsciiLower(*a));
        const int cb = static_cast<unsigned char>(AsciiLower(*b));
        if (ca != cb || ca == 0) return ca - cb;
    }
}

bool EqualNoCaseBytes(const char* a, const char* b, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    }
    return true;
}

int Sign(int v) { return (v > 0) - (v < 0); }

}  // namespace

// --- comparison ---------------------------------------------------------

bool VyStringC::Equal(const char* text) const {
    KIV_ASSERT_AS(text != nullptr, "pStrText != NULL");
    return text != nullptr && std::strcmp(c_str(), text) == 0;
}

bool VyStringC::EqualNoCase(const char* text) const {
    KIV_ASSERT(text != nullptr);
    return text != nullptr && CompareNoCaseText(c_str(), text) == 0;
}

int VyStringC::Compare(const char* text) const {
    KIV_ASSERT(text != nullptr);
    return text != nullptr ? Sign(std::strcmp(c_str(), text)) : 1;
}

int VyStringC::CompareNoCase(const char* text) const {
    KIV_ASSERT(text != nullptr);
    return text != nullptr ? Sign(CompareNoCaseText(c_str(), text)) : 1;
}

bool VyStringC::Equal(const VyStringC& other) const {
    if (GetLength() != other.GetLength()) return false;
    if (m_pData == other.m_pData) return true;
    return std::memcmp(c_str(), other.c_str(), static_cast<size_t>(GetLength())) == 0;
}

bool VyStringC::EqualNoCase(const VyStringC& other) const {
    if (GetLength() != other.GetLength()) return false;
    if (m_pData == other.m_pData) return true;
    return EqualNoCaseBytes(c_str(), other.c_str(), static_cast<size_t>(GetLength()));
}

bool VyStringC::EqualNoCaseHashed(const VyStringC& other) const {
    if (m_pData == other.m_pData) return true;
    if (CalculateHashValue() != other.CalculateHashValue()) return false;
    return EqualNoCase(other);
}

int VyStringC::Compare(const VyStringC& other) const {
    return m_pData == other.m_pData ? 0 : Sign(std::strcmp(c_str(), other.c_str()));
}

int VyStringC::CompareNoCase(const VyStringC& other) const {
    return m_pData == other.m_pData ? 0 : Sign(CompareNoCaseText(c_str(), other.c_str()));
}

// --- building -----------------------------------------------------------

bool VyStringC::FitsLength(int64_t length) {
    KIV_ASSERT_AS(length <= kVyStringMaxLength, "uAllocateSize < 0xffff");
    return length <= kVyStringMaxLength;
}

VyTextBuilder& VyTextBuilder::Add(const char* text) {
    return Add(text, text != nullptr ? static_cast<int32_t>(strnlen(text, kVyStringMaxLength + 1)) : 0);
}

VyTextBuilder& VyTextBuilder::Add(const char* text, int32_t count) {
    if (mRefused || text == nullptr || count <= 0) return *this;
    count = static_cast<int32_t>(strnlen(text, static_cast<size_t>(count)));
    if (count == 0) return *this;
    const int32_t before = mText.GetLength();
    if (VyStringC::FitsLength(int64_t{before} + count)) {
        mText.Append(text, count);
        if (mText.GetLength() > before) return *this;
    }
    mRefused = true;
    mText.Clear();
    return *this;
}

VyStringC VyStringC::Concat(const char* a, int32_t aLength, const char* b, int32_t bLength) {
    const int32_t length = aLength + bLength;
    if (length <= 0 || !FitsLength(length)) return VyStringC();
    VyStringData* data = AllocateBuffer(length);
    if (data == nullptr) return VyStringC();
    std::memcpy(data->Text(), a, static_cast<size_t>(aLength));
    std::memcpy(data->Text() + aLength, b, static_cast<size_t>(bLength));
    data->Text()[length] = '\0';
    VyStringC result(data);
    result.SetInternalSize(length);
    return result;
}

VyStringC VyStringC::FromBytes(const char* text, int32_t length) { return Concat(text, length, "", 0); }

VyStringC VyStringC::operator+(const VyStringC& other) const {
    if (IsEmpty()) return other;
    if (other.IsEmpty()) return *this;
    return Concat(c_str(), GetLength(), other.c_str(), other.GetLength());
}

VyStringC VyStringC::operator+(const char* text) const {
    KIV_ASSERT(text != nullptr);
    if (text == nullptr || *text == '\0') return *this;
    const size_t length = std::strlen(text);
    if (!FitsLength(static_cast<int64_t>(length))) return VyStringC();
    return Concat(c_str(), GetLength(), text, static_cast<int32_t>(length));
}

VyStringC operator+(const char* text, const VyStringC& string) {
    KIV_ASSERT(text != nullptr);
    if (text == nullptr || *text == '\0') return string;
    const size_t length = std::strlen(text);
    if (!VyStringC::FitsLength(static_cast<int64_t>(length))) return VyStringC();
    return VyStringC::Concat(text, static_cast<int32_t>(length), string.c_str(), string.GetLength());
}

VyStringC VyStringC::Left(int32_t count) const {
    if (count <= 0) return VyStringC();
    if (count >= GetLength()) return *this;
    return FromBytes(c_str(), count);
}

VyStringC VyStringC::Right(int32_t count) const {
    if (count <= 0) return VyStringC();
    if (count >= GetLength()) return *this;
    return FromBytes(c_str() + GetLength() - count, count);
}

VyStringC VyStringC::Mid(int32_t start) const {
    if (start <= 0) return *this;
    if (start >= GetLength()) return VyStringC();
    return FromBytes(c_str() + start, GetLength() - start);
}

VyStringC VyStringC::Mid(int32_t start, int32_t count) const {
    if (start < 0) {
        count += start;
        start = 0;
    }
    if (count <= 0 || start >= GetLength()) return VyStringC();
    if (count > GetLength() - start) count = GetLength() - start;
    if (start == 0 && count == GetLength()) return *this;
    return FromBytes(c_str() + start, count);
}

// --- changing in place --------------------------------------------------

void VyStringC::AppendBytes(const char* text, int32_t length) {
    if (length <= 0) return;
    const int32_t old = GetLength();
    if (!FitsLength(int64_t{old} + length)) return;
    // Appending a piece of our own text: keep the old buffer alive (and so
    // move to a new one) while it is read.
    const auto at = reinterpret_cast<uintptr_t>(text);
    const auto own = reinterpret_cast<uintptr_t>(c_str());
    const bool overlaps = at >= own && at <= own + static_cast<uintptr_t>(old);
    const VyStringC keep = overlaps ? *this : VyStringC();
    if (!ReserveInternal(old + length, 0, old, false, old + length)) return;
    std::memcpy(m_pData->Text() + old, text, static_cast<size_t>(length));
    m_pData->Text()[old + length] = '\0';
}

VyStringC& VyStringC::operator+=(const VyStringC& other) {
    if (IsEmpty()) {
        *this = other;
    } else {
        AppendBytes(other.c_str(), other.GetLength());
    }
    return *this;
}

VyStringC& VyStringC::operator+=(const char* text) {
    KIV_ASSERT(text != nullptr);
    if (text == nullptr) return *this;
    const size_t length = std::strlen(text);
    if (FitsLength(static_cast<int64_t>(length))) AppendBytes(text, static_cast<int32_t>(length));
    return *this;
}

void VyStringC::Append(const char* text, int32_t count) {
    KIV_ASSERT(text != nullptr);
    if (text == nullptr || count <= 0) return;
    AppendBytes(text, static_cast<int32_t>(strnlen(text, static_cast<size_t>(count))));
}

void VyStringC::Reserve(int32_t capacity) {
    if (capacity < 0) return;
    const int32_t keep = capacity < GetLength() ? capacity : GetLength();
    ReserveInternal(capacity, 0, keep, true, keep);
}

void VyStringC::Copy(const VyStringC& other) {
    if (m_pData == other.m_pData) return;
    const int32_t length = other.GetLength();
    if (!ReserveInternal(length, 0, 0, false, length)) return;
    if (length == 0) return;
    std::memcpy(m_pData->Text(), other.c_str(), static_cast<size_t>(length) + 1);
    m_pData->m_uHash.store(other.m_pData->m_uHash.load(std::memory_order_relaxed), std::memory_order_relaxed);
}

bool VyStringC::FormatInto(int32_t keep, const char* format, va_list arguments) {
    KIV_ASSERT_AS(format != nullptr, "pStrFormat != NULL");
    if (format == nullptr) return false;
    va_list measure;
    va_copy(measure, arguments);
    const int needed = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (needed < 0) return false;
    if (!FitsLength(int64_t{keep} + needed)) return false;
    const int32_t total = keep + needed;
    // The arguments may point into our own text: keep it alive meanwhile.
    const VyStringC hold = *this;
    if (!ReserveInternal(total, 0, keep, false, total)) return false;
    std::vsnprintf(m_pData->Text() + keep, static_cast<size_t>(needed) + 1, format, arguments);
    m_pData->Text()[total] = '\0';
    return true;
}

void VyStringC::Sprintf(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    FormatInto(0, format, arguments);
    va_end(arguments);
}

void VyStringC::VSprintf(const char* format, va_list arguments) { FormatInto(0, format, arguments); }

void VyStringC::AppendSprintf(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    FormatInto(GetLength(), format, arguments);
    va_end(arguments);
}

int32_t VyStringC::Delete(int32_t start, int32_t count) {
    const int32_t length = GetLength();
    if (start < 0) start = 0;
    // Nothing to remove leaves the text as it is.
    if (count <= 0 || start >= length) return length;
    const int32_t end = count < length - start ? start + count : length;
    VyStringC rest = Concat(c_str(), start, c_str() + end, length - end);
    if (rest.GetLength() != length - (end - start)) return length;  // refused
    *this = rest;
    return GetLength();
}

int32_t VyStringC::Replace(const char* oldText, const char* newText) {
    KIV_ASSERT(oldText != nullptr && newText != nullptr);
    if (oldText == nullptr || newText == nullptr || *oldText == '\0') return 0;
    const auto oldLength = static_cast<int64_t>(std::strlen(oldText));
    const auto newLength = static_cast<int64_t>(std::strlen(newText));
    int32_t count = 0;
    for (const char* p = std::strstr(c_str(), oldText); p != nullptr; p = std::strstr(p + oldLength, oldText)) ++count;
    if (count == 0) return 0;
    const int64_t length = GetLength() + count * (newLength - oldLength);
    if (!FitsLength(length)) return 0;
    VyStringC result;
    if (length > 0) {
        VyStringData* data = AllocateBuffer(static_cast<int32_t>(length));
        if (data == nullptr) return 0;
        result = VyStringC(data);
        char* out = data->Text();
        const char* from = c_str();
        for (const char* p = std::strstr(from, oldText); p != nullptr; p = std::strstr(from, oldText)) {
            std::memcpy(out, from, static_cast<size_t>(p - from));
            out += p - from;
            std::memcpy(out, newText, static_cast<size_t>(newLength));
            out += newLength;
            from = p + oldLength;
        }
        std::strcpy(out, from);
        result.SetInternalSize(static_cast<int32_t>(length));
    }
    *this = result;
    return count;
}

int32_t VyStringC::Remove(char c) {
    if (c == '\0') return 0;
    const char text[2] = {c, '\0'};
    return Replace(text, "");
}

void VyStringC::Replace(char oldChar, char newChar) {
    KIV_ASSERT_AS(oldChar != '\0', "cOld != '\\0'");
    KIV_ASSERT_AS(newChar != '\0', "cNew != '\\0'");
    if (oldChar == '\0' || newChar == '\0' || std::strchr(c_str(), oldChar) == nullptr) return;
    const int32_t length = GetLength();
    if (!ReserveInternal(length, 0, length, true, length)) return;
    for (char* p = m_pData->Text(); *p != '\0'; ++p) {
        if (*p == oldChar) *p = newChar;
    }
}

void VyStringC::MakeLower() {
    const int32_t length = GetLength();
    if (length == 0) return;
    const uint16_t hash = m_pData->m_uHash.load(std::memory_order_relaxed);
    if (!ReserveInternal(length, 0, length, true, length)) return;
    for (char* p = m_pData->Text(); *p != '\0'; ++p) *p = AsciiLower(*p);
    m_pData->m_uHash.store(hash, std::memory_order_relaxed);  // the hash folds case
}

void VyStringC::MakeUpper() {
    const int32_t length = GetLength();
    if (length == 0) return;
    const uint16_t hash = m_pData->m_uHash.load(std::memory_order_relaxed);
    if (!ReserveInternal(length, 0, length, true, length)) return;
    for (char* p = m_pData->Text(); *p != '\0'; ++p) *p = AsciiUpper(*p);
    m_pData->m_uHash.store(hash, std::memory_order_relaxed);
}

void VyStringC::Reverse() {
    const int32_t length = GetLength();
    if (length < 2 || !ReserveInternal(length, 0, length, true, length)) return;
    char* text = m_pData->Text();
    for (int32_t i = 0, j = length - 1; i < j; ++i, --j) {
        const char t = text[i];
        text[i] = text[j];
        text[j] = t;
    }
}

void VyStringC::TrimLeft(const char* set) {
    KIV_ASSERT_AS(set != nullptr, "pStrText != NULL");
    if (set == nullptr) return;
    const auto n = static_cast<int32_t>(std::strspn(c_str(), set));
    if (n > 0) Delete(0, n);
}

void VyStringC::TrimRight(const char* set) {
    KIV_ASSERT(set != nullptr);
    if (set == nullptr) return;
    const int32_t length = GetLength();
    int32_t end = length;
    while (end > 0 && c_str()[end - 1] != '\0' && std::strchr(set, c_str()[end - 1]) != nullptr) --end;
    if (end < length) Delete(end, length - end);
}

void VyStringC::Trim(const char* set) {
    TrimRight(set);
    TrimLeft(set);
}

void VyStringC::SetCharacter(uint32_t codePoint) {
    char encoded[4];
    const int32_t size = UTF8_Encode(encoded, codePoint);
    *this = FromBytes(encoded, size);
}

// --- searching and testing ----------------------------------------------

int32_t VyStringC::Find(const char* pattern, int32_t start) const {
    KIV_ASSERT(pattern != nullptr);
    if (pattern == nullptr) return -1;
    if (start < 0) start = 0;
    if (start >= GetLength()) return -1;
    const char* hit = std::strstr(c_str() + start, pattern);
    return hit != nullptr ? static_cast<int32_t>(hit - c_str()) : -1;
}

int32_t VyStringC::Find(char c, int32_t start) const {
    if (start < 0) start = 0;
    if (c == '\0' || start >= GetLength()) return -1;
    const char* hit = std::strchr(c_str() + start, c);
    return hit != nullptr ? static_cast<int32_t>(hit - c_str()) : -1;
}

int32_t VyStringC::ReverseFind(const char* pattern, int32_t start) const {
    KIV_ASSERT(pattern != nullptr);
    if (pattern == nullptr || start < 0) return -1;
    const auto patternLength = static_cast<int32_t>(std::strlen(pattern));
    if (patternLength > GetLength()) return -1;
    int32_t i = start < GetLength() - patternLength ? start : GetLength() - patternLength;
    for (; i >= 0; --i) {
        if (std::memcmp(c_str() + i, pattern, static_cast<size_t>(patternLength)) == 0) return i;
    }
    return -1;
}

bool VyStringC::BeginsWith(const char* text) const {
    KIV_ASSERT(text != nullptr);
    if (text == nullptr) return false;
    const size_t n = std::strlen(text);
    return n <= static_cast<size_t>(GetLength()) && std::memcmp(c_str(), text, n) == 0;
}

bool VyStringC::EndsWith(const char* text) const {
    KIV_ASSERT(text != nullptr);
    if (text == nullptr) return false;
    const size_t n = std::strlen(text);
    return n <= static_cast<size_t>(GetLength()) && std::memcmp(c_str() + GetLength() - n, text, n) == 0;
}

bool VyStringC::BeginsWithNoCase(const char* text) const {
    KIV_ASSERT(text != nullptr);
    if (text == nullptr) return false;
    const size_t n = std::strlen(text);
    return n <= static_cast<size_t>(GetLength()) && EqualNoCaseBytes(c_str(), text, n);
}

bool VyStringC::EndsWithNoCase(const char* text) const {
    KIV_ASSERT(text != nullptr);
    if (text == nullptr) return false;
    const size_t n = std::strlen(text);
    return n <= static_cast<size_t>(GetLength()) && EqualNoCaseBytes(c_str() + GetLength() - n, text, n);
}

bool VyStringC::RemovePrefix(const char* text) {
    if (!BeginsWith(text)) return false;
    Delete(0, static_cast<int32_t>(std::strlen(text)));
    return true;
}

bool VyStringC::RemoveSuffix(const char* text) {
    if (!EndsWith(text)) return false;
    const auto n = static_cast<int32_t>(std::strlen(text));
    Delete(GetLength() - n, n);
    return true;
}

bool VyStringC::RemovePrefixNoCase(const char* text) {
    if (!BeginsWithNoCase(text)) return false;
    Delete(0, static_cast<int32_t>(std::strlen(text)));
    return true;
}

bool VyStringC::RemoveSuffixNoCase(const char* text) {
    if (!EndsWithNoCase(text)) return false;
    const auto n = static_cast<int32_t>(std::strlen(text));
    Delete(GetLength() - n, n);
    return true;
}
