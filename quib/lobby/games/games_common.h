// What the game requests share: the local user's game from the lobby's
// 'self' record, the game manager and connection handles with their 'idle'
// answers, the player slots, the region times, and the wait until the lobby
// has placed the user in a game and announced it.
#pragma once

#include <cstdint>

#include "pellnet/gamemanager.h"
#include "quib/lobby/lobby_message_observer.h"

namespace Quib {

class Dictionary;
class MemoryStrategy;

namespace GamesDetail {

inline constexpr uint32_t kUserMessage = PELL_FOURCC('u', 's', 'e', 'r');
inline constexpr uint32_t kGameMessage = PELL_FOURCC('g', 'a', 'm', 'e');

int32_t SelfGameId();
GameManagerRefT* GameManager();
void ControlGameManager(uint32_t selector, int32_t value);
// The connection layers are ready: the peer connections are idle and the
// game manager is in a game.
bool ConnectionsReady();
void SetPlayerSlots(int32_t publicSlots, int32_t privateSlots);
// The persistent lobby's region response times, or null.
const char* RegionTimes();
bool HasMultiplayerPermission();
MemoryStrategy* LobbyMemory();
int32_t CurrentGameSessionId();  // -1 without a current session
bool HasCurrentGameSession();
void AddDispatchHandler(LobbyMessageObserver* handler, uint32_t type);
void RemoveDispatchHandler(LobbyMessageObserver* handler, uint32_t type);
// Reports the first reserved key that `dictionary` holds.
void CheckReservedKeys(Dictionary* dictionary, const char* const* keys, uint32_t count, const char* owner);

// The wait of hosting and matchup for the user's placement in the new game.
class GamePlacement final : public LobbyMessageObserver {
  public:
    ~GamePlacement() override { StopListening(); }
    // `newId` is the created game (-1 when unknown), `beforeId` the user's
    // game before the request.
    void Begin(int32_t newId, int32_t beforeId);
    void StopListening();
    void LobbyMessageReceived(uint32_t type, int32_t status, const char* text) override;

    bool IsPlaced() const { return m_bUserInGame && m_bGameAnnounced; }
    bool IsGameGone() const { return m_bGameGone; }
    int32_t GetGoneCode() const { return m_iGoneCode; }
    bool IsListening() const { return m_bListeningUser || m_bListeningGame; }

  private:
    int32_t m_iNewId = -1;
    int32_t m_iBeforeId = 0;
    bool m_bListeningUser = false;
    bool m_bListeningGame = false;
    bool m_bUserInGame = false;
    bool m_bGameAnnounced = false;
    bool m_bGameGone = false;
    int32_t m_iGoneCode = 0;
};

}  // namespace GamesDetail
}  // namespace Quib
