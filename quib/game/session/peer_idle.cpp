// The peer connections' part in the game sessions' life.
#include "quib/game/session/peer_idle.h"

#include "quib/core/base/memory_util.h"
#include "quib/game/session/game_links.h"

namespace Quib {

namespace {
// Null until a function is installed, and the hand-over then does nothing; installing null
// switches it off again.
PersistentSessionHandOver g_pHandOver = nullptr;
}

// Without a connection API there are no links to wait for; an 'idle' answer of 0 is the one that
// means busy.
bool ArePeerLinksIdle() {
    ConnApiRefT* connApi = GetGameConnApi();
    return connApi == nullptr || ConnApiStatus(connApi, MakeFourCharId('i', 'd', 'l', 'e'), nullptr, 0) != 0;
}

void SetPersistentSessionHandOver(PersistentSessionHandOver handOver) { g_pHandOver = handOver; }

void HandOverToPersistentSession(GameSessionConcrete* session) {
    if (g_pHandOver != nullptr && session != nullptr) g_pHandOver(session);
}

}  // namespace Quib
