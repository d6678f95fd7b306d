// The lobby's requests about users: whether a user is online, a private
// message, and the user's own lobby flags.
#pragma once

#include <cstdint>

namespace Quib {

class LobbyOnlineStateCallback {
  public:
    virtual void LobbyUserOnline(const char* replyText) = 0;
    virtual void LobbyUserOffline(bool unknownUser) = 0;
    virtual ~LobbyOnlineStateCallback() = default;
};

class LobbySendMessageCallback {
  public:
    virtual void LobbyMessageSent() = 0;
    virtual void LobbyMessageFailure(int32_t code) = 0;
    virtual ~LobbySendMessageCallback() = default;
};

}  // namespace Quib
