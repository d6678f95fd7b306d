/*
 * Prints game parameters as aligned lines and reports those that were not set, using Valid in the
 * printing to tell a set value from an unset one.
 */
#include "quib/extensions/common/extension_game_params.h"

#include "quib/core/base/debug_report.h"
#include "quib/core/util/safe_string.h"

namespace Quib {
namespace {

constexpr const char kNotSet[] = "<not set>";

// The text is passed as an argument, not as the format, so percent signs in a value print
// unchanged.
void Line(const char* name, const char* text) { PrintText("\t %-50s = [%s]", name, text); }

}  // namespace

namespace GameParam {

template <>
void PrintValue<uint32_t>(const char* name, uint32_t value) {
    if (Valid(value))
        PrintText("\t %-50s = [%u]", name, value);
    else
        Line(name, kNotSet);
}

template <>
void PrintValue<int32_t>(const char* name, int32_t value) {
    if (Valid(value))
        PrintText("\t %-50s = [%d]", name, value);
    else
        Line(name, kNotSet);
}

template <>
void PrintValue<GameParamBool>(const char* name, GameParamBool value) {
    // Validity is tested first, since an unset value that is not zero would otherwise print as
    // "true".
    Line(name, !Valid(value) ? kNotSet : value != 0 ? "true" : "false");
}

template <>
void PrintValue<const char*>(const char* name, const char* value) {
    // A null text can only print as "<null>" if Valid accepts it; otherwise the line says "<not
    // set>".
    Line(name, !Valid(value) ? kNotSet : value == nullptr ? "<null>" : value);
}

}  // namespace GameParam

void PrintGameParamHeading(const char* recordName) { PrintText("\nPrinting %s:", recordName); }

// The caller has already evaluated the validity; the names serve only the report.
bool ValidateGameParam(const char* recordName, const char* fieldName, bool valid) {
    if (valid) return true;
    char expression[128];
    Snprintf(expression, sizeof expression, "GameParam::Valid(%s)", fieldName);
    ReportFailure(kSeverityAssertion, expression, __FILE__, __LINE__, "%s: [%s] not set", recordName, fieldName);
    return false;
}

}  // namespace Quib
