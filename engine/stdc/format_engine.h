// The formatter's core, shared by the public print functions and by tests and
// fuzzing, which feed it arguments from a source of their own instead of a
// va_list (so a fuzzed format can never read past real arguments).
#pragma once

#include <cstdint>

namespace qv::core::stdc {

// Supplies one argument per request, in format order.
class FormatArguments {
  public:
    virtual int32_t NextInt32() = 0;  // d i c, '*' widths, unsupported conversions
    virtual int64_t NextInt64() = 0;
    virtual uint32_t NextUInt32() = 0;
    virtual uint64_t NextUInt64() = 0;
    virtual double NextDouble() = 0;
    virtual const void* NextPointer() = 0;
    virtual const char* NextString() = 0;
    virtual const char16_t* NextWideString() = 0;
    virtual int32_t* NextCountTarget() = 0;  // %n; null stores nothing

  protected:
    ~FormatArguments() = default;
};

// Formats into dest. Unbounded when `bounded` is false (size ignored).
int32_t FormatText(char* dest, uint32_t size, bool bounded, const char* format, FormatArguments& args);
// The 16-bit form: size and result in units; 's' takes 16-bit text and 'S'
// byte text, 'c' keeps 16 bits, fixed notation prints '?' from 20 digit
// levels on.
int32_t FormatText(char16_t* dest, uint32_t size, bool bounded, const char16_t* format, FormatArguments& args);

// Size of the scratch that holds one conversion's text.
constexpr int kConversionScratchSize = 136;

}  // namespace qv::core::stdc
