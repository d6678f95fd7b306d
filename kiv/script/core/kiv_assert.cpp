// Routes runtime reports to the host's callback, or to the engine dispatch.
// While a script runs, a report that the same check at the same place has
// already made in that run is only counted: a loop or a sort that meets one
// fault on every element reports it once, and the run's end prints how many
// times it was met.
#include "kiv/script/core/kiv_assert.h"

#include <cstdint>
#include <cstring>

#include "engine/core/debug/assert.h"
#include "kiv/script/core/kiv_debug_print.h"
#include "kiv/script/core/kiv_threads.h"
#include "kiv/script/core/kiv_user_functions.h"

namespace {

void Forward(const char* expression, const char* file, int line) {
    if (gKivFuncs.pfnAssertFailed != nullptr) {
        gKivFuncs.pfnAssertFailed(expression, file, line);
        return;
    }
    const qv::core::debug::AssertRecord record{expression, file, "Kiv", line, qv::core::debug::kBreakNever};
    record.Report();
}

uint64_t HashText(const char* text) {
    uint64_t hash = 14695981039346656037ull;
    for (const char* p = text; p != nullptr && *p != '\0'; ++p) {
        hash = (hash ^ static_cast<unsigned char>(*p)) * 1099511628211ull;
    }
    return hash;
}

// One kind of report met in the current run: the first was forwarded.
struct Met {
    uint64_t expressionHash;
    uint64_t fileHash;
    int line;
    int32_t count;
    char expression[96];  // for the count line; the caller's text may not last
    char file[64];
};
constexpr int32_t kKinds = 64;
Met sMet[kKinds];
int32_t sKinds = 0;
int32_t sRunDepth = 0;

void CopyCut(char* to, size_t size, const char* from) {
    std::strncpy(to, from != nullptr ? from : "", size - 1);
    to[size - 1] = '\0';
}

// True when the report was counted against an earlier one of the run.
bool CountedInRun(const char* expression, const char* file, int line) {
    if (sRunDepth == 0 || !KivIsSimulationThread()) return false;
    const uint64_t e = HashText(expression);
    const uint64_t f = HashText(file);
    for (int32_t i = 0; i < sKinds; ++i) {
        Met& m = sMet[i];
        if (m.line == line && m.expressionHash == e && m.fileHash == f) {
            if (m.count < INT32_MAX) ++m.count;
            return true;
        }
    }
    // A run that meets more kinds than the table holds forwards the rest.
    if (sKinds < kKinds) {
        Met& m = sMet[sKinds++];
        m = Met{e, f, line, 1, {}, {}};
        CopyCut(m.expression, sizeof m.expression, expression);
        CopyCut(m.file, sizeof m.file, file);
    }
    return false;
}

}  // namespace

void KivReportAssert(const char* expression, const char* file, int line) {
    if (CountedInRun(expression, file, line)) return;
    Forward(expression, file, line);
}

void KivReportRunBegin() {
    if (!KivIsSimulationThread()) return;
    ++sRunDepth;
}

void KivReportRunEnd() {
    if (!KivIsSimulationThread() || sRunDepth == 0) return;
    if (--sRunDepth > 0) return;
    const int32_t kinds = sKinds;
    sKinds = 0;
    for (int32_t i = 0; i < kinds; ++i) {
        const Met& m = sMet[i];
        if (m.count > 1) {
            KivDebugPrintf(0, "KivAssert: \"%s\" (%s:%d) met %ld times in one run, reported once\n", m.expression,
                           m.file, m.line, static_cast<long>(m.count));
        }
    }
}
