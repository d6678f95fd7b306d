// The script face of ITicker: "QUIB_TickerAdaptor", registered in Front End
// only. Each registration initialises the service, so the scripts'
// InitializeAdaptor and TerminateAdaptor only warn.
#pragma once

#include "quibinterface/common/adaptors/base_online_adaptor.h"
#include "quibinterface/trell_api_helper/set_data_collections.h"

class ITicker;

class TickerAdaptor final : public BaseOnlineAdaptor {
  public:
    TickerAdaptor();
    ~TickerAdaptor() override;

    const char* GetExtObjectName() override { return "QUIB_TickerAdaptor"; }
    void RegisterMethods() override;
    void SetServiceInterface(QuibServiceBase* service) override;
    void OnRegistered() override;

    static TickerAdaptor* s_pInstance;

    CSetDataCollectionVector m_Sections;
    ITicker* m_pITicker = nullptr;
};
