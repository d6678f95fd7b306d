// qv::core::String and qv::core::WString: one class template over the
// character type (8-bit text, UTF-8 by convention, and its 16-bit twin).
//
// A string is two pointers: its buffer policy (not owned; it must outlive the
// string) and its first character. Length and capacity live in the policy's
// header in front of the characters. Positions, counts and lengths are
// 32-bit; counts are clamped to what is available, so npos as a count means
// "to the end". Everything counts and compares characters (bytes or 16-bit
// units); the *UTF8 / *UTF16 functions address characters of the multi-byte
// scheme instead (for the 16-bit twin: the scheme's bytes in the low byte of
// each unit, no surrogate pairs).
//
// Copy on write: every operation that writes characters first asks the policy
// to make the buffer private, and turns positions into pointers only after
// that. A buffer that cannot be allocated is reported and leaves the string
// as it was. Not thread-safe; strings that share a buffer stay on one thread.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string_view>

#include "engine/core/string/string_allocator.h"
#include "engine/core/string/string_traits.h"

namespace qv::core {

struct AdoptTag {};
struct ReserveTag {};
struct FormatTag {};

template <typename CharT>
class BasicString {
  public:
    using value_type = CharT;
    using size_type = uint32_t;
    using Allocator = BasicStringAllocator<CharT>;

    static constexpr size_type npos = 0xFFFFFFFFu;
    static constexpr bool kWide = sizeof(CharT) == 2;

    // ---- construction; a null or absent allocator takes the default one
    BasicString();
    explicit BasicString(Allocator* allocator);
    // Shows `text` itself: no copy, no allocation (for the constant kinds).
    BasicString(AdoptTag, const CharT* text, Allocator* allocator);
    // Copies never share a buffer, whatever the kinds.
    BasicString(const BasicString& s);
    BasicString(const BasicString& s, Allocator* allocator);
    BasicString(const BasicString& s, size_type pos, size_type n, Allocator* allocator = nullptr);
    BasicString(const CharT* p, size_type n, Allocator* allocator = nullptr);
    BasicString(const CharT* p, Allocator* allocator = nullptr);
    BasicString(size_type n, CharT c, Allocator* allocator = nullptr);
    BasicString(const CharT* first, const CharT* last, Allocator* allocator = nullptr);
    BasicString(ReserveTag, size_type n, Allocator* allocator = nullptr);
    BasicString(FormatTag, const CharT* format, ...);
    BasicString(FormatTag, Allocator* allocator, const CharT* format, ...);
    ~BasicString();

    // The default allocator of every later construction without one; the
    // host installs it once at start-up, before the first such string.
    static void SetDefaultAllocator(Allocator* allocator);
    static Allocator* GetDefaultAllocator();

    // ---- access and capacity
    const CharT* c_str() const { return mString; }
    size_type GetLength() const { return mAllocator->LengthOf(mString); }
    size_type GetCapacity() const { return mAllocator->CapacityOf(mString); }
    static constexpr size_type GetMaxSize() { return 0xFFFFFFFEu; }
    Allocator* GetAllocator() const { return mAllocator; }
    // True when the first character is 0, whatever the length.
    bool IsEmpty() const { return mString[0] == 0; }
    CharT operator[](size_type i) const;
    CharT GetAt(size_type i) const;
    // Storing 0 ends the string at i.
    void SetAt(size_type i, CharT c);
    // Never below the length: SetCapacity(0) shrinks the buffer to fit.
    void SetCapacity(size_type n);
    // Length 0; the buffer and its capacity stay.
    void Clear();

    // ---- assignment
    BasicString& operator=(const BasicString& s);
    BasicString& operator=(const CharT* p);
    BasicString& operator=(CharT c);
    BasicString& Assign(const BasicString& s);
    BasicString& Assign(const CharT* p);
    BasicString& Assign(const BasicString& s, size_type pos, size_type n);
    BasicString& Assign(const CharT* p, size_type n);
    BasicString& Assign(size_type n, CharT c);
    BasicString& Assign(const CharT* first, const CharT* last);

