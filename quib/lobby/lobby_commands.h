// The lobby commands and message types the lobby modules use, and the
// custom command operation of the persistent lobby.
#pragma once

#include <cstdint>

#include "pellnet/pellnet_api.h"
#include "quib/core/operation/operation_target.h"
#include "quib/core/operation/tolmo_operation.h"
#include "quib/lobby/lobby_message_observer.h"

namespace Quib {

inline constexpr uint32_t kLobbySele = PELL_FOURCC('s', 'e', 'l', 'e');
inline constexpr uint32_t kLobbyRank = PELL_FOURCC('r', 'a', 'n', 'k');
inline constexpr uint32_t kLobbyPlay = PELL_FOURCC('p', 'l', 'a', 'y');
inline constexpr uint32_t kLobbyGameCreate = PELL_FOURCC('g', 'c', 'r', 'e');
inline constexpr uint32_t kLobbyChat = PELL_FOURCC('c', 'h', 'a', 't');
inline constexpr uint32_t kLobbyMove = PELL_FOURCC('m', 'o', 'v', 'e');
inline constexpr uint32_t kLobbyStat = PELL_FOURCC('s', 't', 'a', 't');
inline constexpr uint32_t kLobbyMesg = PELL_FOURCC('m', 'e', 's', 'g');

class MemoryStrategy;

// A custom command whose reply goes to the caller's callback as a
// dictionary (handed to the collector).
class CustomCommandOperation final : public TolmoOperationAbstract {
  public:
    CustomCommandOperation(uint32_t command, const char* parameters, LobbyCommandCallback* callback,
                           MemoryStrategy* memory);
    void OnError(int32_t errorCode) override;
    bool OnReply(const LobbyMsgT* reply) override;
    void OnCancel() override {}

  private:
    uint32_t m_uCommand;
    OperationTargetLink<LobbyCommandCallback> m_pCallback{this, nullptr};
    MemoryStrategy* m_pMemory;
};

}  // namespace Quib
