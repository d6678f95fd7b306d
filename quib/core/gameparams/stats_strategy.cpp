// The shared string statistic.
#include "quib/core/gameparams/stats_strategy.h"

#include "quib/core/util/safe_string.h"

namespace Quib {

void StatsStrategy::ExtractStringStat(int32_t, const char* value, char* buffer, uint32_t size) {
    StringnCopyTerminated(buffer, value != nullptr ? value : "", size);
}

}  // namespace Quib
