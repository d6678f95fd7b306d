// The script face of ILog: "QUIB_LogAdaptor", registered in Front End only.
#pragma once

#include "quibinterface/common/adaptors/base_online_adaptor.h"

class ILog;

class LogAdaptor final : public BaseOnlineAdaptor {
  public:
    LogAdaptor();
    ~LogAdaptor() override;

    const char* GetExtObjectName() override { return "QUIB_LogAdaptor"; }
    void RegisterMethods() override;
    void SetServiceInterface(QuibServiceBase* service) override;

    static LogAdaptor* s_pInstance;

    ILog* m_pILog = nullptr;
};
