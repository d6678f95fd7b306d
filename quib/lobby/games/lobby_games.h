// The lobby's game requests. Hosting and matchup go through the network
// library's game manager and end only when the lobby has placed the user in
// the game and announced it; look-up and search are lobby requests whose
// answers become game session summaries. Game thread only.
#pragma once

#include <cstdint>

#include "quib/core/base/base.h"
#include "quib/core/base/ref_ptr.h"
#include "quib/core/container/list.h"
#include "quib/core/dictionary/dictionary_concrete.h"
#include "quib/core/operation/operation_target.h"
#include "quib/game/session/game_session.h"

namespace Quib {

class LobbyRoom;
class LobbySetupParticipant;
class Operation;

namespace LobbyGames {
inline constexpr int32_t GAME_MODE_ANY = -1;
inline constexpr uint32_t DNF_ANY = 100;
inline constexpr uint32_t LEVEL_ANY = 100;
inline constexpr uint32_t kMaxSearchResults = 100;
}  // namespace LobbyGames

// Failure codes of hosting.
enum LobbyCreateGameFailure : int32_t {
    CREATE_GAME_UNDEFINED = 0,
    // The lobby placed us in no game within the deadline.
    CREATE_GAME_TIMED_OUT = 1,
    CREATE_GAME_NOT_SENT = 6,
    CREATE_GAME_NO_PERMISSION = 7,
    CREATE_GAME_NOT_FOUND = 8,
    // The lobby's record of the new game disagreed with itself.
    CREATE_GAME_BAD_RECORD = 9,
};

// Failure codes of look-ups and searches.
enum LobbySearchGameFailure : int32_t {
    SEARCH_GAME_UNDEFINED = 0,
    SEARCH_GAME_CANCELLED = 2,
    SEARCH_GAME_NOT_SENT = 3,
    SEARCH_GAME_NO_PERMISSION = 4,
};

// Failure codes of a matchup.
enum LobbyMatchupFailure : int32_t {
    MATCHUP_UNDEFINED = 0,
    MATCHUP_ENDED = 2,
    MATCHUP_NOT_SENT = 4,
    MATCHUP_NO_PERMISSION = 5,
    MATCHUP_UNKNOWN_ROOM = 6,
};

class LobbyCreateGameCallback : public OperationTarget {
  public:
    virtual void LobbyCreateGameSuccess(GameSession* session) = 0;
    virtual void LobbyCreateGameFailure(int32_t code) = 0;
    virtual ~LobbyCreateGameCallback() = default;
};

class LobbySearchGameCallback : public OperationTarget {
  public:
    virtual void LobbySearchGameResult(List<GameSessionSummary>* games) = 0;
    virtual void LobbySearchGameFailure(int32_t code) = 0;
    virtual ~LobbySearchGameCallback() = default;
};

class LobbyMatchupCallback : public OperationTarget {
  public:
    virtual void LobbyMatchupSent() = 0;
    virtual void LobbyMatchupSuccess(GameSession* session) = 0;
    virtual void LobbyMatchupFailure(int32_t code) = 0;
    virtual ~LobbyMatchupCallback() = default;
};

class LobbyCancelMatchupCallback : public OperationTarget {
  public:
    virtual void LobbyMatchupCancelled() = 0;
    virtual void LobbyMatchupMatched() = 0;
    virtual void LobbyCancelMatchupFailure(int32_t code) = 0;
    virtual ~LobbyCancelMatchupCallback() = default;
};

// A game to host: the session's create-game record and its guests.
struct LobbyCreateGameParams : CreateGameParams {
    static constexpr uint32_t kGuestNameSize = 13;
    uint32_t uGuestCount = 0;
    const char (*pGuestNames)[kGuestNameSize] = nullptr;
};

struct SearchGameParameters {
    int32_t iGameMode = 0;  // not sent
    const char* strName = nullptr;
    int32_t iRankedFilter = -1;  // 0 ranked only, 1 unranked only, else any
    uint32_t uStartIndex = 0;
    uint32_t uResultCount = LobbyGames::kMaxSearchResults;
    uint32_t uMinimumSize = 0;
    uint32_t uMaximumSize = 0;
    uint32_t uCustomFlags = 0;
    uint32_t uCustomMask = 0;
    LobbyRoom* pRoom = nullptr;
    uint32_t uMaximumDnf = 0;
    uint32_t uLevelRange = 0;
    Dictionary* pSearchParameters = nullptr;
    bool bPrivate = false;
    bool bGameServer = false;
    bool bHostMigration = false;
};

class MatchupParameters : public Base {
  public:
    MatchupParameters() = default;
    ~MatchupParameters() override = default;

    int32_t iGameMode = 0;
    int32_t iMatchupMode = 2;
    const char* strType = nullptr;
    int32_t iRankedFilter = -1;
    uint32_t uMinimumUsers = 0;
    uint32_t uMaximumUsers = 0;
    uint32_t uMaximumPrimaryUsers = 0;
    uint32_t uPrivateSlots = 0;
    uint32_t uCustomFlags = 0;
    uint32_t uCustomMask = 0;
    uint32_t uMaximumDnf = 0;
    uint32_t uLevelRange = 0;
    bool bGameServer = false;
    bool bHostMigration = false;
    int32_t iRoom = 0;
    RefPtr<DictionaryConcrete> pMatchupGameParameters;
    RefPtr<DictionaryConcrete> pCreateGameParameters;
};

namespace LobbyGames {

Operation* CreateGame(const LobbyCreateGameParams* parameters, LobbyCreateGameCallback* callback);
Operation* JoinGameById(int32_t id, LobbySearchGameCallback* callback);
Operation* JoinGameByName(const char* name, LobbySearchGameCallback* callback);
Operation* JoinGameBySession(const char* session, LobbySearchGameCallback* callback);
// With game server set, the record's sizes are raised by the extra seat.
Operation* SearchGames(SearchGameParameters* parameters, bool async, LobbySearchGameCallback* callback);
void CancelGameSearch();
Operation* Matchup(const MatchupParameters* parameters, LobbyMatchupCallback* callback);
Operation* EndSearch(LobbyCancelMatchupCallback* callback);

}  // namespace LobbyGames

// The rematch step: runs the last matchup again (matchup mode 1, without the
// level, DNF and password keys) and ends when the user is placed or nothing
// is left to wait for; `done` is called once at the end.
LobbySetupParticipant* CreateLobbyRematch(MatchupParameters* last, void (*done)(void* context), void* context);

// Wires the games into the modules beside them: the rematch step of the
// persistent lobby and its test for a match kept through the suspension, the
// current game for invitations and the session an accepted invitation hands
// to the lobby login slot.
void InstallLobbyGames();

}  // namespace Quib
