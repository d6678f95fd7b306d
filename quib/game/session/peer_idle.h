// What the game sessions ask of the peer connections: whether their links
// are settled, and taking over the current game when the session manager
// goes during a match. The peer connection manager installs the hand-over.
#pragma once

namespace Quib {

class GameSessionConcrete;

// True when there is no connection API or it reports 'idle'.
bool ArePeerLinksIdle();

using PersistentSessionHandOver = void (*)(GameSessionConcrete* session);
void SetPersistentSessionHandOver(PersistentSessionHandOver handOver);
// Runs the installed hand-over, if any.
void HandOverToPersistentSession(GameSessionConcrete* session);

}  // namespace Quib
