// InviteAdaptor: "QUIB_InviteAdaptor", the script interface over IInvite.
// Registered in every state but None; each registration initialises the
// service, so the scripts' InitializeAdaptor and TerminateAdaptor only warn.
#pragma once

#include "quibinterface/common/adaptors/base_online_adaptor.h"
#include "quibinterface/trell_api_helper/set_data_collections.h"

class IInvite;

class InviteAdaptor final : public BaseOnlineAdaptor {
  public:
    static constexpr int32_t kMethodCount = 11;

    InviteAdaptor();
    ~InviteAdaptor() override;

    const char* GetExtObjectName() override { return "QUIB_InviteAdaptor"; }
    void RegisterMethods() override;
    void SetServiceInterface(QuibServiceBase* service) override;
    void ClearServiceInterface() override;
    void OnRegistered() override;

    static InviteAdaptor* s_pInstance;

    CSetDataValue m_SetValue;  // read by no method
    IInvite* m_pIInvite = nullptr;
};
