// An operation is a strategy that knows how to make progress, wrapped in an
// Operation handle that the operation manager runs once per frame until the
// strategy says it is finished, its deadline passes or somebody cancels it.
// The slots of both interfaces keep this order. Whatever a strategy points
// at and may go first is held through an OperationTargetLink
// (operation_target.h).
#pragma once

#include "quib/core/base/base.h"
#include "quib/core/base/facade_link.h"

namespace Quib {

class Operation : public Base {
  public:
    ~Operation() override = default;
    // Once only: the strategy's OperationCancel, then removal from the manager.
    virtual void Cancel() = 0;
};

class OperationStrategy : public Base {
  public:
    ~OperationStrategy() override = default;
    // True while the work goes on.
    virtual bool OperationProcess(Operation* operation) = 0;
    // The deadline passed; the default reports that nobody handles it.
    virtual void OperationTimeout(Operation* operation);
    virtual void OperationCancel(Operation* operation) = 0;

    // Something this strategy links to (operation_target.h) went: its
    // operation ends as failed and the strategy is not called again.
    bool HasLostTarget() const { return m_bTargetLost; }

  private:
    friend class OperationTarget;
    void MarkTargetLost() { m_bTargetLost = true; }

    bool m_bTargetLost = false;
};

// A strategy whose whole life counts as network activity.
class NetworkOperationStrategy : public OperationStrategy {
  public:
    NetworkOperationStrategy();
    ~NetworkOperationStrategy() override;

  private:
    // The listener that was told of the beginning hears of the end.
    NetworkActivityListener* m_pActivity;
};

}  // namespace Quib