    // ---- append; every range may lie inside the string itself
    BasicString& operator+=(const BasicString& s);
    BasicString& operator+=(const CharT* p);
    BasicString& operator+=(CharT c);
    BasicString& Append(const BasicString& s);
    BasicString& Append(const CharT* p) { return Append(p, p + TextLength(p)); }
    BasicString& Append(const CharT* p, size_type n) { return Append(p, p + n); }
    BasicString& Append(const BasicString& s, size_type pos, size_type n);
    BasicString& Append(size_type n, CharT c);
    // Inline while the characters fit the capacity of a buffer the string
    // writes in place (texts append mostly without growing).
    BasicString& Append(const CharT* first, const CharT* last) {
        uint32_t* fields = mAllocator->InPlaceFields(mString);
        if (fields != nullptr && last > first) {
            const uint64_t length = fields[1];
            const uint64_t grown = length + static_cast<uint64_t>(last - first);
            if (grown < fields[0]) {
                __builtin_memmove(mString + length, first, static_cast<size_t>(last - first) * sizeof(CharT));
                mString[grown] = 0;
                fields[1] = static_cast<uint32_t>(grown);
                return *this;
            }
        }
        return AppendGrowing(first, last);
    }
    void PushBack(CharT c);
    // On an empty string: reported, nothing changes.
    void PopBack();

    // ---- insert, erase, replace (pointer forms take pointers into this string)
    BasicString& Insert(size_type pos, const BasicString& s);
    BasicString& Insert(size_type pos, const BasicString& s, size_type beg, size_type n);
    // Inline while a buffer written in place keeps a slot beyond the inserted
    // characters and the text is not its own (either needs a new buffer).
    BasicString& Insert(size_type pos, const CharT* p, size_type n) {
        uint32_t* fields = mAllocator->InPlaceFields(mString);
        if (fields != nullptr && n != 0) {
            const uint64_t length = fields[1];
            const uintptr_t text = reinterpret_cast<uintptr_t>(p);
            const uintptr_t own = reinterpret_cast<uintptr_t>(mString);
            const bool apart = own > text + uint64_t{n} * sizeof(CharT) || own + length * sizeof(CharT) <= text;
            if (pos <= length && length + n + 2 <= fields[0] && apart) {
                __builtin_memmove(mString + pos + n, mString + pos, static_cast<size_t>(length - pos + 1) * sizeof(CharT));
                __builtin_memcpy(mString + pos, p, size_t{n} * sizeof(CharT));
                fields[1] = static_cast<uint32_t>(length + n);
                return *this;
            }
        }
        return InsertText(pos, p, n);
    }
    BasicString& Insert(size_type pos, const CharT* p);
    BasicString& Insert(size_type pos, size_type n, CharT c);
    BasicString& Insert(CharT* at, const CharT* first, const CharT* last);
    BasicString& Erase(size_type pos, size_type n);
    BasicString& Erase(CharT* first, CharT* last);
    BasicString& Replace(size_type pos, size_type n, const BasicString& s);
    BasicString& Replace(size_type pos1, size_type n1, const BasicString& s, size_type pos2, size_type n2);
    BasicString& Replace(size_type pos, size_type n, const CharT* p, size_type n2);
    BasicString& Replace(size_type pos, size_type n, const CharT* p);
    BasicString& Replace(size_type pos, size_type n1, size_type n2, CharT c);
    BasicString& Replace(CharT* first1, CharT* last1, const CharT* first2, const CharT* last2);

