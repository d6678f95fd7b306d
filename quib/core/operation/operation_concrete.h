// The one Operation implementation: a deadline on the network library's
// millisecond clock, the cancelled mark and a counted reference to the
// strategy, which the manager drops when the operation ends.
#pragma once

#include <cstdint>

#include "quib/core/base/ref_ptr.h"
#include "quib/core/debug/debug_client.h"
#include "quib/core/operation/operation.h"

namespace Quib {

class OperationConcrete : public Operation {
  public:
    // `deadline` is absolute (NetConnElapsed), 0 for none.
    OperationConcrete(uint32_t deadline, OperationStrategy* strategy);
    ~OperationConcrete() override;

    void Cancel() override;

    uint32_t GetDeadline() const { return m_uDeadline; }
    bool IsCancelled() const { return m_bCancelled; }
    OperationStrategy* GetStrategy() const { return m_pStrategy; }

  private:
    friend class OperationManagerConcrete;

    DebugClient m_DebugClient{"OperationModule"};
    uint32_t m_uDeadline;
    bool m_bCancelled = false;
    RefPtr<OperationStrategy> m_pStrategy;
};

}  // namespace Quib
