// The interfaces through which the persistent lobby hands out what the lobby
// server pushes and what the lobby reports when a game ends.
#pragma once

#include <cstdint>
#include "quib/core/operation/operation_target.h"

namespace Quib {

class Dictionary;

// One lobby message: its four-character type, the status code (0 or a
// four-character code) and the tag-field text (never null).
class LobbyMessageObserver {
  public:
    virtual void LobbyMessageReceived(uint32_t type, int32_t status, const char* text) = 0;
    virtual ~LobbyMessageObserver() = default;
};

class GameSessionReportObserver {
  public:
    virtual void GameSessionReporting(Dictionary* report) = 0;
    virtual ~GameSessionReportObserver() = default;
};

// The reply of a custom lobby command.
class LobbyCommandCallback : public OperationTarget {
  public:
    virtual void LobbyCommandReply(uint32_t kind, int32_t error, Dictionary* reply) = 0;
    virtual void LobbyCommandFailed(int32_t code) = 0;
    virtual ~LobbyCommandCallback() = default;
};

// Four characters of a code for log lines: '?' for a byte outside 32..122,
// and for the top byte whenever the code lies outside 0x20000000..0x7AFFFFFF.
// `out` holds five bytes.
void FourCharText(uint32_t code, char (&out)[5]);

}  // namespace Quib
