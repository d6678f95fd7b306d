// Construction and cancellation of an operation.
#include "quib/core/operation/operation_concrete.h"

#include <cinttypes>

#include "quib/core/operation/operation_manager.h"

namespace Quib {

OperationConcrete::OperationConcrete(uint32_t deadline, OperationStrategy* strategy)
    : m_uDeadline(deadline), m_pStrategy(strategy) {
    m_DebugClient.Print(1, "OperationConcrete::OperationConcrete - constructing %08" PRIXPTR " - pStrat %08" PRIXPTR,
                        reinterpret_cast<uintptr_t>(this), reinterpret_cast<uintptr_t>(strategy));
}

OperationConcrete::~OperationConcrete() {
    m_DebugClient.Print(1, "OperationConcrete::OperationConcrete - destructing %08" PRIXPTR " - pStrat %08" PRIXPTR,
                        reinterpret_cast<uintptr_t>(this), reinterpret_cast<uintptr_t>(m_pStrategy.Get()));
    m_pStrategy = nullptr;
}

void OperationConcrete::Cancel() {
    if (m_bCancelled) return;
    m_bCancelled = true;
    // The strategy or the manager may drop the last other reference.
    RefPtr<OperationConcrete> self(this);
    // A strategy whose target went is not called again.
    if (OperationStrategy* strategy = m_pStrategy; strategy != nullptr && !strategy->HasLostTarget())
        strategy->OperationCancel(this);
    if (OperationManagerConcrete* manager = GetOperationManagerConcrete()) manager->RemoveOperation(this);
}

}  // namespace Quib
