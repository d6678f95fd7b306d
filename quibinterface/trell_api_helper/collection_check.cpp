/*
 * Reports a failed check only when ZQ_DEBUG is defined, yet returns false in every build, so the
 * guards built on it behave the same.
 */
#include "quibinterface/trell_api_helper/collection_check.h"

#include "engine/core/debug/assert.h"

namespace trell {

bool ReportCheck(const char* expression, const char* file, const char* function, int line) {
#if defined(ZQ_DEBUG)
    const qv::core::debug::AssertRecord record{expression, file, function, line, qv::core::debug::kBreakOnFailure};
    if (record.Report()) qv::core::debug::BreakIfDebugging();
#else
    (void)expression;
    (void)file;
    (void)function;
    (void)line;
#endif
    return false;
}

}  // namespace trell
