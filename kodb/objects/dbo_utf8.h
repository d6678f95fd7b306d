// The engine's string comparison as the object layer installs it: at most
// `count` bytes compared by code point, without folding letter case.
#pragma once

namespace Vy::Kodb {

int CompareUTF8StringsN(const char* a, const char* b, unsigned count);

}  // namespace Vy::Kodb
