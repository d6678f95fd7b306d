// How an interactive-league load reports its end: once, success or a failure
// code (0 any other failure, 1 not found, 4 time-out or, for a team save,
// no team change left, 5 time-out of a team save).
#pragma once

#include <cstdint>
#include "quib/core/operation/operation_target.h"

namespace Quib {

class InteractiveLeaguesCallback : public OperationTarget {
  public:
    virtual void OnSuccess() = 0;
    virtual void OnFailure(int32_t code) = 0;
    virtual ~InteractiveLeaguesCallback() = default;
};

}  // namespace Quib
