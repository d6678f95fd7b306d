// VyStringC: the UI runtime's string. One pointer to a shared, reference-
// counted buffer (vy_string_data.h) that carries the length, the capacity and
// a cached 16-bit hash that folds ASCII case. Copies share the buffer; every
// changing operation first makes the buffer its own (copy on write). Buffers
// come from the runtime's general pool, attached by MemInitialize.
//
// Texts longer than kVyStringMaxLength bytes do not fit the 16-bit length:
// an operation that would make one is reported and refused (the string keeps
// its text; a new string is empty). A failed allocation is refused the same
// way. Text is 8-bit; the UTF8_ operations read it as UTF-8 and decode
// malformed sequences as U+FFFD without ever reading past the terminator.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "kiv/script/string/vy_string_data.h"

class FERUL_PoolManager;

constexpr int32_t kVyStringMaxLength = 0xFFE0;
// The code point that stands for a malformed UTF-8 sequence.
constexpr uint32_t kVyStringReplacementCharacter = 0xFFFD;

class VyStringC {
  public:
    enum EmptyString { kEmpty };

    VyStringC();
    VyStringC(const char* text);  // NOLINT: texts convert implicitly, as in the runtime's callers
    VyStringC(const VyStringC& other);
    explicit VyStringC(EmptyString);
    explicit VyStringC(int32_t capacity);
    VyStringC(char fill, int32_t count);
    ~VyStringC();
    VyStringC& operator=(const VyStringC& other);

    void Clear();
    void Invalidate();
    void Validate();
    void Validate(const VyStringC& other);
    // Detaches from a constant buffer without touching its count.
    void ClearConstantValue();
    // Points at a constant buffer (a static whose length exceeds its capacity).
    void SetConstantValue(VyStringData* constant);

    // Whether a text of `length` bytes fits a string. A longer one is the
    // string's one refusal, reported here (its buffer would not stay below
    // 0xFFFF bytes); every operation refuses such a text whole.
    static bool FitsLength(int64_t length);

    // The pool that new buffers come from; null detaches it.
    static void MemInitialize(FERUL_PoolManager* generalPool);
    static void MemUninitialize();

    // Access.
    const char* c_str() const { return m_pData->Text(); }
    const char* GetBuffer() const { return m_pData->Text(); }
    const char* ConstRawPtr() const { return m_pData->Text(); }
    const VyStringData* GetInternalBuffer() const { return m_pData; }
    operator const char*() const { return m_pData->Text(); }
    int32_t GetLength() const { return m_pData->Size(); }
    int32_t Size() const { return m_pData->Size(); }
    int32_t GetInternalSize() const { return m_pData->Size(); }
    int32_t GetInternalMaxSize() const { return m_pData->m_uMaxSize; }
    int32_t GetInternalRefCount() const { return m_pData->RefCount(); }
    char operator[](int32_t i) const { return m_pData->Text()[i]; }
    bool IsEmpty() const;
    bool IsValid() const { return m_pData != nullptr; }
    bool IsConstantString() const { return m_pData->IsConstant(); }
    bool FitsInBuffer(int32_t n) const { return n < m_pData->m_uMaxSize; }

    // Hash: FNV-1a over the text with 'A'-'Z' folded to 'a'-'z', low 16 bits,
    // 0x4567 in place of 0.
    static uint16_t HashText(const char* text);
    uint16_t CalculateHashValue() const;  // computes and caches
    uint16_t GetHashValue() const;        // the cached value (reported when absent)
    uint16_t UpdateHashValue() const;     // recomputes; reports a stale cache
    void InvalidateHashValue() { m_pData->m_uHash.store(0, std::memory_order_relaxed); }

    // Comparison.
    bool Equal(const char* text) const;
    bool EqualNoCase(const char* text) const;
    int Compare(const char* text) const;
    int CompareNoCase(const char* text) const;
    bool Equal(const VyStringC& other) const;
    bool EqualNoCase(const VyStringC& other) const;
    bool EqualNoCaseHashed(const VyStringC& other) const;
    int Compare(const VyStringC& other) const;
    int CompareNoCase(const VyStringC& other) const;
    bool operator==(const char* text) const { return Equal(text); }
    bool operator!=(const char* text) const { return !Equal(text); }
    bool operator<(const char* text) const { return Compare(text) < 0; }
    bool operator<=(const char* text) const { return Compare(text) <= 0; }
    bool operator>(const char* text) const { return Compare(text) > 0; }
    bool operator>=(const char* text) const { return Compare(text) >= 0; }
    bool operator==(const VyStringC& other) const { return Equal(other); }
    bool operator!=(const VyStringC& other) const { return !Equal(other); }
    bool operator<(const VyStringC& other) const { return Compare(other) < 0; }
    bool operator<=(const VyStringC& other) const { return Compare(other) <= 0; }
    bool operator>(const VyStringC& other) const { return Compare(other) > 0; }
    bool operator>=(const VyStringC& other) const { return Compare(other) >= 0; }