    // ---- substrings and comparison (-1, 0 or 1); new strings take the default allocator
    BasicString Substr(size_type pos = 0, size_type n = npos) const;
    BasicString Left(size_type n) const;
    BasicString Right(size_type n) const;
    int32_t Compare(const BasicString& s) const;
    int32_t Compare(const CharT* p) const;
    int32_t Compare(size_type pos1, size_type n1, const BasicString& s) const;
    int32_t Compare(size_type pos1, size_type n1, const BasicString& s, size_type pos2, size_type n2) const;
    int32_t Compare(size_type pos1, size_type n1, const CharT* p) const;
    int32_t Compare(size_type pos1, size_type n1, const CharT* p, size_type n2) const;

    // ---- searches: a position or npos
    size_type Find(const BasicString& s, size_type pos = 0) const;
    size_type Find(const CharT* p, size_type pos = 0) const { return Find(p, pos, TextLength(p)); }
    // Inline, so that a known needle's search is planned where it is made.
    size_type Find(const CharT* p, size_type pos, size_type n) const {
        const size_type length = GetLength();
        if (uint64_t{pos} + n > length) return npos;
        if (n == 0) return pos;
        const size_t found = std::basic_string_view<CharT>(mString, length).find(p, pos, n);
        return found == std::basic_string_view<CharT>::npos ? npos : static_cast<size_type>(found);
    }
    size_type Find(CharT c, size_type pos = 0) const;
    size_type RFind(const BasicString& s, size_type pos = npos) const;
    size_type RFind(const CharT* p, size_type pos = npos) const;
    size_type RFind(const CharT* p, size_type pos, size_type n) const;
    size_type RFind(CharT c, size_type pos = npos) const;
    size_type FindFirstOf(const BasicString& s, size_type pos = 0) const;
    size_type FindFirstOf(const CharT* p, size_type pos = 0) const;
    size_type FindFirstOf(const CharT* p, size_type pos, size_type n) const;
    size_type FindFirstOf(CharT c, size_type pos = 0) const;
    size_type FindLastOf(const BasicString& s, size_type pos = npos) const;
    size_type FindLastOf(const CharT* p, size_type pos = npos) const;
    size_type FindLastOf(const CharT* p, size_type pos, size_type n) const;
    size_type FindLastOf(CharT c, size_type pos = npos) const;
    size_type FindFirstNotOf(const BasicString& s, size_type pos = 0) const;
    size_type FindFirstNotOf(const CharT* p, size_type pos = 0) const;
    size_type FindFirstNotOf(const CharT* p, size_type pos, size_type n) const;
    size_type FindFirstNotOf(CharT c, size_type pos = 0) const;
    size_type FindLastNotOf(const BasicString& s, size_type pos = npos) const;
    size_type FindLastNotOf(const CharT* p, size_type pos = npos) const;
    size_type FindLastNotOf(const CharT* p, size_type pos, size_type n) const;
    size_type FindLastNotOf(CharT c, size_type pos = npos) const;

    // h = h * 5 + c over the length, c the character's low 8 bits.
    uint32_t Hash() const;
    // ASCII letters only, up to the first 0.
    void ToLower();
    void ToUpper();
    // Replaces the text with the formatted output, growing the buffer as needed.
    void SprintfV(const CharT* format, va_list args);
    void Sprintf(const CharT* format, ...);

    friend BasicString operator+(const BasicString& a, const BasicString& b) { return Concat(a.mString, a.GetLength(), b.mString, b.GetLength()); }
    friend BasicString operator+(const CharT* a, const BasicString& b) { return Concat(a, TextLength(a), b.mString, b.GetLength()); }
    friend BasicString operator+(CharT a, const BasicString& b) { return Concat(&a, 1, b.mString, b.GetLength()); }
    friend BasicString operator+(const BasicString& a, const CharT* b) { return Concat(a.mString, a.GetLength(), b, TextLength(b)); }
    friend BasicString operator+(const BasicString& a, CharT b) { return Concat(a.mString, a.GetLength(), &b, 1); }

