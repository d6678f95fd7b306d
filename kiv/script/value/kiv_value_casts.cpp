// Checked casts of script values to their classes.
#include "kiv/script/core/kiv_assert.h"
#include "kiv/script/value/kiv_ext_object.h"
#include "kiv/script/value/kiv_number.h"
#include "kiv/script/value/kiv_string_value.h"
#include "kiv/script/value/kiv_value.h"
#include "kiv/script/value/kiv_value_runtime.h"

// Hands out a value as its concrete class by asserting the type test and then casting the same
// pointer, so callers test the type first. String objects are the exception: c_string asks a
// registered function for the string value they hold, and gives null when none is registered.
KivString* KivValue::c_string() {
    KIV_ASSERT(isString());
    if (getVtblIndex() == KivVFT_StringObject) {
        KivStringObjectValueFn held = KivGetStringObjectValueFunction();
        return held != nullptr ? held(this) : nullptr;
    }
    return static_cast<KivString*>(this);
}

// Nothing is converted: a float or a numeric string fails the test even if it holds a whole
// number. toInteger is the method that converts.
KivInteger* KivValue::c_integer() {
    KIV_ASSERT(isInteger());
    return static_cast<KivInteger*>(this);
}

KivFloat* KivValue::c_float() {
    KIV_ASSERT(isFloat());
    return static_cast<KivFloat*>(this);
}

KivBoolean* KivValue::c_boolean() {
    KIV_ASSERT(isBoolean());
    return static_cast<KivBoolean*>(this);
}

KivLookup* KivValue::c_lookup() {
    KIV_ASSERT(isLookup());
    return static_cast<KivLookup*>(this);
}

KivRegister* KivValue::c_register() {
    KIV_ASSERT(isRegister());
    return static_cast<KivRegister*>(this);
}

KivNativeFunction* KivValue::c_nativefunction() {
    KIV_ASSERT(isNativeFunction());
    return static_cast<KivNativeFunction*>(this);
}

KivObject* KivValue::c_object() {
    KIV_ASSERT(isObject());
    return static_cast<KivObject*>(this);
}

KivPrototype* KivValue::c_prototype() {
    KIV_ASSERT(isPrototype());
    return static_cast<KivPrototype*>(this);
}
