// Wires the native classes into the value layer: their value-pool sizes
// (before the pools exist), their text forms, the string members, the
// built-in singletons (Math, Key, Mouse, Stage), construction by class name,
// and the teardown of their method function objects.
#pragma once

#include <cstdint>

class KivValue;
class VyStringC;

namespace KivNativeClasses {
// Sets the value-pool size of every native class; before the pools are made.
void RegisterSizes();
// The maker of the empty character-instance handle that the built-in
// factory hands the value statics; the movie layer sets it before start-up.
void SetEmptyHandleMaker(KivValue* (*make)());
// Installs the text forms, string members and the built-in factory.
void Install();
// Releases every method function object (shut-down and reset).
void ReleaseStatics();
// `new` by class name: a new native object with one reference for the
// caller, or null when the name is no native class.
KivValue* Construct(const VyStringC& className, KivValue* thisValue, int32_t count);
}  // namespace KivNativeClasses
