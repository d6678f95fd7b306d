// What the value layer asks of the layers above it: the interpreter (this,
// with and operand stacks, variable paths), the movie layer (character-
// instance handles, level roots), the collector's sweep flag, the script
// version and the host's extern-variable callback. Each layer installs its
// table at start-up; an absent hook answers "nothing" (null, false, empty).
// Simulation thread only, like the values.
#pragma once

#include <cstdint>

class KivValue;
class KivNativeHash;
class KivString;
class VyStringC;

struct KivInterpreterHooks {
    KivValue* (*thisTop)();     // top of the this-stack, or null
    KivValue* (*withTop)();     // top of the with-stack, or null when empty
    KivValue* (*runningClip)(); // the clip of the running stream, or null
    // The argument at `index` on the operand stack, or null when missing.
    KivValue* (*getParam)(int32_t index);
    KivValue* (*lookupVariable)(KivValue* object, const VyStringC& path);
    bool (*assignVariable)(KivValue* object, const VyStringC& path, KivValue* value);
};

// Handles are values of type 12 (and the empty handle, 37).
struct KivMovieHooks {
    KivValue* (*displayListParent)(KivValue* handle);  // null at the top
    KivValue* (*levelRoot)(int32_t level);             // the level's root clip, or null
    KivValue* (*levelZeroClip)();
    // The member table of a button instance that has none of its own; null
    // for every other handle.
    KivNativeHash* (*buttonHash)(KivValue* handle);
    bool (*isInCtor)(KivValue* handle);
    // The handle's text form ("Shape Instance", a target path, its name).
    void (*toText)(KivValue* handle, VyStringC& out);
};

void KivSetInterpreterHooks(const KivInterpreterHooks& hooks);
const KivInterpreterHooks& KivGetInterpreterHooks();
void KivSetMovieHooks(const KivMovieHooks& hooks);
const KivMovieHooks& KivGetMovieHooks();

// The script version of the first root movie loaded (0 before); 7 switches
// on the version-7 conversion rules.
int32_t KivGetScriptVersion();
void KivSetScriptVersion(int32_t version);

// Set by the collector while it tears down unreachable values: a collected
// value released to zero then is left to the collector.
bool KivIsCollectorSweeping();
void KivSetCollectorSweeping(bool on);

// The host's pfnSetExternVariable(name, text); assignments to members of
// `extern` go there.
using KivSetExternVariableFn = void (*)(const char* name, const char* text);
void KivSetExternVariableHandler(KivSetExternVariableFn handler);
KivSetExternVariableFn KivGetExternVariableHandler();

// Text forms of the classes that later layers own (Array, Date, Error, ...):
// the runtime's toString asks the type's function when one is set.
using KivTypeTextFn = void (*)(const KivValue* value, VyStringC& out);
void KivSetTypeTextFunction(int32_t type, KivTypeTextFn text);
KivTypeTextFn KivGetTypeTextFunction(int32_t type);

// The string value that a string object (type 33) holds; set by the layer
// that owns string objects.
using KivStringObjectValueFn = KivString* (*)(KivValue* stringObject);
void KivSetStringObjectValueFunction(KivStringObjectValueFn fn);
KivStringObjectValueFn KivGetStringObjectValueFunction();

// The members of a string value (its methods and length); set by the layer
// that owns the string methods. A string value answers null without it.
using KivStringMemberFn = KivValue* (*)(KivValue* stringValue, const VyStringC& name);
void KivSetStringMemberFunction(KivStringMemberFn fn);
KivStringMemberFn KivGetStringMemberFunction();

// The native classes `new` makes by class name (Array, String, Date, XML,
// Sound, Color, TextFormat, LoadVars, Error): given the class name, the
// construction's `this` and the argument count (the arguments on the
// operand stack, the first on top), a new object, or null when the name is
// not a native class. Set by runtime start-up.
using KivNativeConstructorFn = KivValue* (*)(const VyStringC& className, KivValue* thisValue, int32_t count);
void KivSetNativeConstructor(KivNativeConstructorFn fn);
KivNativeConstructorFn KivGetNativeConstructor();
