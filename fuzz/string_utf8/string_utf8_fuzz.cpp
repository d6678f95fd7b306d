// Fuzzes the multi-byte character layer of the 8-bit and 16-bit strings with
// arbitrary bytes: malformed leads, missing continuation bytes, sequences cut
// by the terminator. Decoding must stay inside the text and agree with
// itself (character count, stepping, sizes), and the index-based members
// must read and write only inside their buffers (the sanitizers watch).
// For the 16-bit form each byte becomes the low byte of a unit whose high
// byte comes from the next input byte, which the layer must ignore.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/core/debug/assert.h"
#include "engine/core/resource/resource_allocator.h"
#include "engine/core/string/string.h"

namespace {

bool QuietAssert(const char*, const char*, const char*, int, const char*, va_list, int) { return false; }

template <typename CharT>
void Check(const CharT* text, size_t length) {
    using S = qv::core::BasicString<CharT>;
    // Walking by reads: never past the terminator, and every step consumes 1-4.
    const CharT* p = text;
    uint32_t count = 0;
    for (;;) {
        int32_t c = 0;
        const CharT* next = nullptr;
        uint32_t size = 0;
        if constexpr (sizeof(CharT) == 1) {
            next = S::ReadCharacterUTF8(p, c);
            size = S::GetCharacterSizeUTF8(p);
        } else {
            next = S::ReadCharacterUTF16(p, c);
            size = S::GetCharacterSizeUTF16(p);
        }
        if (next <= p || next - p > 4 || static_cast<uint32_t>(next - p) != size) abort();
        if (static_cast<size_t>(next - text) > length + 1) abort();
        if (c == 0) {
            // A 0 code point ends the walk; a real terminator is stepped over by one.
            break;
        }
        if (static_cast<size_t>(next - text) > length) abort();
        p = next;
        ++count;
    }

    S s(text, static_cast<uint32_t>(length));
    if constexpr (sizeof(CharT) == 1) {
        if (S::GetLengthUTF8(text) != count || s.GetLengthUTF8() != count) abort();
        const CharT* end = S::AdvanceUTF8(text, count);
        if (end == nullptr || S::AdvanceUTF8(text, count + 1) != nullptr) abort();
        if (s.GetCharacterUTF8(count) != 0 || s.GetCharacterUTF8(count + 1) != -1) abort();
        const S tail = s.SubstrUTF8(count / 2, count);
        if (tail.GetLengthUTF8() > count) abort();
        (void)s.FindUTF8(tail.c_str(), 0);
        s.AppendUTF8(text, 3);
        s.InsertUTF8(count / 3, text, 2);
        s.SetCharacterUTF8(count / 2, 'x');
        s.ToUpperUTF8();
        s.ToLowerUTF8();
    } else {
        if (S::GetLengthUTF16(text) != count || s.GetLengthUTF16() != count) abort();
        const CharT* end = S::AdvanceUTF16(text, count);
        if (end == nullptr || S::AdvanceUTF16(text, count + 1) != nullptr) abort();
        if (s.GetCharacterUTF16(count) != 0 || s.GetCharacterUTF16(count + 1) != -1) abort();
        const S tail = s.SubstrUTF16(count / 2, count);
        if (tail.GetLengthUTF16() > count) abort();
        (void)s.FindUTF16(tail.c_str(), 0);
        s.AppendUTF16(text, 3);
        s.InsertUTF16(count / 3, text, 2);
        s.SetCharacterUTF16(count / 2, 'x');
        s.ToUpperUTF16();
        s.ToLowerUTF16();
    }
    if (s.c_str()[s.GetLength()] != 0) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static qv::core::StringCoreAllocator narrow(qv::GetDefaultAllocator());
    static qv::core::WStringCoreAllocator wide(qv::GetDefaultAllocator());
    static const bool installed = [] {
        qv::core::String::SetDefaultAllocator(&narrow);
        qv::core::WString::SetDefaultAllocator(&wide);
        qv::core::debug::SetAssertHook(QuietAssert);
        return true;
    }();
    (void)installed;
    if (size > 4096) return 0;

    // The text ends at the first 0 byte or at the end of the input.
    std::vector<char> bytes(data, data + size);
    bytes.push_back(0);
    size_t length = 0;
    while (bytes[length] != 0) ++length;
    Check(bytes.data(), length);

    std::vector<char16_t> units(size + 1, 0);
    size_t unitLength = 0;
    for (; unitLength < size && data[unitLength] != 0; ++unitLength)
        units[unitLength] = static_cast<char16_t>(data[unitLength] | (unitLength + 1 < size ? data[unitLength + 1] << 8 : 0));
    units[unitLength] = 0;
    Check(units.data(), unitLength);
    return 0;
}
