// How an online-leagues request reports its end: once, success or a
// failure code (the codes of each request are listed where it starts).
#pragma once

#include <cstdint>
#include "quib/core/operation/operation_target.h"

namespace Quib {

class OnlineLeaguesCallback : public OperationTarget {
  public:
    virtual void OnSuccess() = 0;
    virtual void OnFailure(int32_t code) = 0;
    virtual ~OnlineLeaguesCallback() = default;
};

}  // namespace Quib
