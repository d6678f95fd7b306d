// What the game sessions use of modules created beside them: lobby messages,
// the lobby's current room and region text, and the connection API of the
// peer connections. Each comes through a link that its owner installs; until
// then the defaults below stand in (messages straight from the facade's
// lobby handle, no current room, no regions, no connection API).
#pragma once

#include <cstdint>

#include "pellnet/connapi.h"

namespace Quib {

class Base;
class Dictionary;

// A rematch of the match that just ended, as the persistent session builds
// it; the lobby turns it into its matchup parameters.
struct GameRematchParameters {
    Dictionary* pParameters = nullptr;  // held by the caller while the call runs
    int32_t iGameMode = 0;
    int32_t iRankedFilter = 1;  // 0: ranked games only
    uint32_t uMinimumUsers = 0;
    uint32_t uMaximumUsers = 0;
    uint32_t uPrivateSlots = 0;
    uint32_t uCustomFlags = 0;
    uint32_t uCustomMask = 0;
    uint32_t uMaximumDnf = 100;
    uint32_t uLevelRange = 100;
    bool bGameServer = false;
    int32_t iRoomId = 0;
};

class GameLobbyMessageObserver {
  public:
    virtual void LobbyMessageReceived(uint32_t type, const char* text) = 0;

  protected:
    ~GameLobbyMessageObserver() = default;
};

class GameLobbyLink {
  public:
    // Registrations are per message type; an observer may hold several.
    virtual bool AddMessageObserver(uint32_t type, GameLobbyMessageObserver* observer) = 0;
    virtual void RemoveMessageObserver(uint32_t type, GameLobbyMessageObserver* observer) = 0;
    virtual bool HasCurrentRoom() = 0;
    // The lobby room of that identifier, or null.
    virtual Base* FindRoom(int32_t roomId) = 0;
    // The comma-separated region values, or "".
    virtual const char* GetRegionText() = 0;
    // A match report is about to go out: the report observers of the
    // persistent lobby add their data to it.
    virtual void NotifyGameSessionReporting(Dictionary* report) {}
    // A match is under way between these players (the names of users 0 and
    // 1; the reporter is the local user), started at `startTime` (the game
    // record's time): should its session be gone when the game reports it,
    // the report still finds its players and its match.
    virtual void NoteMatchPlayers(const char* reporter, const char* name0, const char* name1, uint32_t startTime,
                                  const char* auth) {}
    // The persistent lobby keeps the rematch for the next matchup.
    virtual void SetRematchParameters(const GameRematchParameters& parameters) {}

  protected:
    ~GameLobbyLink() = default;
};

// Null restores the default link.
void SetGameLobbyLink(GameLobbyLink* link);
GameLobbyLink* GetGameLobbyLink();
// The default link, for installed links that hand it what they cannot serve.
GameLobbyLink* GetDefaultGameLobbyLink();

void SetGameConnApi(ConnApiRefT* connApi);
ConnApiRefT* GetGameConnApi();

}  // namespace Quib
