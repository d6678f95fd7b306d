#include "quib/extensions/onlineleagues/online_leagues_game_facade.h"

#include "quib/core/base/debug_report.h"

namespace Quib {
namespace {
OnlineLeaguesGameFacade* s_pInstance = nullptr;
}  // namespace

OnlineLeaguesGameFacade::OnlineLeaguesGameFacade() {
    QUIB_CHECK_AS(s_pInstance == nullptr, "s_pInstance == NULL", "Singleton being constructed when it already exists.");
    s_pInstance = this;
}

OnlineLeaguesGameFacade::~OnlineLeaguesGameFacade() {
    if (s_pInstance == this) s_pInstance = nullptr;
}

OnlineLeaguesGameFacade* OnlineLeaguesGameFacade::GetInstance() { return s_pInstance; }

OnlineLeaguesStrategy* GetOnlineLeaguesStrategy() {
    return s_pInstance != nullptr ? s_pInstance->GetOnlineLeaguesStrategy() : nullptr;
}

MemoryStrategy* GetOnlineLeaguesMemoryStrategy() {
    return s_pInstance != nullptr ? s_pInstance->GetOnlineLeaguesMemoryStrategy() : nullptr;
}

}  // namespace Quib
