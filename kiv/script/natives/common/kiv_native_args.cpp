// Argument access and result values for native methods.
#include "kiv/script/natives/common/kiv_native_args.h"

#include "kiv/script/value/kiv_number.h"
#include "kiv/script/value/kiv_simple_value.h"
#include "kiv/script/value/kiv_string_value.h"
#include "kiv/script/value/kiv_value_runtime.h"
#include "kiv/script/value/kiv_value_statics.h"

namespace KivNative {

// Arguments are read through the getParam hook, after a check against the call's own count;
// without that check an index past the end would reach stack values that do not belong to this
// call. Null comes back for a negative index, an index at or past count, or when no hook is
// installed.
KivValue* Arg(int32_t count, int32_t index) {
    if (index < 0 || index >= count) return nullptr;
    const KivInterpreterHooks& hooks = KivGetInterpreterHooks();
    return hooks.getParam != nullptr ? hooks.getParam(index) : nullptr;
}

// The fallback covers a null from Arg and nothing else: ArgInteger(1, 1, -1) asks for a second
// argument of a one-argument call and gives -1, while a present undefined value still goes through
// toInteger.
int32_t ArgInteger(int32_t count, int32_t index, int32_t fallback) {
    const KivValue* value = Arg(count, index);
    return value != nullptr ? value->toInteger() : fallback;
}

float ArgFloat(int32_t count, int32_t index, float fallback) {
    const KivValue* value = Arg(count, index);
    return value != nullptr ? value->toFloat() : fallback;
}

// The text starts empty and toString fills it when the argument is present, so the caller cannot
// tell a missing argument from an empty one.
VyStringC ArgText(int32_t count, int32_t index) {
    VyStringC text;
    if (const KivValue* value = Arg(count, index)) value->toString(text);
    return text;
}

KivValue* Undefined() { return KivValueStatics::Undefined(); }

// A refused allocation answers the undefined value: callers never get null.
static KivValue* OrUndefined(KivValue* value) { return value != nullptr ? value : Undefined(); }

KivValue* NewInteger(int32_t value) { return OrUndefined(KivInteger::Create(value)); }
KivValue* NewFloat(float value) { return OrUndefined(KivFloat::Create(value)); }
KivValue* NewBoolean(bool value) { return OrUndefined(KivBoolean::Create(value)); }
KivValue* NewString(const char* text) { return OrUndefined(KivString::Create(text)); }
KivValue* NewString(const VyStringC& text) { return OrUndefined(KivString::Create(text)); }

}  // namespace KivNative
