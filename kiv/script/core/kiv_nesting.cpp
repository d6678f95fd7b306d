#include "kiv/script/core/kiv_nesting.h"

#include "kiv/script/core/kiv_assert.h"

namespace {
// The simulation thread's levels: every recursion the bound covers runs
// there.
int32_t sDepth = 0;
}  // namespace

bool KivNestingAllows(int32_t depth) {
    if (depth < kKivMaxNesting) return true;
    ::KivReportAssert("nNestingDepth < kKivMaxNesting", __FILE__, __LINE__);
    return false;
}

KivNestingScope::KivNestingScope() : mEntered(KivNestingAllows(sDepth)) {
    if (mEntered) ++sDepth;
}

KivNestingScope::~KivNestingScope() {
    if (mEntered) --sDepth;
}
