// The script face of INetResource: "QUIB_NetResourceAdaptor", registered in
// Front End only.
#pragma once

#include "quibinterface/common/adaptors/base_online_adaptor.h"

class INetResource;

class NetResourceAdaptor final : public BaseOnlineAdaptor {
  public:
    NetResourceAdaptor();
    ~NetResourceAdaptor() override;

    const char* GetExtObjectName() override { return "QUIB_NetResourceAdaptor"; }
    void RegisterMethods() override;
    void SetServiceInterface(QuibServiceBase* service) override;

    static NetResourceAdaptor* s_pInstance;

    INetResource* m_pINetResource = nullptr;
};
