// What invitations use of modules built on top of the social ones: the
// current game session's identifier and the lobby login slot that takes the
// session of an accepted invitation. The module that owns each installs it;
// until then there is no session and the session goes nowhere.
#pragma once

#include <cstdint>

namespace Quib {

// True with the identifier when the local user is in a game session.
using CurrentGameSessionQuery = bool (*)(int32_t* id);
void SetCurrentGameSessionQuery(CurrentGameSessionQuery query);
bool GetCurrentGameSessionId(int32_t* id);

// Takes the session text of an accepted invitation.
using InviteSessionSink = void (*)(const char* sessionId);
void SetInviteSessionSink(InviteSessionSink sink);
void HandInviteSession(const char* sessionId);

}  // namespace Quib
