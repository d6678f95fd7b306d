/*
 * Gives the game requests their view of the lobby, the game manager and the connections, looking
 * each module up again on every call and answering with null, a default or no action when it is
 * absent. GamePlacement builds on these helpers: Begin compares the present state with that before
 * the request and listens only for what is still open. Pushed messages then settle the rest, each
 * handler removing itself once it has its answer. The owner polls the result and must stop
 * listening before the object goes, which the destructor also does.
 */
#include "quib/lobby/games/games_common.h"

#include "pellnet/connapi.h"
#include "pellnet/tagfield.h"
#include "pellnet/wire_values.h"
#include "quib/core/base/debug_report.h"
#include "quib/core/base/facade_link.h"
#include "quib/core/base/game_facade.h"
#include "quib/core/dictionary/dictionary.h"
#include "quib/core/facade/facade.h"
#include "quib/game/session/game_links.h"
#include "quib/game/session/game_session_manager.h"
#include "quib/lobby/lobby_concrete.h"
#include "quib/lobby/lobby_persistent.h"

namespace Quib::GamesDetail {

// 0 stands for no game, and also for a missing lobby or a failed query.
int32_t SelfGameId() {
    LobbyUserT self = {};
    LobbyApiRefT* lobby = GetLobbyHandle();
    if (lobby == nullptr || LobbyApiStatus(lobby, PELL_FOURCC('s', 'e', 'l', 'f'), &self, sizeof self) < 0) return 0;
    return self.iGameId;
}

GameManagerRefT* GameManager() {
    Facade* facade = Facade::GetInstance();
    return facade != nullptr ? facade->GetGameManagerApi() : nullptr;
}

void ControlGameManager(uint32_t selector, int32_t value) {
    if (GameManagerRefT* manager = GameManager()) GameManagerControl(manager, selector, value, 0, nullptr);
}

// The two 'idle' answers read in opposite ways: nonzero means ready for the connections, 0 means
// ready for the game manager. A missing game manager is never ready, while missing connections
// are.
bool ConnectionsReady() {
    ConnApiRefT* connections = GetGameConnApi();
    // Without peer connections there is nothing to wait for.
    const bool connectionsIdle =
        connections == nullptr || ConnApiStatus(connections, PELL_FOURCC('i', 'd', 'l', 'e'), nullptr, 0) != 0;
    GameManagerRefT* manager = GameManager();
    return connectionsIdle && manager != nullptr &&
           GameManagerStatus(manager, PELL_FOURCC('i', 'd', 'l', 'e'), nullptr, 0) == 0;
}

void SetPlayerSlots(int32_t publicSlots, int32_t privateSlots) {
    if (ConnApiRefT* connections = GetGameConnApi())
        ConnApiControl(connections, PELL_FOURCC('s', 'l', 'o', 't'), publicSlots, privateSlots, nullptr);
}

const char* RegionTimes() {
    LobbyPersistentConcrete* persistent = GetLobbyPersistent();
    return persistent != nullptr ? persistent->GetGpsRegionResponseTimes() : nullptr;
}

// This platform has no parental or subscription limits on online play.
bool HasMultiplayerPermission() { return true; }

MemoryStrategy* LobbyMemory() {
    LobbyConcrete* lobby = GetLobby();
    return lobby != nullptr ? lobby->GetMemoryStrategy() : GetDefaultMemoryStrategy();
}

int32_t CurrentGameSessionId() {
    GameSessionManagerConcrete* manager = GetGameSessionManagerConcrete();
    GameSession* session = manager != nullptr ? manager->GetCurrentGameSession() : nullptr;
    return session != nullptr ? session->GetId() : -1;
}

bool HasCurrentGameSession() {
    GameSessionManagerConcrete* manager = GetGameSessionManagerConcrete();
    return manager != nullptr && manager->GetCurrentGameSession() != nullptr;
}

void AddDispatchHandler(LobbyMessageObserver* handler, uint32_t type) {
    if (LobbyPersistentConcrete* persistent = GetLobbyPersistent()) persistent->AddDispatchHandler(handler, type);
}

void RemoveDispatchHandler(LobbyMessageObserver* handler, uint32_t type) {
    if (LobbyPersistentConcrete* persistent = GetLobbyPersistent()) persistent->RemoveDispatchHandler(handler, type);
}

void CheckReservedKeys(Dictionary* dictionary, const char* const* keys, uint32_t count, const char* owner) {
    if (dictionary == nullptr) return;
    // A key that is found does not end the loop; all `count` keys are tested.
    for (uint32_t i = 0; i < count; ++i)
        QUIB_CHECK_AS(!dictionary->KeyExists(keys[i]), "false", "You can't use key %s in your game settings, it is reserved by %s.",
                      keys[i], owner);
}

// ---- GamePlacement ----------------------------------------------------------

void GamePlacement::Begin(int32_t newId, int32_t beforeId) {
    m_iNewId = newId;
    m_iBeforeId = beforeId;
    // The lobby may have moved the user before the reply was handled, so the present state is read
    // first. With new game 50 and earlier game 7, finding 50 settles it, while 0 or 7 means
    // waiting. Any other game counts as placed too, which is how an unknown id of -1 can succeed.
    const int32_t self = SelfGameId();
    if (newId != -1 && self == newId) {
        m_bUserInGame = true;
    } else if (self == 0 || self == beforeId) {
        AddDispatchHandler(this, kUserMessage);
        m_bListeningUser = true;
    } else {
        m_bUserInGame = true;
    }
    const bool current = HasCurrentGameSession();
    const int32_t currentId = CurrentGameSessionId();
    // Waits while there is no session or only the one from before; a current session with another
    // id counts as the announcement.
    if (!current || (currentId != newId && currentId == beforeId)) {
        AddDispatchHandler(this, kGameMessage);
        m_bListeningGame = true;
    } else {
        m_bGameAnnounced = true;
    }
}

void GamePlacement::StopListening() {
    // The flags make a second call harmless.
    if (m_bListeningUser) RemoveDispatchHandler(this, kUserMessage);
    if (m_bListeningGame) RemoveDispatchHandler(this, kGameMessage);
    m_bListeningUser = false;
    m_bListeningGame = false;
}

void GamePlacement::LobbyMessageReceived(uint32_t type, int32_t, const char* text) {
    if (type == kUserMessage && m_bListeningUser) {
        const int32_t game = pellnet::ReadWireValue(TagFieldFind(text, "G"), -1);
        QUIB_CHECK_AS(game != -1, "false", "Game session not found in 'user' data");
        // With new game 50 and earlier game 7, G=50 ends the wait, while G=0 and G=7 leave the
        // handler in place for the next message.
        if ((m_iNewId != -1 && game == m_iNewId) || (game != 0 && game != m_iBeforeId)) {
            m_bUserInGame = true;
            RemoveDispatchHandler(this, kUserMessage);
            m_bListeningUser = false;
        }
    } else if (type == kGameMessage && m_bListeningGame) {
        // The first 'game' message decides: with NAME it announces the game, without NAME the game
        // is gone. Either way the handler is removed.
        if (TagFieldFind(text, "NAME") != nullptr) {
            m_bGameAnnounced = true;
        } else {
            m_bGameGone = true;
            m_iGoneCode = 0;
        }
        RemoveDispatchHandler(this, kGameMessage);
        m_bListeningGame = false;
    }
}

}  // namespace Quib::GamesDetail
