// ILobbyList: what the lobby list screen asks of the lobby: populations, the
// room categories and their rooms, entering and creating rooms.
#pragma once

#include <cstdint>

#include "quibinterface/common/adaptors/quib_service_base.h"

class ISetInt32Vector;
class ISetDataCollectionVector;
class IGetDataValue;

class ILobbyList : public QuibServiceBase {
  public:
    ~ILobbyList() override = default;
    virtual void Initialize() = 0;
    // Entry 0: users in the lobby; entry 1: the server count of the lobby.
    virtual void GetPopulations(ISetInt32Vector* out) = 0;
    // One record per visible category.
    virtual void GetLobbyListMeta(ISetDataCollectionVector* out) = 0;
    // One record per room of the category; nothing for an unknown category.
    virtual void GetCategoryMeta(int32_t categoryId, ISetDataCollectionVector* out) = 0;
    virtual const char* GetRoomHost(int32_t categoryId, int32_t roomId) = 0;
    // `password` may be null.
    virtual void EnterRoom(int32_t categoryId, int32_t roomId, const char* password) = 0;
    virtual void CreateRoom(const char* name, const char* password, int32_t levelRange, int32_t maximumDnf,
                            bool friendsOnly, const char* prefix) = 0;
    virtual void SetCreateRoomValue(const char* key, IGetDataValue* value) = 0;
};
