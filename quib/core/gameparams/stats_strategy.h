// The statistics strategy the host implements (game facade slot 10). The
// integer extraction is the host's; the string statistic has a shared body.
#pragma once

#include <cstdint>

namespace Quib {

class StatsStrategy {
  public:
    // The statistic `statId` of a statistics record (an SDK user).
    virtual int32_t ExtractIntegerStat(void* record, int32_t statId) = 0;
    // Formats a statistics cell: `parameter` is the decimal value of its
    // column's parameter text. By default a copy of the value text into the
    // caller's buffer of `size` bytes, terminator included.
    virtual void ExtractStringStat(int32_t parameter, const char* value, char* buffer, uint32_t size);
    virtual ~StatsStrategy() = default;
};

}  // namespace Quib
