// The callbacks of the career's asynchronous loads: success with the object
// that finished, failure with a code. The codes:
//   0 a server or network error (a request that could not start, a failed
//     slot other than "no statbook"),
//   1 the player has no statbook (for trophies: the lobby answered 'iper'),
//   2 a load already runs on this object,
//   4 a single load timed out,
//   5 the local user may not see this player's statbook.
#pragma once

#include <cstdint>
#include "quib/core/operation/operation_target.h"

namespace Quib {

enum CareerFailure : int32_t {
    CAREER_FAILURE_ERROR = 0,
    CAREER_FAILURE_NO_STATBOOK = 1,
    CAREER_FAILURE_BUSY = 2,
    CAREER_FAILURE_TIMEOUT = 4,
    CAREER_FAILURE_NOT_VISIBLE = 5,
};

template <class Loaded>
class CareerCallback : public OperationTarget {
  public:
    virtual void CareerLoadSuccess(Loaded* loaded) = 0;
    virtual void CareerLoadFailure(int32_t code) = 0;
    virtual ~CareerCallback() = default;
};

class CareerStatbookConcrete;
class CareerSpreadsheetConcrete;
class CareerDynamicLayoutConcrete;
class CareerCompareConcrete;
class CareerTrophiesConcrete;

using CareerStatbookCallback = CareerCallback<CareerStatbookConcrete>;
using CareerSpreadsheetCallback = CareerCallback<CareerSpreadsheetConcrete>;
using CareerDynamicLayoutCallback = CareerCallback<CareerDynamicLayoutConcrete>;
using CareerCompareCallback = CareerCallback<CareerCompareConcrete>;
using CareerTrophiesCallback = CareerCallback<CareerTrophiesConcrete>;

}  // namespace Quib
