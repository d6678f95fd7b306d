// The interactive-leagues facade; see interactive_leagues_facade.h.
#include "quib/extensions/interactiveleagues/interactive_leagues_facade.h"

#include "quib/core/base/debug_report.h"
#include "quib/core/base/game_facade.h"
#include "quib/extensions/common/extension_facade_singleton.h"
#include "quib/core/container/list.h"
#include "quib/core/dictionary/dictionary.h"
#include "quib/core/facade/facade.h"
#include "quib/core/util/safe_string.h"
#include "quib/game/peer/game_session_persistent.h"
#include "quib/game/peer/peer_connection_manager.h"
#include "quib/game/session/game_user.h"
#include "quib/lobby/lobby_persistent.h"

namespace Quib {
namespace {

// Adds the league's schedule, game and team fields to a match report. SetGameReportInfo stores the
// texts and registers the object with the lobby as a report observer; GameSessionReporting later
// writes them into the report and unregisters, so they serve one report. The object also observes
// the SDK's state from construction to destruction, and its manager is created and released
// through the two observer overrides.
constexpr uint32_t kReportedNameSize = 32;

// The name of user `index` of the game session in progress, or null.
const char* SessionUser(uint32_t index) {
    // Each step allows for a missing object, since a report can be made with no session left;
    // dynamic_cast turns a null or an unrelated type into null, which falls through to the end.
    // The name returned is the user's own, not a copy.
    Facade* facade = Facade::GetInstance();
    auto* peers = facade != nullptr ? dynamic_cast<PeerConnectionManager*>(facade->GetPeerConnectionManager()) : nullptr;
    auto* session = peers != nullptr ? dynamic_cast<GameSessionPersistent*>(peers->GetCurrentGameSession()) : nullptr;
    List<GameUser>* users = session != nullptr ? session->GetUserList() : nullptr;
    if (users == nullptr || index >= users->GetNumberOfElements()) return nullptr;
    GameUser* user = users->GetElementAt(index);
    return user != nullptr ? user->GetName() : nullptr;
}

}  // namespace

void InteractiveLeaguesFacadeConcrete::CreateFacade() {
    CreateExtensionFacade<InteractiveLeaguesFacadeConcrete>(s_pInstance, "InteractiveLeaguesFacadeConcrete", __FILE__, __LINE__);
}

void InteractiveLeaguesFacadeConcrete::DestroyFacade() { DestroyExtensionFacade<InteractiveLeaguesFacadeConcrete>(s_pInstance, "InteractiveLeaguesFacadeConcrete"); }

InteractiveLeaguesFacadeConcrete* InteractiveLeaguesFacadeConcrete::GetInstance() {
    return GetExtensionFacade<InteractiveLeaguesFacadeConcrete>(s_pInstance, "InteractiveLeaguesFacadeConcrete", "InteractiveLeaguesFacade");
}

// Hands out the pointer with no check, so it is null before the facade is made and after it is
// destroyed.
InteractiveLeaguesFacadeConcrete* InteractiveLeaguesFacadeConcrete::GetInstanceIfAny() { return s_pInstance; }

InteractiveLeaguesFacadeConcrete::InteractiveLeaguesFacadeConcrete() {
    // This has to see the pointer before the next line overwrites it, or a second instance could
    // not be told from the first.
    CheckSingletonConstruct(s_pInstance);
    s_pInstance = this;
    if (Facade* facade = Facade::GetInstance()) facade->AddStateObserver(this);
}

// Both registrations are undone here, because a match report may still be pending when the facade
// goes; the lobby would otherwise keep a dangling observer.
InteractiveLeaguesFacadeConcrete::~InteractiveLeaguesFacadeConcrete() {
    CheckSingletonDestruct(s_pInstance, this);
    if (Facade* facade = Facade::GetInstance()) facade->RemoveStateObserver(this);
    RemoveMatchReportObserver(this);
    if (s_pInstance == this) s_pInstance = nullptr;
    m_pManager = nullptr;
}

void InteractiveLeaguesFacadeConcrete::CreateManager() { m_pManager = NewExtensionManager<InteractiveLeaguesManagerConcrete>(__FILE__, __LINE__); }

// Drops only the facade's own reference; the getters return null from here until the next
// CreateManager.
void InteractiveLeaguesFacadeConcrete::ReleaseManager() { m_pManager = nullptr; }

// Texts set again before a report replace the earlier ones. Without a lobby they are stored, but
// no observer is registered by this call.
void InteractiveLeaguesFacadeConcrete::SetGameReportInfo(const char* scheduleId, const char* gameId,
                                                         const char* myUserName, const char* myTeam,
                                                         const char* otherUserName, const char* otherTeam) {
    // Taking the array by reference lets the compiler reject a field of another size. A null text
    // becomes an empty one, so no value from an earlier match survives.
    auto copy = [](char (&field)[kFieldSize], const char* text) {
        StringnCopyTerminated(field, text != nullptr ? text : "", kFieldSize);
    };
    copy(m_strScheduleId, scheduleId);
    copy(m_strGameId, gameId);
    copy(m_strMyUserName, myUserName);
    copy(m_strMyTeam, myTeam);
    copy(m_strOtherUserName, otherUserName);
    copy(m_strOtherTeam, otherTeam);
    if (LobbyPersistentConcrete* persistent = GetLobbyPersistent()) persistent->AddReportObserver(this);
}

void InteractiveLeaguesFacadeConcrete::GameSessionReporting(Dictionary* report) {
    if (report != nullptr) {
        report->SetString("ILSID", m_strScheduleId);
        report->SetString("ILGID", m_strGameId);
        // A report kept after the connection (and the session) went names
        // the match's players itself.
        char reported[2][kReportedNameSize] = {};
        report->GetString("NAME0", "", reported[0], int32_t(sizeof reported[0]));
        report->GetString("NAME1", "", reported[1], int32_t(sizeof reported[1]));
        // The live session's names take precedence; those read from the report fill in only where
        // the session has none.
        const char* user0 = SessionUser(0);
        const char* user1 = SessionUser(1);
        if (user0 == nullptr && reported[0][0] != '\0') user0 = reported[0];
        if (user1 == nullptr && reported[1][0] != '\0') user1 = reported[1];
        PrintText("GameSessionReporting User 0: '%s'\n", user0 != nullptr ? user0 : "");
        PrintText("GameSessionReporting User 1: '%s'\n", user1 != nullptr ? user1 : "");
        PrintText("GameSessionReporting My User Name: '%s'\n", m_strMyUserName);
        PrintText("GameSessionReporting Other User Name: '%s'\n", m_strOtherUserName);
        const bool mine = Facade::IsSameUser(user0, m_strMyUserName);
        report->SetString("TEAM0", mine ? m_strMyTeam : m_strOtherTeam);
        report->SetString("TEAM1", mine ? m_strOtherTeam : m_strMyTeam);
    }
    // Stands outside the null test, so a call without a report also ends the registration.
    RemoveMatchReportObserver(this);
}

}  // namespace Quib
