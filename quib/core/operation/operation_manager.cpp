// The operation table: creation with deadlines, removal, and the per-frame
// pass. Game's thread only.
#include "quib/core/operation/operation_manager.h"

#include "pellnet/nettick.h"
#include "quib/core/base/debug_report.h"
#include "quib/core/base/facade_link.h"
#include "quib/core/base/game_facade.h"
#include "quib/core/operation/operation_concrete.h"

namespace Quib {

OperationManagerConcrete* GetOperationManagerConcrete() {
    // OperationManagerConcrete is the only implementation of the interface.
    return static_cast<OperationManagerConcrete*>(GetOperationManager());
}

OperationManagerConcrete::~OperationManagerConcrete() { CancelAll(); }

void OperationManagerConcrete::CancelAll() {
    for (RefPtr<OperationConcrete>& slot : m_aOperations) {
        RefPtr<OperationConcrete> operation = slot;
        if (operation != nullptr) {
            operation->Cancel();
            // Cancel reaches the facade's manager, which need not be this one
            // (the facade unregisters it before releasing it). Dropping the
            // strategy here breaks the loop with strategies that hold their
            // own operation, as lobby requests do, which would leak both.
            operation->m_pStrategy = nullptr;
        }
        slot = nullptr;
    }
}

Operation* OperationManagerConcrete::CreateOperation(uint32_t timeout, OperationStrategy* strategy,
                                                     MemoryStrategy* memory) {
    if (timeout != 0 && timeout <= kSecondsLikeTimeout)
        QUIB_FAIL("uTimeout > 300", "Timeout value specified in seconds, should be milliseconds (%d)",
                  static_cast<int>(timeout));
    uint32_t deadline = 0;
    if (timeout != 0) {
        deadline = static_cast<uint32_t>(NetConnElapsed()) + timeout;
        // 0 means "no deadline": a sum that wraps to it lands one tick later.
        if (deadline == 0) deadline = 1;
    }
    if (memory == nullptr) memory = GetDefaultMemoryStrategy();
    OperationConcrete* operation = new (__FILE__, __LINE__, 1, memory) OperationConcrete(deadline, strategy);
    if (operation == nullptr) return nullptr;

    for (RefPtr<OperationConcrete>& slot : m_aOperations) {
        if (slot != nullptr) continue;
        slot = operation;
        return operation;
    }
    QUIB_FAIL("false", "Operation list full");
    // Never run: fail it now so its starter is not left waiting. The
    // collector frees it (and drops the strategy) unless the caller keeps it.
    AutoRelease(operation);
    operation->m_bCancelled = true;
    if (strategy != nullptr) strategy->OperationCancel(operation);
    return operation;
}

void OperationManagerConcrete::RemoveOperation(Operation* operation) {
    for (RefPtr<OperationConcrete>& slot : m_aOperations) {
        if (slot == nullptr || static_cast<Operation*>(slot.Get()) != operation) continue;
        // Dropping the strategy may drop the strategy's own reference to the
        // operation; the slot and this local keep it until the end.
        RefPtr<OperationConcrete> held = slot;
        held->m_pStrategy = nullptr;
        slot = nullptr;
        return;
    }
    QUIB_WARN("false", "Attempting to abort an unknown operation.");
}

void OperationManagerConcrete::Process() {
    for (RefPtr<OperationConcrete>& slot : m_aOperations) {
        // A local reference, so a removal during this step cannot delete it.
        RefPtr<OperationConcrete> operation = slot;
        if (operation == nullptr) continue;
        RefPtr<OperationStrategy> strategy = operation->m_pStrategy;
        if (strategy != nullptr && strategy->HasLostTarget()) {
            // What it points at went: it ends as failed, and nothing of the
            // strategy runs again (its destructor aside).
            operation->m_bCancelled = true;
            if (slot == operation) RemoveOperation(operation);
            continue;
        }
        bool running = strategy != nullptr && strategy->OperationProcess(operation);
        if (operation->m_bCancelled) running = false;
        if (running && operation->m_uDeadline != 0 &&
            static_cast<int32_t>(operation->m_uDeadline - static_cast<uint32_t>(NetConnElapsed())) <= 0) {
            strategy->OperationTimeout(operation);
            running = false;
        }
        // Cancelled or otherwise removed during the step: already gone.
        if (!running && slot == operation) RemoveOperation(operation);
    }
}

uint32_t OperationManagerConcrete::GetOperationCount() const {
    uint32_t count = 0;
    for (const RefPtr<OperationConcrete>& slot : m_aOperations) count += slot != nullptr ? 1 : 0;
    return count;
}

}  // namespace Quib
