// The online-leagues facade; see online_leagues_facade.h.
#include "quib/extensions/onlineleagues/online_leagues_facade.h"

#include "quib/core/base/debug_report.h"
#include "quib/core/base/game_facade.h"
#include "quib/extensions/common/extension_facade_singleton.h"
#include "quib/core/dictionary/dictionary.h"
#include "quib/core/facade/facade.h"
#include "quib/core/util/safe_string.h"
#include "quib/lobby/lobby_persistent.h"

namespace Quib {

void OnlineLeaguesFacadeConcrete::CreateFacade() {
    CreateExtensionFacade<OnlineLeaguesFacadeConcrete>(s_pInstance, "OnlineLeaguesFacadeConcrete", __FILE__, __LINE__);
}

void OnlineLeaguesFacadeConcrete::DestroyFacade() { DestroyExtensionFacade<OnlineLeaguesFacadeConcrete>(s_pInstance, "OnlineLeaguesFacadeConcrete"); }

OnlineLeaguesFacadeConcrete* OnlineLeaguesFacadeConcrete::GetInstance() {
    return GetExtensionFacade<OnlineLeaguesFacadeConcrete>(s_pInstance, "OnlineLeaguesFacadeConcrete", "OnlineLeaguesFacade");
}

OnlineLeaguesFacadeConcrete* OnlineLeaguesFacadeConcrete::GetInstanceIfAny() { return s_pInstance; }

OnlineLeaguesFacadeConcrete::OnlineLeaguesFacadeConcrete() {
    CheckSingletonConstruct(s_pInstance);
    s_pInstance = this;
    if (Facade* facade = Facade::GetInstance()) facade->AddStateObserver(this);
}

OnlineLeaguesFacadeConcrete::~OnlineLeaguesFacadeConcrete() {
    CheckSingletonDestruct(s_pInstance, this);
    if (Facade* facade = Facade::GetInstance()) facade->RemoveStateObserver(this);
    // A pending mark dies with the facade.
    RemoveMatchReportObserver(this);
    m_pManager = nullptr;
    if (s_pInstance == this) s_pInstance = nullptr;
}

void OnlineLeaguesFacadeConcrete::CreateManager() { m_pManager = NewExtensionManager<OnlineLeaguesManagerConcrete>(__FILE__, __LINE__); }

void OnlineLeaguesFacadeConcrete::ReleaseManager() { m_pManager = nullptr; }

void OnlineLeaguesFacadeConcrete::SetGameReportLeagueId(const char* leagueId) {
    StringnCopyTerminated(m_strLeagueId, leagueId != nullptr ? leagueId : "", sizeof m_strLeagueId);
    if (LobbyPersistentConcrete* persistent = GetLobbyPersistent()) persistent->AddReportObserver(this);
}

void OnlineLeaguesFacadeConcrete::GameSessionReporting(Dictionary* report) {
    if (report != nullptr) {
        report->SetString("OLID", m_strLeagueId);
        report->SetInteger("GTYP", 1);
    }
    RemoveMatchReportObserver(this);
}

}  // namespace Quib
