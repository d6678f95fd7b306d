// Plain functions through which the host and the script binding layer make
// script values and read members and elements of script objects. New values
// follow the usual reference rules (a value nobody takes a reference to goes
// at the next release point). Failed preconditions are reported and the
// function returns its failure value.
#pragma once

#include <cstddef>
#include <cstdint>

class KivValue;
class KivArray;
class VyStringC;

namespace KivValueFactory {
KivValue* CreateString(const char* text);
KivValue* CreateStringFormatted(const char* format, ...) __attribute__((format(printf, 1, 2)));
KivValue* CreateInteger(int32_t value);
KivValue* CreateFloat(float value);
KivValue* CreateBoolean(bool value);
// `count` values stored as elements 0..count-1; count 0 makes an empty array.
KivValue* CreateArray(int32_t count, KivValue* const* values);
KivValue* GetUndefined();
}  // namespace KivValueFactory

namespace KivValueHelper {
// Members of a value with a member table of its own.
bool GetIntegerMember(KivValue* value, const char* name, int32_t* out);
bool GetFloatMember(KivValue* value, const char* name, float* out);
bool GetBoolMember(KivValue* value, const char* name, bool* out);
bool GetStringMember(KivValue* value, const char* name, char* buffer, size_t size);
// Elements of an array.
bool GetIntegerElement(KivValue* array, int32_t index, int32_t* out);
bool GetFloatElement(KivValue* array, int32_t index, float* out);
bool GetBoolElement(KivValue* array, int32_t index, bool* out);
bool GetStringElement(KivValue* array, int32_t index, char* buffer, size_t size);
// Named members of an array.
bool GetIntegerArrayMember(KivValue* array, const char* name, int32_t* out);
bool GetFloatArrayMember(KivValue* array, const char* name, float* out);
bool GetBoolArrayMember(KivValue* array, const char* name, bool* out);
bool GetStringArrayMember(KivValue* array, const char* name, char* buffer, size_t size);

KivValue* GetMember(KivValue* value, const char* name);
KivValue* GetMember(KivValue* value, const VyStringC& name);
// The element, the undefined value outside the array, null for no array.
KivValue* GetElement(KivValue* array, int32_t index);
void SetElement(KivValue* array, int32_t index, KivValue* value);
int32_t GetArrayLength(KivValue* array);
}  // namespace KivValueHelper
