// The registration of the host's rosters side.
#include "quib/extensions/rosters/roster_strategy.h"

#include "quib/core/base/debug_report.h"

namespace Quib {
namespace {

// Keeps one pointer to the live host facade, set by its constructor and cleared by its destructor,
// so lookups give null outside that lifetime.
RostersGameFacade* s_pRostersGameFacade = nullptr;

}  // namespace

RostersGameFacade* RostersGameFacade::GetInstance() { return s_pRostersGameFacade; }

RostersGameFacade::RostersGameFacade() {
    QUIB_CHECK(s_pRostersGameFacade == NULL, "Attempt to create singleton when it is already active.");
    s_pRostersGameFacade = this;
}

RostersGameFacade::~RostersGameFacade() {
    // An instance that is not the registered one leaves the pointer alone.
    if (s_pRostersGameFacade == this) s_pRostersGameFacade = nullptr;
}

}  // namespace Quib