    // ---- the multi-byte character layer (8-bit names)
    static bool UTF8_IsValid(int32_t c) requires(!kWide) { return c <= 0x10FFFF; }
    static const CharT* ReadCharacterUTF8(const CharT* p, int32_t& c) requires(!kWide) { return ReadCharacter(p, c); }
    static int32_t GetCharacterUTF8(const CharT* p) requires(!kWide) { return GetCharacterAt(p); }
    static uint32_t GetCharacterSizeUTF8(const CharT* p) requires(!kWide) { return GetCharacterSizeAt(p); }
    static uint32_t GetCharacterSizeUTF8(int32_t c) requires(!kWide) { return GetCodePointSize(c); }
    static void SetCharacterUTF8(CharT* p, int32_t c) requires(!kWide) { SetCharacterAt(p, c); }
    static const CharT* AdvanceUTF8(const CharT* p, uint32_t n) requires(!kWide) { return Advance(p, n); }
    static uint32_t GetLengthUTF8(const CharT* p) requires(!kWide) { return CountCharacters(p); }
    uint32_t GetLengthUTF8() const requires(!kWide) { return CountCharacters(mString); }
    int32_t GetCharacterUTF8(uint32_t index) const requires(!kWide) { return CharacterAtIndex(index); }
    const CharT* GetCharacterPointerUTF8(uint32_t index) const requires(!kWide) { return Advance(mString, index); }
    void SetCharacterUTF8(uint32_t index, int32_t c) requires(!kWide) { SetCharacterAtIndex(index, c); }
    BasicString& AppendUTF8(const CharT* p, uint32_t n) requires(!kWide) { return AppendCharacters(p, n); }
    BasicString& InsertUTF8(uint32_t index, const CharT* p, uint32_t n) requires(!kWide) { return InsertCharacters(index, p, n); }
    size_type FindUTF8(const CharT* p, uint32_t index) const requires(!kWide) { return FindCharacters(p, index); }
    BasicString SubstrUTF8(uint32_t index, uint32_t n) const requires(!kWide) { return SubstrCharacters(index, n); }
    void ToLowerUTF8() requires(!kWide) { ConvertCharacterCase(false); }
    void ToUpperUTF8() requires(!kWide) { ConvertCharacterCase(true); }

    // ---- the same layer on 16-bit text (the scheme's bytes in the low byte of each unit)
    static bool UTF16_IsValid(int32_t c) requires(kWide) { return c <= 0x10FFFF; }
    static const CharT* ReadCharacterUTF16(const CharT* p, int32_t& c) requires(kWide) { return ReadCharacter(p, c); }
    static int32_t GetCharacterUTF16(const CharT* p) requires(kWide) { return GetCharacterAt(p); }
    static uint32_t GetCharacterSizeUTF16(const CharT* p) requires(kWide) { return GetCharacterSizeAt(p); }
    static uint32_t GetCharacterSizeUTF16(int32_t c) requires(kWide) { return GetCodePointSize(c); }
    static void SetCharacterUTF16(CharT* p, int32_t c) requires(kWide) { SetCharacterAt(p, c); }
    static const CharT* AdvanceUTF16(const CharT* p, uint32_t n) requires(kWide) { return Advance(p, n); }
    static uint32_t GetLengthUTF16(const CharT* p) requires(kWide) { return CountCharacters(p); }
    uint32_t GetLengthUTF16() const requires(kWide) { return CountCharacters(mString); }
    int32_t GetCharacterUTF16(uint32_t index) const requires(kWide) { return CharacterAtIndex(index); }
    const CharT* GetCharacterPointerUTF16(uint32_t index) const requires(kWide) { return Advance(mString, index); }
    void SetCharacterUTF16(uint32_t index, int32_t c) requires(kWide) { SetCharacterAtIndex(index, c); }
    BasicString& AppendUTF16(const CharT* p, uint32_t n) requires(kWide) { return AppendCharacters(p, n); }
    BasicString& InsertUTF16(uint32_t index, const CharT* p, uint32_t n) requires(kWide) { return InsertCharacters(index, p, n); }
    size_type FindUTF16(const CharT* p, uint32_t index) const requires(kWide) { return FindCharacters(p, index); }
    BasicString SubstrUTF16(uint32_t index, uint32_t n) const requires(kWide) { return SubstrCharacters(index, n); }
    void ToLowerUTF16() requires(kWide) { ConvertCharacterCase(false); }
    void ToUpperUTF16() requires(kWide) { ConvertCharacterCase(true); }

