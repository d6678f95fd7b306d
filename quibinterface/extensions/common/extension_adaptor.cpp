/*
 * Reports an attempt to terminate an extension whose service isn't set, and passes the test's
 * result back.
 */
#include "quibinterface/extensions/common/extension_adaptor.h"

#include "quib/core/base/debug_report.h"
#include "quib/core/util/safe_string.h"

bool CheckExtensionServiceActive(bool active, const char* interfaceName) {
    if (active) return true;
    char expression[96];
    // For "ICareer" this gives "s_pInstance->m_pICareer != NULL".
    Quib::Snprintf(expression, sizeof expression, "s_pInstance->m_p%s != NULL", interfaceName);
    Quib::ReportFailure(Quib::kSeverityAssertion, expression, __FILE__, __LINE__,
                        "Attempt to terminate %s when it isn't active.", interfaceName);
    return false;
}
