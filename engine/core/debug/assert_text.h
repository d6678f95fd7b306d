// A check reported under a text other than the expression tested: the
// condition a record's field stands for, when the code reads that field
// differently (through an accessor, or a stricter form of the same test).
#pragma once

#include "engine/core/debug/assert.h"

#if defined(ZQ_DEBUG)
#define QV_ASSERT_TEXT_MSG(expr, text, ...) QV_ASSERT_IMPL(expr, text, ::qv::core::debug::kBreakOnFailure, __VA_ARGS__)
#else
#define QV_ASSERT_TEXT_MSG(expr, text, ...) ((void)0)
#endif
