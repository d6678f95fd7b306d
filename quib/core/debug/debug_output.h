// Something an SDK module prints its diagnostics through.
#pragma once

#include <cstdint>

namespace Quib {

class DebugOutput {
  public:
    // `level` is the caller's: 0 detail, 1 information, 2 warnings.
    virtual void Print(uint32_t level, const char* format, ...) __attribute__((format(printf, 3, 4))) = 0;
    virtual ~DebugOutput() = default;
};

}  // namespace Quib