    // Building: new strings, operands unchanged.
    VyStringC operator+(const VyStringC& other) const;
    VyStringC operator+(const char* text) const;
    friend VyStringC operator+(const char* text, const VyStringC& string);
    VyStringC Left(int32_t count) const;
    VyStringC Right(int32_t count) const;
    VyStringC Mid(int32_t start) const;
    VyStringC Mid(int32_t start, int32_t count) const;

    // Changing in place (after making the buffer its own).
    VyStringC& operator+=(const VyStringC& other);
    VyStringC& operator+=(const char* text);
    void Append(const char* text, int32_t count);
    void Reserve(int32_t capacity);
    void Copy(const VyStringC& other);
    void Sprintf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void VSprintf(const char* format, va_list arguments);
    void AppendSprintf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    int32_t Delete(int32_t start, int32_t count);
    int32_t Replace(const char* oldText, const char* newText);
    int32_t Remove(char c);
    void Replace(char oldChar, char newChar);
    void MakeLower();
    void MakeUpper();
    void Reverse();
    void TrimLeft(const char* set);
    void TrimRight(const char* set);
    void Trim(const char* set);
    void SetCharacter(uint32_t codePoint);

    // Searching and testing.
    int32_t Find(const char* pattern, int32_t start = 0) const;
    int32_t Find(char c, int32_t start = 0) const;
    int32_t ReverseFind(const char* pattern, int32_t start) const;
    bool BeginsWith(const char* text) const;
    bool EndsWith(const char* text) const;
    bool BeginsWithNoCase(const char* text) const;
    bool EndsWithNoCase(const char* text) const;
    bool RemovePrefix(const char* text);
    bool RemoveSuffix(const char* text);
    bool RemovePrefixNoCase(const char* text);
    bool RemoveSuffixNoCase(const char* text);

    // UTF-8 helpers. Every decoder stops at the terminator: a sequence cut
    // short by it, or by any byte that is not a continuation byte, decodes as
    // U+FFFD and the next character starts at the offending byte.
    static bool UTF8_IsValid(uint32_t codePoint) { return codePoint < 0x110000; }
    static uint32_t UTF8_GetCharacter(const char* p);
    static const char* UTF8_GetNextCharacter(const char* p, uint32_t* codePoint);
    static int32_t UTF8_GetCharacterSize(const char* p);
    static int32_t UTF8_GetCharacterSize(uint32_t codePoint);
    static void UTF8_SetCharacter(char* p, uint32_t codePoint);
    static const char* UTF8_Skip(const char* p, int32_t count);
    static int32_t UTF8_CountCharacters(const char* p);
    // Writes the encoding of a valid code point (U+FFFD for an invalid one);
    // returns its size.
    static int32_t UTF8_Encode(char* out, uint32_t codePoint);

    const char* UTF8_GetPointer(int32_t index) const;
    int32_t UTF8_GetCharacterAt(int32_t index) const;
    int32_t UTF8_GetLength() const;
    VyStringC UTF8_Mid(int32_t start) const;
    VyStringC UTF8_Mid(int32_t start, int32_t count) const;
    void UTF8_Append(const char* p, int32_t count);
    int32_t UTF8_Find(const char* pattern, int32_t startCharacter) const;
    void UTF8_MakeLower();
    void UTF8_MakeUpper();

  private:
    explicit VyStringC(VyStringData* data) : m_pData(data) {}

    static VyStringData* AllocateBuffer(int32_t capacity);
    static void DeallocateBuffer(VyStringData* data);
    static void AddRef(VyStringData* data);
    static void ReleaseRef(VyStringData* data);
    // Makes the buffer this string's own with room for `capacity` bytes,
    // keeping `copyLength` bytes from `sourceOffset` at the front, and sets
    // the length. False (string unchanged) when refused.
    bool ReserveInternal(int32_t capacity, int32_t sourceOffset, int32_t copyLength, bool terminate,
                         int32_t newLength);
    // A new string of `length` bytes from `text`.
    static VyStringC FromBytes(const char* text, int32_t length);
    // Concatenation of two byte ranges into a new buffer.
    static VyStringC Concat(const char* a, int32_t aLength, const char* b, int32_t bLength);
    void SetInternalSize(int32_t size);
    void AppendBytes(const char* text, int32_t length);
    bool FormatInto(int32_t keep, const char* format, va_list arguments);

    VyStringData* m_pData;
};

// Builds a text piece by piece, refused whole: the first piece that would
// take it past kVyStringMaxLength (or that the pool cannot hold) refuses the
// build with the string's one report, the text becomes empty and the pieces
// after it are ignored. A build never hands out a text cut short.
class VyTextBuilder {
  public:
    VyTextBuilder() = default;
    explicit VyTextBuilder(const VyStringC& start) : mText(start) {}

    VyTextBuilder& Add(const VyStringC& piece) { return Add(piece.c_str(), piece.GetLength()); }
    VyTextBuilder& Add(const char* text);
    VyTextBuilder& Add(const char* text, int32_t count);

    bool Refused() const { return mRefused; }
    // The text built; empty once refused.
    const VyStringC& Text() const { return mText; }

  private:
    VyStringC mText;
    bool mRefused = false;
};
