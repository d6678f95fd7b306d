// The runtime-wide values: the undefined value, the booleans, the lookup and
// register arrays, extern, the built-in objects (Math, Key, Mouse, Stage,
// _global), the registry of global extension objects, the `String` value,
// the built-in classes with their prototypes, the class registry and the
// global native functions. InitStatics makes them at start-up (and reset),
// ReleaseStatics drops the collected ones, DestroyStatics the simple ones.
//
// The built-in objects belong to later layers: their factory makes them.
// Without one, each is a plain object of its type with a member table.
#pragma once

#include <cstdint>

#include "kiv/script/colour/kiv_packed_colour.h"
#include "kiv/script/value/kiv_ext_object.h"

class KivNone;
class KivExtern;

struct KivBuiltinFactory {
    // Math, Key, Mouse, Stage, Global, GlobalExtension; null to use a plain
    // object of that type.
    KivValue* (*createObject)(int32_t type);
    // The empty character-instance handle (type 37), or null for none.
    KivValue* (*createEmptyHandle)();
    // Callbacks of the interpreter's global native functions; a null entry
    // makes no function.
    static constexpr int32_t kGlobalFunctionCount = 7;
    KivNativeCallback globalFunctions[kGlobalFunctionCount];
};

struct KivValueStaticsSizes {
    int32_t lookupArraySize = 128;
    int32_t registerArraySize = 128;
};

namespace KivValueStatics {

void SetBuiltinFactory(const KivBuiltinFactory& factory);

// False when a required value could not be made (the rest is still torn
// down by Release/DestroyStatics).
bool InitStatics(const KivValueStaticsSizes& sizes);
void ReleaseStatics();
void DestroyStatics();

namespace Detail {
// Read on every call and most stores: inline.
extern KivValue* gUndefined;
extern KivValue* gEmptyHandle;
}  // namespace Detail

inline KivValue* Undefined() { return Detail::gUndefined; }
KivValue* Extern();
inline KivValue* EmptyHandle() { return Detail::gEmptyHandle; }
KivValue* Math();
KivValue* Key();
KivValue* Mouse();
KivValue* Stage();
KivValue* Global();
KivValue* GlobalExtensionRegistry();
KivValue* StringClassValue();
KivValue* ObjectPrototype();
KivValue* MovieClipPrototype();
KivNativeFunction* RegisterClassFunction();
KivNativeFunction* GlobalFunction(int32_t index);
const float* IdentityMatrix();  // {1, 0, 0, 1, 0, 0}
const KivPackedColour& NeutralMultiplyColour();  // all channels 255
const KivPackedColour& NeutralAddColour();       // all channels 0

// The registered classes (name -> constructor), null before the first
// registration.
KivNativeHash* ClassRegistry();
// The native behind Object.registerClass(name, constructor).
KivValue* RegisterClassNative(KivValue* thisValue, int32_t argumentCount);

}  // namespace KivValueStatics