  private:
    static Allocator* ResolveAllocator(Allocator* allocator);
    static uint32_t TextLength(const CharT* p) { return detail::StringTraits<CharT>::Length(p); }
    BasicString& AppendGrowing(const CharT* first, const CharT* last);
    BasicString& InsertText(size_type pos, const CharT* p, size_type n);
    static BasicString Concat(const CharT* a, size_type na, const CharT* b, size_type nb);
    // Formatted output of up to this many characters (terminator included)
    // is made once on the stack and then placed.
    static constexpr uint32_t kFormatScratchSize = 512;
    // Stores a formatted text of n characters in the buffer SprintfV's
    // retries would have grown to; false (nothing changed) without memory.
    bool PlaceFormatted(const CharT* text, size_type n);

    void RangeInitialize(const CharT* p, size_type n);
    void SizeInitialize(size_type n, CharT c);
    // Asks the policy for a private buffer; false (reported) when it has none.
    bool MakeWritable(const char* function);
    // A buffer of `capacity` characters plus the terminator, or null (reported).
    CharT* NewBuffer(size_type capacity, const char* function);
    // The same for the growth rules. Kinds that keep room take a block with
    // room for twice the slots asked (the next grown capacity, as the rules
    // about double the length) while that stays within kAheadRoomBytes of
    // characters, and never less than kFirstRoomBytes: a string grown from
    // empty takes its first capacities in one block and every second growth
    // after that without a new one, holding at most kAheadRoomBytes more than
    // its capacity.
    CharT* GrowthBuffer(size_type capacity, const char* function);
    static constexpr uint32_t kFirstRoomBytes = 52;
    static constexpr uint32_t kAheadRoomBytes = 1024;
    // Raises the capacity to `capacity` inside the block's room; false when
    // the kind keeps no room or the room is too small.
    bool GrowInRoom(size_type capacity);
    // Raises the capacity to `capacity` as the growth rules do, in the room
    // or in a new block that receives the text; false (reported) without memory.
    bool GrowCapacity(size_type capacity);
    // Replaces the buffer by `buffer` of which `length` characters are used.
    void AdoptBuffer(CharT* buffer, size_type length);
    static size_type GrownCapacity(size_type length, size_type added);
    static size_type Clamp(size_type pos, size_type n, size_type length) { return n < length - pos ? n : length - pos; }

    static const CharT* ReadCharacter(const CharT* p, int32_t& c);
    static int32_t GetCharacterAt(const CharT* p);
    static uint32_t GetCharacterSizeAt(const CharT* p);
    static uint32_t GetCodePointSize(int32_t c);
    static void SetCharacterAt(CharT* p, int32_t c);
    static const CharT* Advance(const CharT* p, uint32_t n);
    static uint32_t CountCharacters(const CharT* p);
    int32_t CharacterAtIndex(uint32_t index) const;
    void SetCharacterAtIndex(uint32_t index, int32_t c);
    BasicString& AppendCharacters(const CharT* p, uint32_t n);
    BasicString& InsertCharacters(uint32_t index, const CharT* p, uint32_t n);
    size_type FindCharacters(const CharT* p, uint32_t index) const;
    BasicString SubstrCharacters(uint32_t index, uint32_t n) const;
    void ConvertCharacterCase(bool upper);

    Allocator* mAllocator;
    CharT* mString;

    static inline Allocator* sDefaultAllocator = nullptr;
};

extern template class BasicString<char>;
extern template class BasicString<char16_t>;

}  // namespace qv::core
