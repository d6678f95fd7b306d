// The script face of IOnlineSettings: "QUIB_OnlineSettings" (without the
// Adaptor suffix), registered in Front End only.
#pragma once

#include "quibinterface/common/adaptors/base_online_adaptor.h"
#include "quibinterface/trell_api_helper/get_data_collections.h"
#include "quibinterface/trell_api_helper/set_data_collections.h"

class IOnlineSettings;

class OnlineSettingsAdaptor final : public BaseOnlineAdaptor {
  public:
    OnlineSettingsAdaptor();
    ~OnlineSettingsAdaptor() override;

    const char* GetExtObjectName() override { return "QUIB_OnlineSettings"; }
    void RegisterMethods() override;
    void SetServiceInterface(QuibServiceBase* service) override;

    static OnlineSettingsAdaptor* s_pInstance;

    // May be null, and the script functions test it on each use.
    IOnlineSettings* m_pIOnlineSettings = nullptr;
    // Filled by the service for GetValue, while m_GetDataValue below is read by it.
    CSetDataValue m_SetDataValue;
    // Shared by SetValue and IsValueValid, so each must end its collection before the other
    // begins.
    CGetDataValue m_GetDataValue;
    CSetDataCollectionVector m_FilterOptions;
};
