// The strategies' shared behaviour.
#include "quib/core/operation/operation.h"

#include "quib/core/base/debug_report.h"
#include "quib/core/base/facade_link.h"

namespace Quib {

void OperationStrategy::OperationTimeout(Operation*) { QUIB_FAIL("false", "Unhandled operation timeout."); }

NetworkOperationStrategy::NetworkOperationStrategy() : m_pActivity(GetNetworkActivityListener()) {
    if (m_pActivity != nullptr) m_pActivity->NetworkActivityBegin();
}

NetworkOperationStrategy::~NetworkOperationStrategy() {
    if (m_pActivity != nullptr) m_pActivity->NetworkActivityEnd();
}

}  // namespace Quib
