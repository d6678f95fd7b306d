// ProductUpdateManagerStrategy: one product update as an SDK operation. It
// runs a fixed chain of steps (find the directories, clean up, fetch the
// description, download, apply patches, deploy, clean up) and waits about
// two seconds at the end of each phase, so the screens can show it.
#pragma once

#include <cstdint>

#include "quib/core/base/ref_ptr.h"
#include "quib/core/debug/debug_client.h"
#include "quib/core/operation/operation.h"
#include "quib/productupdate/product_update_info.h"

namespace Quib {

class MemoryStrategy;
class ProductUpdateObserver;
class ProductUpdateManagerStrategy;

// One step of the chain.
class ProductUpdateStage : public Base {
  public:
    enum Result : int32_t { kRunning = 0, kSuccess = 1, kFailure = 2 };
    ProductUpdateStage(ProductUpdateManagerStrategy* manager, uint32_t number, int32_t phase, const char* className);
    ~ProductUpdateStage() override;
    virtual int32_t Process() = 0;
    uint32_t GetNumber() const { return m_uNumber; }
    int32_t GetPhase() const { return m_iPhase; }

  protected:
    ProductUpdateManagerStrategy* m_pManager;
    DebugClient m_DebugClient{"ProductUpdateModule"};
    int32_t m_iState = 0;

  private:
    uint32_t m_uNumber;
    int32_t m_iPhase;
    const char* m_strClassName;
};

// The step after `current` (null: the first), or null after the last.
ProductUpdateStage* ProductUpdateStageFactory(ProductUpdateManagerStrategy* manager, ProductUpdateStage* current);

class ProductUpdateManagerStrategy final : public OperationStrategy {
  public:
    static constexpr uint32_t kPhaseDelayMs = 2001;
    // The whole update's bound, each of its downloads bounded on its own too.
    static constexpr uint32_t kTimeoutMs = 60u * 60u * 1000u;
    enum State : int32_t { kStart, kRunning, kDelaying, kSucceeded, kFailed };

    ProductUpdateManagerStrategy(ProductUpdateObserver* observer, MemoryStrategy* heap);
    ~ProductUpdateManagerStrategy() override;

    bool OperationProcess(Operation* operation) override;
    void OperationTimeout(Operation* operation) override;
    void OperationCancel(Operation* operation) override;

    ProductUpdateInfo& GetInfo() { return m_Info; }
    ProductUpdateObserver* GetObserver() { return m_pObserver; }
    MemoryStrategy* GetHeap() { return m_pHeap; }
    // A failing step says why; the first cause holds.
    void SetFailureCause(int32_t cause) {
        if (m_iCause == 0) m_iCause = cause;
    }
    int32_t GetFailureCause() const { return m_iCause; }

  private:
    DebugClient m_DebugClient{"ProductUpdateModule"};
    int32_t m_iState = kStart;
    ProductUpdateObserver* m_pObserver;
    RefPtr<ProductUpdateStage> m_pStep;
    ProductUpdateInfo m_Info;
    MemoryStrategy* m_pHeap;
    uint32_t m_uPhaseStart = 0;
    int32_t m_iCause = 0;
};

}  // namespace Quib
