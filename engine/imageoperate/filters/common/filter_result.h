// Result codes every image filter returns, and the one way a filter refuses:
// print one message (file and line of the refusal) and return the code.
#pragma once

#include "engine/core/debug/assert.h"

namespace qv::graphics::imageoperate {

enum FilterResult : int {
    FILTER_OK = 0,
    FILTER_BAD_ARGUMENT = -1,           // null descriptor pointer, rejected setter value
    FILTER_INVALID_INPUT = -3000,       // input (or the in-place image) not valid
    FILTER_INVALID_OUTPUT = -3010,      // output not valid or sharing the input's pixels
    FILTER_UNSUPPORTED_INPUT = -3020,   // input format not supported
    FILTER_UNSUPPORTED_OUTPUT = -3030,  // output of the wrong size or format
    FILTER_INVALID_PARAMETER = -3040,
    FILTER_NO_MEMORY_POOL = -3050,
    FILTER_NO_PIXEL_MOVER = -3060,
};

}  // namespace qv::graphics::imageoperate

// Prints the message through the default channel and yields the code.
#define QV_FILTER_REFUSE(code, ...) (QV_PRINT(nullptr, __VA_ARGS__), static_cast<int>(code))
