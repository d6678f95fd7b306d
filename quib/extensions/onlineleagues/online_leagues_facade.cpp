// The online-leagues facade; see online_leagues_facade.h.
#include "quib/extensions/onlineleagues/online_leagues_facade.h"

#include "quib/core/base/debug_report.h"
#include "quib/core/base/game_facade.h"
#include "quib/core/dictionary/dictionary.h"
#include "quib/core/facade/facade.h"
#include "quib/core/util/safe_string.h"
#include "quib/lobby/lobby_persistent.h"

namespace Quib {
namespace {

OnlineLeaguesFacadeConcrete* s_pInstance = nullptr;

LobbyPersistentConcrete* Persistent() {
    Facade* facade = Facade::GetInstance();
    return facade != nullptr ? dynamic_cast<LobbyPersistentConcrete*>(facade->GetLobbyPersistent()) : nullptr;
}

}  // namespace

void OnlineLeaguesFacadeConcrete::CreateFacade() {
    QUIB_CHECK_AS(s_pInstance == NULL, "OnlineLeaguesFacadeConcrete::GetInstance() == NULL",
                  "Can't create an instance when one exists.");
    new (__FILE__, __LINE__, 0, GetPersistentMemoryStrategy()) OnlineLeaguesFacadeConcrete();
}

void OnlineLeaguesFacadeConcrete::DestroyFacade() {
    if (!QUIB_CHECK_AS(s_pInstance != NULL, "OnlineLeaguesFacadeConcrete::GetInstance() != NULL",
                       "Can't destroy an instance that doesn't exist."))
        return;
    delete s_pInstance;
}

OnlineLeaguesFacadeConcrete* OnlineLeaguesFacadeConcrete::GetInstance() {
    QUIB_CHECK_AS(s_pInstance != NULL, "OnlineLeaguesFacadeConcrete::GetInstance() != NULL",
                  "Instance of OnlineLeaguesFacade has not been created.");
    return s_pInstance;
}

OnlineLeaguesFacadeConcrete* OnlineLeaguesFacadeConcrete::GetInstanceIfAny() { return s_pInstance; }

OnlineLeaguesFacadeConcrete::OnlineLeaguesFacadeConcrete() {
    QUIB_CHECK_AS(s_pInstance == NULL, "s_pInstance == NULL", "Singleton being constructed when it already exists.");
    s_pInstance = this;
    if (Facade* facade = Facade::GetInstance()) facade->AddStateObserver(this);
}

OnlineLeaguesFacadeConcrete::~OnlineLeaguesFacadeConcrete() {
    QUIB_CHECK_AS(s_pInstance == this, "s_pInstance == this",
                  "Singleton being destructed when it isn't the singleton instance.");
    if (Facade* facade = Facade::GetInstance()) facade->RemoveStateObserver(this);
    // A pending mark dies with the facade.
    if (LobbyPersistentConcrete* persistent = Persistent()) persistent->RemoveReportObserver(this);
    m_pManager = nullptr;
    if (s_pInstance == this) s_pInstance = nullptr;
}

void OnlineLeaguesFacadeConcrete::StateChanging(int32_t oldState, int32_t newState) {
    if (oldState > QUIB_STATE_SUSPENDED && newState < QUIB_STATE_UNSUSPENDING) m_pManager = nullptr;
}

void OnlineLeaguesFacadeConcrete::StateChanged(int32_t oldState, int32_t newState) {
    if (oldState <= QUIB_STATE_SUSPENDED && newState >= QUIB_STATE_UNSUSPENDING)
        m_pManager = AutoRelease(new (__FILE__, __LINE__, 0, GetDefaultMemoryStrategy()) OnlineLeaguesManagerConcrete());
}

void OnlineLeaguesFacadeConcrete::SetGameReportLeagueId(const char* leagueId) {
    StringnCopyTerminated(m_strLeagueId, leagueId != nullptr ? leagueId : "", sizeof m_strLeagueId);
    if (LobbyPersistentConcrete* persistent = Persistent()) persistent->AddReportObserver(this);
}

void OnlineLeaguesFacadeConcrete::GameSessionReporting(Dictionary* report) {
    if (report != nullptr) {
        report->SetString("OLID", m_strLeagueId);
        report->SetInteger("GTYP", 1);
    }
    if (LobbyPersistentConcrete* persistent = Persistent()) persistent->RemoveReportObserver(this);
}

}  // namespace Quib
