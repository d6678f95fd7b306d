// Reports of the engine adapter: through the engine's assertion hook with the
// expression text given apart from the checked condition, so a report names
// the check as the adapter's own code states it. Compiled out in release (the
// condition must have no side effects).
#pragma once

#include "engine/core/debug/assert.h"

#if defined(ZQ_DEBUG)
#define QVAUX_CHECK(cond, text, ...) QV_ASSERT_IMPL(cond, text, ::qv::core::debug::kBreakOnFailure, __VA_ARGS__)
#else
#define QVAUX_CHECK(cond, text, ...) ((void)0)
#endif
