// Null-pointer checks shared by the string, conversion and print functions.
// A check reports through VY_ASSERT with the caller's own expression text and
// message; the caller then returns without touching the null pointer, so the
// release build (checks compiled out) is just as safe.
#pragma once

#include "engine/core/debug/assert.h"

// Builds "qv::core::stdc::<function>, Error: NULL Pointer passed as the <word> parameter".
#define QV_STDC_NULL_MESSAGE(function, word) \
    "qv::core::stdc::" function ", Error: NULL Pointer passed as the " word " parameter"
