// The native methods every clip answers (one function object per method for
// the whole runtime, made on first look-up) and the global functions that
// scripts reach through any clip: setInterval, clearInterval, isNaN,
// unescape, escape and Boolean.
#pragma once

#include <cstdint>

class KivValue;

namespace KivClipMethods {

// The method of a clip-table code (100-127); null for a code without one.
KivValue* Method(int32_t code);
// The global function of a clip-table code (24-29).
KivValue* Global(int32_t code);
// Releases every function object made (runtime shut-down).
void ReleaseAll();

}  // namespace KivClipMethods
