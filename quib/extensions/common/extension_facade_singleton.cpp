/*
 * Checks the singleton rules of the extension facades and reports each violation in the words of
 * the class concerned. The checks only report and answer; stopping is up to the caller.
 */
#include "quib/extensions/common/extension_facade_singleton.h"

#include "quib/core/base/debug_report.h"
#include "quib/core/util/safe_string.h"

namespace Quib {
namespace {

// "<Class>::GetInstance() == NULL" and its sisters.
bool Check(bool passed, const char* className, const char* comparison, const char* format, const char* argument) {
    // The expression is built only on failure. For "CareerFacadeConcrete" and "==" it reads
    // "CareerFacadeConcrete::GetInstance() == NULL". The format must take exactly one string, the
    // argument.
    if (passed) return true;
    char expression[128];
    Snprintf(expression, sizeof expression, "%s::GetInstance() %s NULL", className, comparison);
    ReportFailure(kSeverityAssertion, expression, __FILE__, __LINE__, format, argument);
    return false;
}

}  // namespace

bool CheckExtensionFacadeAbsent(const void* instance, const char* className) {
    return Check(instance == nullptr, className, "==", "%s", "Can't create an instance when one exists.");
}

bool CheckExtensionFacadePresent(const void* instance, const char* className) {
    return Check(instance != nullptr, className, "!=", "%s", "Can't destroy an instance that doesn't exist.");
}

bool CheckExtensionFacadeCreated(const void* instance, const char* className, const char* facadeName) {
    return Check(instance != nullptr, className, "!=", "Instance of %s has not been created.", facadeName);
}

bool CheckSingletonConstruct(const void* instance) {
    return QUIB_CHECK_AS(instance == nullptr, "s_pInstance == NULL", "Singleton being constructed when it already exists.");
}

// Compares against the object being destroyed, so it also fails when a second construction has
// overwritten the instance pointer. The expression is a parameter because it is only text for the
// report.
bool CheckSingletonDestruct(const void* instance, const void* self, const char* expression) {
    return QUIB_CHECK_AS(instance == self, expression,
                         "Singleton being destructed when it isn't the singleton instance.");
}

}  // namespace Quib
