// GameSetupAdaptor: "QUIB_GameSetupAdaptor", the match setup screens' script
// interface over IGameSetup. Registered in the Front End state only.
#pragma once

#include "quibinterface/common/adaptors/base_online_adaptor.h"
#include "quibinterface/trell_api_helper/get_data_collections.h"
#include "quibinterface/trell_api_helper/set_data_collections.h"

class IGameSetup;

class GameSetupAdaptor final : public BaseOnlineAdaptor {
  public:
    static constexpr int32_t kMethodCount = 30;
    static constexpr int32_t kControllerLoginSize = 32;

    GameSetupAdaptor();
    ~GameSetupAdaptor() override;

    const char* GetExtObjectName() override { return "QUIB_GameSetupAdaptor"; }
    void RegisterMethods() override;
    void SetServiceInterface(QuibServiceBase* service) override;
    void ClearServiceInterface() override;

    static GameSetupAdaptor* s_pInstance;

    CSetDataCollection m_Object;
    CGetDataCollection m_GetObject;
    CSetDataCollectionVector m_Objects;
    IGameSetup* m_pIGameSetup = nullptr;
};
