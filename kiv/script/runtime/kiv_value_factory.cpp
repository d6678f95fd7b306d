// Value factory and value helpers.
#include "kiv/script/runtime/kiv_value_factory.h"

#include <cstdarg>
#include <cstring>

#include "kiv/script/core/kiv_assert.h"
#include "kiv/script/natives/array/kiv_array.h"
#include "kiv/script/string/vy_string.h"
#include "kiv/script/value/kiv_native_hash.h"
#include "kiv/script/value/kiv_number.h"
#include "kiv/script/value/kiv_simple_value.h"
#include "kiv/script/value/kiv_string_value.h"
#include "kiv/script/value/kiv_value_statics.h"

namespace KivValueFactory {

KivValue* CreateString(const char* text) {
    KIV_ASSERT_AS(text != nullptr, "szValue != NULL");
    return text != nullptr ? KivString::Create(text) : nullptr;
}

KivValue* CreateStringFormatted(const char* format, ...) {
    KIV_ASSERT_AS(format != nullptr, "szFormat != NULL");
    if (format == nullptr) return nullptr;
    VyStringC text;
    va_list arguments;
    va_start(arguments, format);
    text.VSprintf(format, arguments);
    va_end(arguments);
    return KivString::Create(text);
}

KivValue* CreateInteger(int32_t value) { return KivInteger::Create(value); }
KivValue* CreateFloat(float value) { return KivFloat::Create(value); }
KivValue* CreateBoolean(bool value) { return KivBoolean::Create(value); }

KivValue* CreateArray(int32_t count, KivValue* const* values) {
    KIV_ASSERT_AS(count <= 0 || values != nullptr, "pKivValue != NULL");
    if (count > 0 && values == nullptr) return nullptr;
    return KivArray::Create(count > 0 ? count : 0, values);
}

KivValue* GetUndefined() { return KivValueStatics::Undefined(); }

}  // namespace KivValueFactory

namespace KivValueHelper {

namespace {

KivArray* AsArray(KivValue* value) {
    return value != nullptr && value->isArray() ? static_cast<KivArray*>(value) : nullptr;
}

// The member of a value with a member table of its own, or null.
KivValue* OwnMember(KivValue* value, const char* name) {
    if (value == nullptr || name == nullptr || !value->ContainsNativeHashVirtual()) return nullptr;
    KivNativeHash* hash = value->GetNativeHashVirtual();
    return hash != nullptr ? hash->Lookup(VyStringC(name)) : nullptr;
}

KivValue* ArrayMember(KivValue* array, const char* name) { return AsArray(array) != nullptr ? OwnMember(array, name) : nullptr; }

KivValue* Element(KivValue* array, int32_t index) {
    KivArray* a = AsArray(array);
    return a != nullptr ? a->GetAt(index) : nullptr;
}

bool ToInteger(const KivValue* v, int32_t* out) {
    KIV_ASSERT_AS(out != nullptr, "pOutInteger != NULL");
    if (v == nullptr || out == nullptr) return false;
    *out = v->toInteger();
    return true;
}
bool ToFloat(const KivValue* v, float* out) {
    KIV_ASSERT_AS(out != nullptr, "pOutFloat != NULL");
    if (v == nullptr || out == nullptr) return false;
    *out = v->toFloat();
    return true;
}
bool ToBool(const KivValue* v, bool* out) {
    KIV_ASSERT_AS(out != nullptr, "pOutBool != NULL");
    if (v == nullptr || out == nullptr) return false;
    *out = v->toBool();
    return true;
}
bool ToText(const KivValue* v, char* buffer, size_t size) {
    KIV_ASSERT_AS(buffer != nullptr, "pOutString != NULL");
    if (v == nullptr || buffer == nullptr || size == 0) return false;
    v->toString(buffer, size);
    return true;
}

}  // namespace

bool GetIntegerMember(KivValue* value, const char* name, int32_t* out) { return ToInteger(OwnMember(value, name), out); }
bool GetFloatMember(KivValue* value, const char* name, float* out) { return ToFloat(OwnMember(value, name), out); }
bool GetBoolMember(KivValue* value, const char* name, bool* out) { return ToBool(OwnMember(value, name), out); }
bool GetStringMember(KivValue* value, const char* name, char* buffer, size_t size) {
    return ToText(OwnMember(value, name), buffer, size);
}

bool GetIntegerElement(KivValue* array, int32_t index, int32_t* out) { return ToInteger(Element(array, index), out); }
bool GetFloatElement(KivValue* array, int32_t index, float* out) { return ToFloat(Element(array, index), out); }
bool GetBoolElement(KivValue* array, int32_t index, bool* out) { return ToBool(Element(array, index), out); }
bool GetStringElement(KivValue* array, int32_t index, char* buffer, size_t size) {
    return ToText(Element(array, index), buffer, size);
}

bool GetIntegerArrayMember(KivValue* array, const char* name, int32_t* out) {
    return ToInteger(ArrayMember(array, name), out);
}
bool GetFloatArrayMember(KivValue* array, const char* name, float* out) { return ToFloat(ArrayMember(array, name), out); }
bool GetBoolArrayMember(KivValue* array, const char* name, bool* out) { return ToBool(ArrayMember(array, name), out); }
bool GetStringArrayMember(KivValue* array, const char* name, char* buffer, size_t size) {
    return ToText(ArrayMember(array, name), buffer, size);
}

KivValue* GetMember(KivValue* value, const char* name) {
    KIV_ASSERT_AS(value != nullptr, "pValue != NULL");
    return OwnMember(value, name);
}

KivValue* GetMember(KivValue* value, const VyStringC& name) { return GetMember(value, name.c_str()); }

KivValue* GetElement(KivValue* array, int32_t index) { return Element(array, index); }

void SetElement(KivValue* array, int32_t index, KivValue* value) {
    if (KivArray* a = AsArray(array)) a->SetAt(index, value);
}

int32_t GetArrayLength(KivValue* array) {
    KivArray* a = AsArray(array);
    return a != nullptr ? a->GetLength() : 0;
}

}  // namespace KivValueHelper
