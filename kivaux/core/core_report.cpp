/*
 * Keeps one process-wide report callback in an atomic pointer; a report loads it once and drops
 * the message when none is set.
 */
#include "kivaux/core/core_report.h"

#include <atomic>

namespace Vy::kivaux::runtime {

namespace {
std::atomic<CoreAssertFunction> sAssertFunction{nullptr};
}

void SetCoreAssertFunction(CoreAssertFunction function) { sAssertFunction.store(function); }

void CoreReport(const char* message) {
    const CoreAssertFunction function = sAssertFunction.load();
    if (function != nullptr) function(message);
}

}  // namespace Vy::kivaux::runtime
