// The product update's operation: the chain of steps and its phase delays.
#include "quib/productupdate/product_update_strategy.h"

#include "pellnet/nettick.h"
#include "quib/core/base/debug_report.h"
#include "quib/productupdate/product_update_observer.h"
#include "quib/productupdate/product_update_steps.h"

namespace Quib {

// Drives an update as a polled state machine: each call to OperationProcess runs the current step
// once, and a true result asks for another call. When a step succeeds, the factory makes its
// successor; a change of phase, or the end of the chain, goes through a delay state first. Steps
// hold a plain pointer back to the manager, which owns the current one, so a step must go before
// the manager's own data does. The observer hears one final result, after which its pointer is
// cleared.
ProductUpdateStage::ProductUpdateStage(ProductUpdateManagerStrategy* manager, uint32_t number, int32_t phase,
                                       const char* className)
    : m_pManager(manager), m_uNumber(number), m_iPhase(phase), m_strClassName(className) {
    m_DebugClient.Print(0, "%s: Starting up.", m_strClassName);
}

// The class name is kept as a pointer and read again here, so the text given to the constructor
// must outlive the step.
ProductUpdateStage::~ProductUpdateStage() { m_DebugClient.Print(0, "%s: Finished.", m_strClassName); }

ProductUpdateManagerStrategy::ProductUpdateManagerStrategy(ProductUpdateObserver* observer, MemoryStrategy* heap)
    : m_pObserver(observer), m_pHeap(heap) {
    m_DebugClient.Print(0, "ProductUpdateManagerStrategy: Product update starting up.");
}

ProductUpdateManagerStrategy::~ProductUpdateManagerStrategy() {
    // Released by hand because m_Info is declared after m_pStep and would otherwise be destroyed
    // first, while the step could still reach it through its manager pointer.
    m_pStep = nullptr;
    m_DebugClient.Print(0, "ProductUpdateManagerStrategy: Product update finished.");
}

bool ProductUpdateManagerStrategy::OperationProcess(Operation*) {
    const uint32_t now = static_cast<uint32_t>(NetConnElapsed());
    // Starting falls through to the running branch, so the first step is already processed in the
    // first call.
    if (m_iState == kStart) {
        m_pStep = ProductUpdateStageFactory(this, nullptr);
        m_uPhaseStart = now;
        m_iState = m_pStep != nullptr ? kRunning : kFailed;
    }
    if (m_iState == kRunning) {
        const int32_t result = m_pStep->Process();
        if (result == ProductUpdateStage::kSuccess) {
            const int32_t phase = m_pStep->GetPhase();
            // The successor is made while the finished step is still held, since the factory takes
            // that step to find what follows it.
            RefPtr<ProductUpdateStage> next = ProductUpdateStageFactory(this, m_pStep);
            m_pStep = next;
            if (next != nullptr && next->GetPhase() == phase) {
                m_DebugClient.Print(0, "ProductUpdateManagerStrategy: Moving to the next product update stage");
            } else {
                // Also taken when no step is left, so the last phase gets its delay before success
                // is reported.
                m_iState = kDelaying;
            }
        } else if (result == ProductUpdateStage::kFailure) {
            m_iState = kFailed;
            m_pStep = nullptr;
        }
    } else if (m_iState == kDelaying) {
        // Time counts from the start of the phase, not its end: a phase begun at 10000 and done at
        // 10500 is held until 12001, while one that ran five seconds passes at the next call. The
        // unsigned subtraction stays right when the tick counter wraps.
        if (now - m_uPhaseStart < kPhaseDelayMs) {
            m_DebugClient.Print(0, "ProductUpdateManagerStrategy: DELAYING");
        } else {
            m_DebugClient.Print(0, "ProductUpdateManagerStrategy: DELAY COMPLETE");
            if (m_pStep != nullptr) {
                m_uPhaseStart = now;
                m_iState = kRunning;
                m_DebugClient.Print(0, "ProductUpdateManagerStrategy: Moving to the next product update stage");
            } else {
                m_iState = kSucceeded;
            }
        }
    }
    if (m_iState == kSucceeded) {
        m_DebugClient.Print(1, "ProductUpdateManagerStrategy: Success!");
        if (m_pObserver != nullptr) m_pObserver->ProductUpdateSuccess();
        m_pObserver = nullptr;
        return false;
    }
    if (m_iState == kFailed) {
        m_DebugClient.Print(1, "ProductUpdateManagerStrategy: Failure!");
        m_DebugClient.Print(1, "ProductUpdateManagerStrategy: Failure cause [%d]", m_iCause);
        // A failure without a recorded cause, such as a factory that returns no first step, is
        // reported as not installed.
        if (m_pObserver != nullptr)
            m_pObserver->ProductUpdateFailure(PRODUCTUPDATE_FAILED,
                                              m_iCause != 0 ? m_iCause : PRODUCTUPDATE_CAUSE_NOT_INSTALLED);
        m_pObserver = nullptr;
        return false;
    }
    return true;
}

// The step goes first: a patch thread still running reports progress to the
// observer, so it is stopped and joined before the observer is let go.
void ProductUpdateManagerStrategy::OperationCancel(Operation*) {
    m_DebugClient.Print(0, "ProductUpdateManagerStrategy: Cancelled!");
    m_pStep = nullptr;
    ProductUpdateObserver* observer = m_pObserver;
    m_pObserver = nullptr;
    if (observer != nullptr) observer->ProductUpdateFailure(PRODUCTUPDATE_CANCELLED, PRODUCTUPDATE_CAUSE_NONE);
}

void ProductUpdateManagerStrategy::OperationTimeout(Operation*) {
    m_DebugClient.Print(0, "ProductUpdateManagerStrategy: Timeout!");
    m_pStep = nullptr;
    // The member is cleared before the call, so an observer that calls back into the manager finds
    // no observer left to notify twice.
    ProductUpdateObserver* observer = m_pObserver;
    m_pObserver = nullptr;
    if (observer != nullptr) observer->ProductUpdateFailure(PRODUCTUPDATE_TIMEOUT, PRODUCTUPDATE_CAUSE_TIMED_OUT);
}

}  // namespace Quib
