// What the user actions ask of the game sessions, which live above the
// users: the game the local user is in and the games the lobby lists. The
// game session manager answers; the users find it as the facade's module.
#pragma once

#include <cstdint>

namespace Quib {

class UserGameSessions {
  public:
    // True with the identifier when the local user is in a game session.
    virtual bool GetCurrentSession(int32_t* id) = 0;
    // The user of that name plays in the current session.
    virtual bool IsInCurrentSession(const char* name) = 0;
    // The name of the current session's host, or null.
    virtual const char* GetCurrentSessionHost() = 0;
    // A listed game of that identifier is open to joining (its play flag
    // bit 16 clear) and is not the current session.
    virtual bool IsJoinableSession(int32_t id) = 0;

  protected:
    ~UserGameSessions() = default;
};

// The facade's game session manager, or null without one.
UserGameSessions* GetUserGameSessions();

}  // namespace Quib
