// The room list as a module of the Unsuspending group: it owns the network
// library's room-list handle while the SDK is Unsuspending or higher.
#pragma once

#include "pellnet/roomapi.h"
#include "quib/core/base/base.h"

namespace Quib {

class RoomListModule final : public Module {
  public:
    RoomListModule();
    ~RoomListModule() override;
    LobbyRoomlistRefT* GetHandle() const { return m_pHandle; }

  private:
    LobbyRoomlistRefT* m_pHandle;
};

// The handle without a report when it is missing.
LobbyRoomlistRefT* LookupRoomListApi();

}  // namespace Quib
