// The script face of IGeneral: "QUIB_GeneralAdaptor", registered in every
// SDK state but None; each registration initialises its service.
#pragma once

#include "quibinterface/common/adaptors/base_online_adaptor.h"
#include "quibinterface/trell_api_helper/get_data_collections.h"
#include "quibinterface/trell_api_helper/set_data_collections.h"

class IGeneral;

class GeneralAdaptor final : public BaseOnlineAdaptor {
  public:
    GeneralAdaptor();
    ~GeneralAdaptor() override;

    const char* GetExtObjectName() override { return "QUIB_GeneralAdaptor"; }
    void RegisterMethods() override;
    void SetServiceInterface(QuibServiceBase* service) override;
    void OnRegistered() override;

    static GeneralAdaptor* s_pInstance;

    CSetDataValue m_Value;
    CGetStringVector m_Texts;
    IGeneral* m_pIGeneral = nullptr;
};
