// The host's kick of a game user: a lobby 'gset' request with KICK.
#pragma once

namespace Quib {

class GameUserConcrete;
class GameUserKickCallback;
class Operation;

// The request's operation, or null when none could start.
Operation* StartGameUserKick(GameUserConcrete* user, GameUserKickCallback* callback);

}  // namespace Quib
