// The operation manager: a fixed table of running operations, processed once
// per frame in slot order.
#pragma once

#include <cstdint>

#include "quib/core/base/base.h"
#include "quib/core/base/ref_ptr.h"
#include "quib/core/operation/operation.h"
#include "quib/core/operation/operation_concrete.h"

namespace Quib {

class MemoryStrategy;

class OperationManager : public Module {
  public:
    ~OperationManager() override = default;
    // `timeout` in milliseconds, 0 for none; a null memory strategy means
    // the SDK's default one.
    virtual Operation* CreateOperation(uint32_t timeout, OperationStrategy* strategy, MemoryStrategy* memory) = 0;
};

class OperationManagerConcrete : public OperationManager {
  public:
    static constexpr uint32_t MAXIMUM_OPERATIONS = 24;
    // Time-outs up to this look like seconds and are reported.
    static constexpr uint32_t kSecondsLikeTimeout = 300;

    OperationManagerConcrete() = default;
    // Cancels every operation still held, in slot order.
    ~OperationManagerConcrete() override;

    // The operation holds a reference to the strategy. With every slot in
    // use it is reported and fails at once: it is marked cancelled and its
    // strategy's OperationCancel runs, so the caller always hears of an
    // outcome; it is handed to the garbage collector instead of a slot.
    Operation* CreateOperation(uint32_t timeout, OperationStrategy* strategy, MemoryStrategy* memory) override;
    // Drops the operation's strategy and empties its slot.
    void RemoveOperation(Operation* operation);
    // Cancels every operation still held, in slot order, and drops their
    // strategies.
    void CancelAll();
    // One pass over the table; see operation_manager.cpp.
    void Process();

    uint32_t GetOperationCount() const;

  private:
    RefPtr<OperationConcrete> m_aOperations[MAXIMUM_OPERATIONS];
};

// The facade's operation manager as the one implementation, or null.
OperationManagerConcrete* GetOperationManagerConcrete();

}  // namespace Quib
