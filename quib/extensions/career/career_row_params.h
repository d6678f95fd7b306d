// The parameter text of a statbook row: fields separated by '|'. Field 0 is
// the row's kind ("~" an administrative row, else a format code, '!' first
// for an extended item); the further fields are integers whose meaning
// belongs to the reader.
#pragma once

#include <cstdint>

namespace Quib {

// Copies field `index` into the buffer, or `fallback` when there is no
// such field. Answers the length, or -1 when it does not fit (the buffer
// then holds the cut field, terminated).
int32_t CareerParamField(const char* params, int32_t index, char* buffer, int32_t size, const char* fallback);

// Field 0 is exactly "~".
bool IsCareerAdminParams(const char* params);

// The integer of a text ("-1" style; leading blanks and sign allowed).
int32_t CareerParamInt(const char* text);

}  // namespace Quib
