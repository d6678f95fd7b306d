// The room list as a module of the Unsuspending group: it owns the network
// library's room-list handle and its user finder while the SDK is
// Unsuspending or higher.
#pragma once

#include "pellnet/finduserapi.h"
#include "pellnet/roomapi.h"
#include "quib/core/base/base.h"

namespace Quib {

class RoomListModule final : public Module {
  public:
    RoomListModule();
    ~RoomListModule() override;
    LobbyRoomlistRefT* GetHandle() const { return m_pHandle; }
    LobbyFindUserRefT* GetFinder() const { return m_pFinder; }

  private:
    LobbyRoomlistRefT* m_pHandle;
    LobbyFindUserRefT* m_pFinder;
};

// The user finder of the Unsuspending group, or null (reported).
LobbyFindUserRefT* GetLobbyFindUserApi();

// The handle without a report when it is missing.
LobbyRoomlistRefT* LookupRoomListApi();

}  // namespace Quib
