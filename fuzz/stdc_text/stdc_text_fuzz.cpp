// Fuzzes the formatter's format parsing and the text conversions.
//
// Byte 0 picks the target. Formats (byte or 16-bit): the text up to the first 0 byte is the
// format and the bytes behind it supply the arguments through a safe source
// (fixed strings, a local count target), so a fuzzed format never reads past
// real arguments; the bounded form must write inside its buffer, agree with
// itself at every size and with the unbounded form. Conversions: number
// texts must round-trip, and the string functions must stay inside buffers
// sized exactly to their results.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/stdc/format_engine.h"
#include "engine/stdc/string_convert.h"
#include "engine/stdc/string_functions.h"

namespace {

using namespace qv::core::stdc;

class FuzzArguments final : public FormatArguments {
  public:
    FuzzArguments(const uint8_t* data, size_t size) : mData(data), mSize(size) {}
    void Rewind() { mPos = 0; }

    int32_t NextInt32() override { return static_cast<int32_t>(Take(4)); }
    int64_t NextInt64() override { return static_cast<int64_t>(Take(8)); }
    uint32_t NextUInt32() override { return static_cast<uint32_t>(Take(4)); }
    uint64_t NextUInt64() override { return Take(8); }
    double NextDouble() override {
        const uint64_t bits = Take(8);
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    const void* NextPointer() override { return reinterpret_cast<const void*>(static_cast<uintptr_t>(Take(8))); }
    const char* NextString() override {
        static const std::string kLong(300, 'L');
        static const char* const kStrings[] = {"", "abc", nullptr, "%n%s%d", kLong.c_str()};
        return kStrings[Take(1) % 5];
    }
    const char16_t* NextWideString() override {
        static const char16_t kWide[] = {u'w', 0x0141, 0xFFFF, 0};
        static const char16_t kEmpty[] = {0};
        const uint64_t pick = Take(1) % 3;
        return pick == 0 ? kWide : (pick == 1 ? kEmpty : nullptr);
    }
    int32_t* NextCountTarget() override { return Take(1) % 4 == 0 ? nullptr : &mCount; }

  private:
    uint64_t Take(size_t bytes) {
        uint64_t value = 0;
        for (size_t i = 0; i < bytes; ++i) value |= static_cast<uint64_t>(Byte()) << (8 * i);
        return value;
    }
    uint8_t Byte() { return mSize == 0 ? 0 : mData[mPos++ % mSize]; }

    const uint8_t* mData;
    size_t mSize;
    size_t mPos = 0;
    int32_t mCount = 0;
};

// Byte formats as they are; 16-bit formats widen each byte, bytes of 0x80 and
// more also filling the high byte (units above 'x' must be unsupported
// conversions, never a truncated 'd' or 's').
template <typename CharT>
std::basic_string<CharT> MakeFormat(const uint8_t* data, size_t length) {
    std::basic_string<CharT> format;
    for (size_t i = 0; i < length; ++i)
        format.push_back(static_cast<CharT>(data[i] >= 0x80 && sizeof(CharT) == 2 ? data[i] * 0x101 : data[i]));
    return format;
}

template <typename CharT>
void FuzzFormat(const uint8_t* data, size_t size) {
    const uint8_t* end = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    const size_t formatLength = end != nullptr ? static_cast<size_t>(end - data) : size;
    const std::basic_string<CharT> format = MakeFormat<CharT>(data, formatLength);
    const size_t argOffset = end != nullptr ? formatLength + 1 : size;
    FuzzArguments args(data + argOffset, size - argOffset);

    constexpr uint32_t kLarge = 4096;
    std::vector<CharT> large(kLarge);
    const int32_t full = FormatText(large.data(), kLarge, true, format.c_str(), args);
    // '%c' of 0 writes a 0 byte, so texts are compared by their counts.
    if (full < -1 || full >= static_cast<int32_t>(kLarge) - 1) abort();
    if (full >= 0 && large[static_cast<size_t>(full)] != 0) abort();

    // A smaller buffer, of exactly its size, holds a terminated prefix of the same text.
    const uint32_t small = formatLength == 0 ? 0 : static_cast<uint32_t>(data[formatLength / 2] % 48);
    std::vector<CharT> exact(small);
    args.Rewind();
    const int32_t cut = FormatText(exact.data(), small, true, format.c_str(), args);
    if (small == 0 && cut != -1) abort();
    if (small > 0 && full >= 0) {
        const uint32_t kept = static_cast<uint32_t>(full) < small - 1 ? static_cast<uint32_t>(full) : small - 1;
        if (std::memcmp(exact.data(), large.data(), kept * sizeof(CharT)) != 0 || exact[kept] != 0) abort();
        if (cut != (static_cast<uint32_t>(full) < small - 1 ? full : -1)) abort();
    }

    // When the bounded form fitted, the unbounded form writes the same.
    if (full >= 0) {
        std::vector<CharT> unbounded(static_cast<size_t>(full) + 1);
        args.Rewind();
        if (FormatText(unbounded.data(), 0, false, format.c_str(), args) != full) abort();
        if (std::memcmp(unbounded.data(), large.data(), unbounded.size() * sizeof(CharT)) != 0) abort();
    }
}

void FuzzConversions(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const char* s = text.c_str();  // stops at the first 0 byte of the input
    const uint32_t length = StringLength(s);

    char digits[kMaxIntegerText];
    const int32_t i32 = ConvertAToI(s);
    if (ConvertAToI(ConvertIToA(i32, digits, 10)) != i32) abort();
    const int64_t i64 = ConvertAToI64(s);
    if (ConvertAToI64(ConvertI64ToA(i64, digits, 10)) != i64) abort();
    const uint32_t hex = ConvertAToX(s);
    if (ConvertAToX(ConvertXToA(hex, digits, hex & 1)) != hex) abort();
    ConvertIToA(i32, digits, 2 + static_cast<int32_t>(length % 9));
    (void)ConvertAToF(s);

    std::vector<char> out(length + 1);
    StringToMixedCase(out.data(), s, " -");
    StringToUpperCase(out.data(), s);
    if (StringNoCaseCompare(out.data(), s) != 0) abort();
    StringToLowerCase(out.data(), out.data());

    const std::string half(s, length / 2);
    if (FindSubStringInString(s, half.c_str()) == nullptr && length > 0) abort();
    (void)FindLastCharInString(s, half.empty() ? 'a' : half[0]);

    uint32_t tokenLength = 0;
    uint32_t seen = 0;
    for (const char* t = GetFirstToken(s, ", ", &tokenLength); t != nullptr; t = GetNextToken(t, ", ", &tokenLength))
        seen += tokenLength;
    if (seen > length) abort();

    std::vector<char> cat(length + 2, 0);
    cat[0] = 'x';
    StringnCat(cat.data(), s, length);
    if (StringnCompare(cat.data() + 1, s, length) != 0) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    switch (data[0] % 4) {
        case 0: FuzzFormat<char>(data + 1, size - 1); break;
        case 2: FuzzFormat<char16_t>(data + 1, size - 1); break;
        default: FuzzConversions(data + 1, size - 1); break;
    }
    return 0;
}
