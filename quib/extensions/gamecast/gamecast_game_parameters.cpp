// The registration of the host's gamecast side.
#include "quib/extensions/gamecast/gamecast_game_parameters.h"

#include "quib/core/base/debug_report.h"

namespace Quib {
namespace {

// Holds the one pointer through which the SDK finds the host's gamecast side, set by the base
// constructor and cleared by the destructor. It owns nothing.
GamecastGameFacade* s_pGamecastGameFacade = nullptr;

}  // namespace

GamecastGameFacade* GamecastGameFacade::GetInstance() { return s_pGamecastGameFacade; }

GamecastGameFacade::GamecastGameFacade() {
    QUIB_CHECK(s_pGamecastGameFacade == NULL, "Attempt to create singleton when it is already active.");
    s_pGamecastGameFacade = this;
}

GamecastGameFacade::~GamecastGameFacade() {
    // An instance that is no longer the registered one leaves the pointer alone.
    if (s_pGamecastGameFacade == this) s_pGamecastGameFacade = nullptr;
}

}  // namespace Quib
