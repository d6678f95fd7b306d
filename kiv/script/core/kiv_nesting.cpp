#include "kiv/script/core/kiv_nesting.h"

#include "kiv/script/core/kiv_assert.h"

namespace {
// The levels of the calling thread: the recursions the bound covers run on
// the simulation thread, and a text made on another (an array's join) counts
// its own.
thread_local int32_t sDepth = 0;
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
