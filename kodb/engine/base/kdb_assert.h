// The engine's contract checks. A failed check is reported through the
// assertion facility and the code goes on with its next step, so every
// check that guards memory safety is followed by an explicit refusal.
#pragma once

#include "engine/core/debug/assert.h"

#define KDB_ASSERT(expr, ...) VY_ASSERT_MSG(expr, __VA_ARGS__)
#define KDB_FAIL(...) VY_ASSERT_MSG(false, __VA_ARGS__)
