// Printing and checking the game parameters of an extension (career,
// gamecast, net radio). The facade's constructor lets the host fill its
// record, then lists it under "\nPrinting <Record>:" with one line per field,
// then checks every field in order; an unset field is reported as
// "<Record>: [<field>] not set" with the expression "GameParam::Valid(<field>)"
// and the check goes on with the next field.
//
//     PrintGameParamHeading("CareerGameParameters");
//     QUIB_PRINT_GAME_PARAM(m_uCareerParametersMaxStatbooks);
//     QUIB_VALIDATE_GAME_PARAM("CareerGameParameters", m_uCareerParametersMaxStatbooks);
#pragma once

#include <cstdint>

#include "quib/core/gameparams/game_param.h"

namespace Quib {
namespace GameParam {

// "\t %-50s = [%u]" for unsigned values, "\t %-50s = [%s]" for the others:
// "true" or "false", the text, "<not set>" for an unset value and "<null>"
// for a null text.
template <class T>
void PrintValue(const char* name, T value);
template <>
void PrintValue<uint32_t>(const char* name, uint32_t value);
template <>
void PrintValue<GameParamBool>(const char* name, GameParamBool value);
template <>
void PrintValue<const char*>(const char* name, const char* value);
template <>
void PrintValue<int32_t>(const char* name, int32_t value);

}  // namespace GameParam

// "\nPrinting <recordName>:".
void PrintGameParamHeading(const char* recordName);
// Reports the field when it is not valid; answers `valid`.
bool ValidateGameParam(const char* recordName, const char* fieldName, bool valid);

}  // namespace Quib

#define QUIB_PRINT_GAME_PARAM(field) ::Quib::GameParam::PrintValue(#field, field)
#define QUIB_VALIDATE_GAME_PARAM(record, field) ::Quib::ValidateGameParam(record, #field, ::Quib::GameParam::Valid(field))
