// The formatter's core, one template for byte and 16-bit output: parses each
// conversion directive, builds the conversion's text in a byte scratch buffer
// (strings are used in place) and writes pad and text through one writer
// that knows the bounded form's rules: the room starts at size - 1 so the
// terminator always fits, the count grows by a conversion's full length even
// when it was cut, and a count above size ends processing. The 16-bit form
// widens the scratch's bytes, reads 's' as 16-bit and 'S' as byte text, keeps
// 16 bits of 'c', and prints '?' digits from 20 digit levels on, not 45.
#include "engine/stdc/format_engine.h"

#include <cstdint>
#include <type_traits>

#include "engine/core/debug/assert.h"
#include "engine/stdc/digits.h"
#include "engine/stdc/format_float.h"
#include "engine/stdc/memory_functions.h"
#include "engine/stdc/string_functions.h"

namespace qv::core::stdc {
namespace {

// %p prints every hexadecimal digit of a pointer of this target (16 here,
// where the 32-bit design printed 8).
constexpr int kPointerDigits = static_cast<int>(sizeof(void*) * 2);
static_assert(kPointerDigits + 1 <= kConversionScratchSize);

constexpr int kMaxPrecision = 10;
constexpr int kDefaultPrecision = 6;
constexpr int64_t kMaxWidth = INT32_MAX;

// Fixed notation prints '?' digits from this many digit levels on.
template <typename CharT>
constexpr double kDigitLimit = sizeof(CharT) == 1 ? 1e45 : 1e20;

// One conversion's text: bytes or 16-bit units, written to the output's width
// (bytes widened with zero, units cut to their low bytes).
struct Piece {
    const char* narrow = nullptr;
    const char16_t* wide = nullptr;
    int64_t length = 0;
};

template <typename CharT>
class Writer {
    static constexpr uint32_t kUnitMask = sizeof(CharT) == 1 ? 0xFFu : 0xFFFFu;

  public:
    Writer(CharT* dest, uint32_t size, bool bounded)
        : mOut(dest), mBounded(bounded), mRoom(bounded ? static_cast<int64_t>(size) - 1 : 0) {}

    bool HasRoom() const { return !mBounded || mRoom > 0; }
    int64_t Count() const { return mCount; }
    int64_t Room() const { return mRoom; }

    // One character that is written only while there is room; counted either way.
    void Put(CharT c) {
        if (HasRoom()) Emit(c);
        ++mCount;
    }

    void PutFill(CharT c, int64_t n) {
        const int64_t written = mBounded ? (n < mRoom ? n : mRoom) : n;
        for (int64_t i = 0; i < written; ++i) Emit(c);
        mCount += n;
    }

    void PutPiece(const Piece& piece) {
        const int64_t written = mBounded ? (piece.length < mRoom ? piece.length : mRoom) : piece.length;
        if (piece.wide != nullptr) {
            for (int64_t i = 0; i < written; ++i) Emit(static_cast<CharT>(piece.wide[i] & kUnitMask));
        } else if constexpr (sizeof(CharT) == 1) {
            MemoryCopy(mOut, piece.narrow, static_cast<uint32_t>(written));
            mOut += written;
            if (mBounded) mRoom -= written;
        } else {
            for (int64_t i = 0; i < written; ++i) Emit(static_cast<unsigned char>(piece.narrow[i]));
        }
        mCount += piece.length;
    }

    void Terminate() { *mOut = 0; }

  private:
    void Emit(CharT c) {
        *mOut++ = c;
        if (mBounded) --mRoom;
    }

