// Moving references and explaining them: retargeting moves every reference
// to one value onto another (a zombie movie instance swapped for a fresh
// one), and the XML dumps list live values and who refers to them (to find
// out why a movie cannot be unloaded). Both walk the roots and the values'
// own references through the collector's visitor. Simulation thread only.
#pragma once

#include <cstdint>

class KivValue;
class VyStringC;

// Moves the references to `oldValue` onto `newValue` (each moved slot takes
// a reference on it), or to the undefined value when `newValue` is null.
// Searches the roots, then `candidates` (or, when null, every live value)
// until only the caller's reference to `oldValue` is left. Returns how many
// references were moved.
int32_t KivRetargetReferences(KivValue* oldValue, KivValue* newValue, KivValue** candidates, int32_t count);

// What the dumps say about character instances and script functions: the
// movie file name (without ".swf") and the instance or function name. The
// movie layer installs it; false for any other value.
using KivDumpDescriber = bool (*)(KivValue* value, VyStringC& fileName, VyStringC& description);
void KivSetDumpDescriber(KivDumpDescriber describer);

// Whether `function` is a script function defined by the movie of
// `instance`; installed by the layer that owns script functions.
using KivFunctionOwnerTest = bool (*)(KivValue* function, KivValue* instance);
void KivSetFunctionOwnerTest(KivFunctionOwnerTest test);

// Every live value and every reference, at level 0.
void KivDumpReferences(const char* name);
// The still-referenced script functions of one movie instance and the
// chains of values that refer to them, at level 4.
void KivDumpExternalReferences(KivValue* instance);
