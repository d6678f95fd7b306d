// The formatter's arguments read from a va_list by their C types (int,
// unsigned, long long, double, pointers); shared by the byte and 16-bit
// print functions.
#pragma once

#include <cstdarg>

#include "engine/stdc/format_engine.h"

namespace qv::core::stdc::detail {

class VaListArguments final : public FormatArguments {
  public:
    explicit VaListArguments(va_list args) { va_copy(mArgs, args); }
    ~VaListArguments() { va_end(mArgs); }
    VaListArguments(const VaListArguments&) = delete;
    VaListArguments& operator=(const VaListArguments&) = delete;

    int32_t NextInt32() override { return va_arg(mArgs, int); }
    int64_t NextInt64() override { return va_arg(mArgs, long long); }
    uint32_t NextUInt32() override { return va_arg(mArgs, unsigned int); }
    uint64_t NextUInt64() override { return va_arg(mArgs, unsigned long long); }
    double NextDouble() override { return va_arg(mArgs, double); }
    const void* NextPointer() override { return va_arg(mArgs, const void*); }
    const char* NextString() override { return va_arg(mArgs, const char*); }
    const char16_t* NextWideString() override { return va_arg(mArgs, const char16_t*); }
    int32_t* NextCountTarget() override { return va_arg(mArgs, int*); }

  private:
    va_list mArgs;
};

}  // namespace qv::core::stdc::detail