    CharT* mOut;
    bool mBounded;
    int64_t mRoom;
    int64_t mCount = 0;
};

template <typename CharT>
int64_t ParseNumber(const CharT*& f) {
    int64_t value = 0;
    for (; *f >= '0' && *f <= '9'; ++f)
        if (value < kMaxWidth) value = value * 10 + (*f - '0');
    return value < kMaxWidth ? value : kMaxWidth;
}

struct Spec {
    char flag = 0;
    int64_t width = 0;
    int precision = kDefaultPrecision;
    bool is64 = false;
    uint32_t conversion = 0;  // the format's character as an unsigned value
};

template <typename CharT>
Spec ParseSpec(const CharT*& f, FormatArguments& args) {
    Spec spec;
    if (*f == '-' || *f == '0' || *f == ' ' || *f == '#' || *f == '+') spec.flag = static_cast<char>(*f++);
    if (*f == '*') {
        spec.width = args.NextInt32();
        ++f;
    } else {
        spec.width = ParseNumber(f);
    }
    if (*f == '.') {
        ++f;
        const int64_t precision = ParseNumber(f);
        spec.precision = static_cast<int>(precision > kMaxPrecision ? kMaxPrecision : precision);
    }
    if (*f == 'I') {
        ++f;
        if (*f == '6') {
            ++f;
            if (*f == '4') {
                ++f;
                spec.is64 = true;
            }
        }
    }
    spec.conversion = static_cast<std::make_unsigned_t<CharT>>(*f);
    if (*f != 0) ++f;
    return spec;
}

bool ZeroPadsWithZeros(uint32_t conversion) {
    switch (conversion) {
        case 'd': case 'i': case 'u': case 'o': case 'x': case 'X': case 's': case 'S':
            return true;
        default:
            return false;
    }
}

int64_t WideLength(const char16_t* text) {
    int64_t n = 0;
    while (text[n] != 0) ++n;
    return n;
}

int WriteHex(uint64_t value, char* scratch, const char* digits) {
    return static_cast<int>(detail::WriteUnsigned(value, scratch, 16, digits) - scratch);
}

int WritePointer(const void* pointer, char* scratch) {
    uintptr_t value = reinterpret_cast<uintptr_t>(pointer);
    for (int i = kPointerDigits - 1; i >= 0; --i) {
        scratch[i] = detail::kUpperDigits[value & 0xF];
        value >>= 4;
    }
    return kPointerDigits;
}

// Builds the text of one conversion; false for '%' and the end of the format,
// which the caller handles without padding.
template <typename CharT>
bool BuildPiece(const Spec& spec, FormatArguments& args, const Writer<CharT>& writer, char* scratch,
                char16_t& unit, Piece& piece) {
    constexpr bool kWide = sizeof(CharT) == 2;
    static constexpr char kNull[] = "(null)";
    piece.narrow = scratch;
    int length = 0;
    switch (spec.conversion) {
        case 'd': case 'i': {
            // The text of ConvertIToA / ConvertI64ToA in base 10, written in one pass.
            const int64_t value = spec.is64 ? args.NextInt64() : args.NextInt32();
            const uint64_t magnitude = value < 0 ? 0u - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
            char* digits = scratch;
            if (value < 0) *digits++ = '-';
            length = static_cast<int>(detail::WriteUnsigned(magnitude, digits, 10, detail::kUpperDigits) - scratch);
            break;
        }
        case 'u':
            length = static_cast<int>(detail::WriteUnsigned(spec.is64 ? args.NextUInt64() : args.NextUInt32(),
                                                            scratch, 10, detail::kUpperDigits) - scratch);
            break;
        case 'o':
            length = static_cast<int>(detail::WriteUnsigned(spec.is64 ? args.NextUInt64() : args.NextUInt32(),
                                                            scratch, 8, detail::kUpperDigits) - scratch);
            break;
        case 'x': case 'X':
            length = WriteHex(spec.is64 ? args.NextUInt64() : args.NextUInt32(), scratch,
                              spec.conversion == 'x' ? detail::kLowerDigits : detail::kUpperDigits);
            break;
        case 'p':
            length = WritePointer(args.NextPointer(), scratch);
            break;
        case 'c':
            if constexpr (kWide) {
                unit = static_cast<char16_t>(args.NextInt32() & 0xFFFF);
                piece.narrow = nullptr;
                piece.wide = &unit;
                piece.length = 1;
                return true;
            }
            scratch[0] = static_cast<char>(args.NextInt32() & 0xFF);
            length = 1;
            break;
        case 's':
        case 'S': {
            // 's' is text of the output's width, 'S' of the other one.
            if ((spec.conversion == 's') == kWide) {
                const char16_t* text = args.NextWideString();
                if (text == nullptr) {
                    piece.narrow = kNull;
                    piece.length = sizeof kNull - 1;
                } else {
                    piece.narrow = nullptr;
                    piece.wide = text;
                    piece.length = WideLength(text);
                }
                return true;
            }
            const char* text = args.NextString();
            piece.narrow = text != nullptr ? text : kNull;
            piece.length = StringLength(piece.narrow);
            return true;
        }
        case 'f':
            length = detail::FormatFixed(args.NextDouble(), spec.precision, scratch, kDigitLimit<CharT>);
            break;
        case 'e': case 'E':
            length = detail::FormatExponent(args.NextDouble(), spec.precision, static_cast<char>(spec.conversion),
                                            scratch, kDigitLimit<CharT>);
            break;
        case 'g': case 'G':
            length = detail::FormatGeneral(args.NextDouble(), spec.precision,
                                           spec.conversion == 'g' ? 'e' : 'E', scratch, kDigitLimit<CharT>);
            break;
        case 'n':
            if (int32_t* target = args.NextCountTarget()) *target = static_cast<int32_t>(writer.Count());
            break;
        case '%':
        case 0:
            return false;
        default:
            (void)args.NextInt32();  // an unsupported conversion still takes its argument
            break;
    }
    piece.length = length;
    return true;
}

template <typename CharT>
void WriteConversion(const Spec& spec, Piece piece, Writer<CharT>& writer) {
    int64_t width = spec.width;
    if (spec.flag == '-') {
        writer.PutPiece(piece);
        if (width > piece.length) writer.PutFill(' ', width - piece.length);
        return;
    }
    const bool zeroFlag = spec.flag == '0';
    if (zeroFlag && width > 0 && (spec.conversion == 'd' || spec.conversion == 'i') && piece.length > 0 &&
        piece.narrow[0] == '-') {
        // The sign goes before the zeros: width 6 and -42 give -00042.
        writer.Put('-');
        --width;
        ++piece.narrow;
        --piece.length;
    }
    if (width > piece.length) writer.PutFill(zeroFlag && ZeroPadsWithZeros(spec.conversion) ? CharT('0') : CharT(' '),
                                             width - piece.length);
    writer.PutPiece(piece);
}

template <typename CharT>
int32_t FormatAny(CharT* dest, uint32_t size, bool bounded, const CharT* format, FormatArguments& args) {
    if (bounded && size == 0) return -1;
    Writer<CharT> writer(dest, size, bounded);
    const CharT* f = format;
    char scratch[kConversionScratchSize];
    char16_t unit = 0;
    bool overflowed = false;

    while (*f != 0 && writer.HasRoom()) {
        if (*f != '%') {
            writer.Put(*f++);
            continue;
        }
        ++f;
        if (*f == 0) break;  // a lone '%' at the end prints nothing
        const Spec spec = ParseSpec(f, args);
        Piece piece;
        if (!BuildPiece(spec, args, writer, scratch, unit, piece)) {
            if (spec.conversion == '%') writer.Put('%');
            continue;
        }
        WriteConversion(spec, piece, writer);
        if (bounded && writer.Count() > static_cast<int64_t>(size)) {
            overflowed = true;
            break;
        }
    }
    writer.Terminate();
    if (!bounded) return static_cast<int32_t>(writer.Count());

    // Consistency check: the rules above never let the room go below zero.
    [[maybe_unused]] const uint32_t destBufferSize = static_cast<uint32_t>(writer.Room());
    VY_ASSERT_MSG((destBufferSize & 0x80000000) == 0,
                  "Internal library error: buffer overrun in destination buffer.  Contact Sorvane Support");
    if (overflowed || *f != 0 || writer.Room() == 0) return -1;
    return static_cast<int32_t>(writer.Count());
}

}  // namespace

int32_t FormatText(char* dest, uint32_t size, bool bounded, const char* format, FormatArguments& args) {
    return FormatAny(dest, size, bounded, format, args);
}

int32_t FormatText(char16_t* dest, uint32_t size, bool bounded, const char16_t* format, FormatArguments& args) {
    return FormatAny(dest, size, bounded, format, args);
}

}  // namespace qv::core::stdc
