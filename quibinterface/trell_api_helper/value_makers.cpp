/*
 * Makes runtime values from plain C++ ones and copies a string value's text back out into a fixed
 * buffer. The number, boolean, object and array makers hand straight on to the runtime's own
 * creation calls, while the string makers create an empty string first and then fill it. When no
 * string can be made, they answer the runtime's undefined value, so their callers get no null
 * pointer from that failure.
 */
#include "quibinterface/trell_api_helper/value_makers.h"

#include <cstring>

#include "kiv/script/natives/array/kiv_array.h"
#include "kiv/script/value/kiv_ext_object.h"
#include "kiv/script/value/kiv_number.h"
#include "kiv/script/value/kiv_simple_value.h"
#include "kiv/script/value/kiv_string_value.h"
#include "quibinterface/trell_api_helper/collection_check.h"

KivValue* MakeBoolValue(bool value) { return KivBoolean::Create(value); }
KivValue* MakeIntValue(int32_t value) { return KivInteger::Create(value); }
KivValue* MakeFloatValue(float value) { return KivFloat::Create(value); }

KivValue* MakeStringValue(const char* text) {
    KivString* made = KivString::Create();
    if (made != nullptr) made->cpy(text != nullptr ? text : "");
    return made != nullptr ? static_cast<KivValue*>(made) : KivExtObject::GetUndefinedValue();
}

KivValue* MakeStringValue(const VyStringC& text) {
    KivString* made = KivString::Create();
    if (made != nullptr) made->cpy(text);
    return made != nullptr ? static_cast<KivValue*>(made) : KivExtObject::GetUndefinedValue();
}

KivValue* MakeEmptyStringValue() { return MakeStringValue(""); }

KivObject* MakeObjectValue() { return KivExtObject::CreateNewKivObject(); }

KivArray* MakeArrayValue() { return KivArray::Create(); }

void CopyKivValueStringToUTF8(const KivValue* kivValue, char* utf8, uint32_t maxOut) {
    constexpr const char* kFunction = "CopyKivValueStringToUTF8";
    // A null value does not return here, because the buffer must still be checked and set to the
    // empty text.
    const bool valueOk = TRELL_CHECK(kivValue != nullptr, "kivValue != NULL", kFunction);
    if (!TRELL_CHECK(utf8 != nullptr, "utf8 != NULL", kFunction)) return;
    if (!TRELL_CHECK(maxOut != 0, "maxOut != 0", kFunction)) return;
    utf8[0] = '\0';
    if (!valueOk || kivValue->isUndefined() || !kivValue->isString()) return;
    const KivString* string = const_cast<KivValue*>(kivValue)->c_string();
    if (string == nullptr) return;
    const VyStringC& text = string->GetInternalString();
    size_t length = static_cast<size_t>(text.GetLength());
    // One byte is kept for the terminator: with maxOut 8, a text of 10 bytes gives 7 bytes and the
    // zero at utf8[7].
    if (length > maxOut - 1) length = maxOut - 1;
    std::memcpy(utf8, text.c_str(), length);
    utf8[length] = '\0';
}
