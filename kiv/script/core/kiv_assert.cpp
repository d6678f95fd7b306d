// Routes runtime reports to the host's callback, or to the engine dispatch.
#include "kiv/script/core/kiv_assert.h"

#include "engine/core/debug/assert.h"
#include "kiv/script/core/kiv_user_functions.h"

void KivReportAssert(const char* expression, const char* file, int line) {
    if (gKivFuncs.pfnAssertFailed != nullptr) {
        gKivFuncs.pfnAssertFailed(expression, file, line);
        return;
    }
    const qv::core::debug::AssertRecord record{expression, file, "Kiv", line, qv::core::debug::kBreakNever};
    record.Report();
}
