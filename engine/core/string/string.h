// The engine's 8-bit string (UTF-8 by convention) and its 16-bit twin.
#pragma once

#include "engine/core/string/basic_string.h"
#include "engine/core/string/string_allocator.h"

namespace qv::core {

using String = BasicString<char>;
using WString = BasicString<char16_t>;

}  // namespace qv::core
