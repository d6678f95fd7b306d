// LobbyRoomAdaptor: "QUIB_LobbyRoomAdaptor", the lobby room screen's script
// interface over ILobbyRoom. Registered in the Front End state only.
#pragma once

#include "quibinterface/common/adaptors/base_online_adaptor.h"
#include "quibinterface/trell_api_helper/get_data_collections.h"
#include "quibinterface/trell_api_helper/set_data_collections.h"

class ILobbyRoom;

class LobbyRoomAdaptor final : public BaseOnlineAdaptor {
  public:
    static constexpr int32_t kMethodCount = 9;

    LobbyRoomAdaptor();
    ~LobbyRoomAdaptor() override;

    const char* GetExtObjectName() override { return "QUIB_LobbyRoomAdaptor"; }
    void RegisterMethods() override;
    void SetServiceInterface(QuibServiceBase* service) override;
    void ClearServiceInterface() override;

    static LobbyRoomAdaptor* s_pInstance;

    CSetInt32Vector m_Int32Vector;
    CSetStringVector m_StringVector;
    CSetDataValue m_SetValue;
    CSetDataCollection m_Object;
    CSetDataCollectionVector m_Objects;
    CGetDataValue m_GetValue;
    ILobbyRoom* m_pILobby = nullptr;
};
