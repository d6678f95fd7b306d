// MatchupAdaptor: "QUIB_MatchupAdaptor", the match-up screens' script
// interface over IMatchup. Registered in the Front End state only.
#pragma once

#include "quibinterface/common/adaptors/base_online_adaptor.h"
#include "quibinterface/trell_api_helper/get_data_collections.h"
#include "quibinterface/trell_api_helper/set_data_collections.h"

class IMatchup;

class MatchupAdaptor final : public BaseOnlineAdaptor {
  public:
    static constexpr int32_t kMethodCount = 22;

    MatchupAdaptor();
    ~MatchupAdaptor() override;

    const char* GetExtObjectName() override { return "QUIB_MatchupAdaptor"; }
    void RegisterMethods() override;
    void SetServiceInterface(QuibServiceBase* service) override;
    void ClearServiceInterface() override;

    static MatchupAdaptor* s_pInstance;

    // The script functions are free functions with no object of their own, so these collections
    // are public and reused from call to call. Each serves one collection at a time.
    CSetDataCollection m_Object;
    CSetDataValue m_SetValue;
    CGetDataValue m_GetValue;
    CSetStringVector m_StringVector;
    // A typed copy of the base's service pointer; SetServiceInterface and ClearServiceInterface
    // keep the two in step.
    IMatchup* m_pIMatchup = nullptr;
};
