// Class behaviour of script objects: interface lists, the instance test,
// and the access to Arrays that the interpreter needs (Arrays themselves
// belong to the native objects, which install their functions here).
#pragma once

#include <cstdint>

class KivValue;
class KivObject;

// Filled by the layer that owns Arrays; absent functions answer "nothing".
struct KivArrayHooks {
    KivValue* (*create)();  // a new empty Array without a reference, or null
    int32_t (*length)(KivValue* array);
    KivValue* (*get)(KivValue* array, int32_t index);  // null outside the array
    void (*set)(KivValue* array, int32_t index, KivValue* value);  // grows the array
};
void KivSetArrayHooks(const KivArrayHooks& hooks);
const KivArrayHooks& KivGetArrayHooks();

// The native objects that `new` makes by class name come from
// KivGetNativeConstructor (kiv/script/value/kiv_value_runtime.h).

namespace KivClasses {

// Stores `array` as the member "__INTERFACEs__" and the count in the flags.
void SetInterfaces(KivObject* object, KivValue* array, int32_t count);
// The interface Array, or null when the object lists none.
KivValue* GetInterfaces(KivObject* object, int32_t& count);
// The object's own test: `prototype` on its __proto__ chain or among its
// interfaces.
bool IsInstanceOf(KivObject* object, KivValue* prototype);

}  // namespace KivClasses
