// The argument readers of the two lobby adaptors. Unlike the common readers
// they insist on a present argument of the expected type: a missing one is
// reported through the runtime's assertion hook, a wrong type as an SDK
// assertion, and the method goes on with 0 or "".
#pragma once

#include <cstdint>

#include "kiv/script/string/vy_string.h"

// An integer, or a float truncated toward zero.
int32_t ParseInt(int32_t count, int32_t index);
// The text of a string argument.
VyStringC ParseString(int32_t count, int32_t index);
