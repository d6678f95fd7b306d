// ILobbyRoom: what the lobby room screen asks of the room the user is in: its
// metadata and players, the sort order, room chat and leaving.
#pragma once

#include <cstdint>

#include "quibinterface/common/adaptors/quib_service_base.h"

class ISetDataCollection;
class ISetDataCollectionVector;
class ISetDataValue;

class ILobbyRoom : public QuibServiceBase {
  public:
    ~ILobbyRoom() override = default;
    virtual void Initialize() = 0;
    // Nothing is written outside a room.
    virtual void GetCurrentRoomMeta(ISetDataCollection* out) = 0;
    virtual const char* GetSortLabel() = 0;
    virtual void CycleSortCriteria(bool forward) = 0;
    virtual void GetPlayerList(ISetDataCollectionVector* out) = 0;
    virtual void LeaveChatRoom() = 0;
    virtual void SendChatMessage(const char* text) = 0;
    // The current room's display name, or "".
    virtual void GetCurrentRoomName(ISetDataValue* out) = 0;
};
