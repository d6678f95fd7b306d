// The script face of ILogin: "QUIB_LoginAdaptor", registered in every SDK
// state but None. Each registration initialises the service, so the scripts'
// InitializeAdaptor and TerminateAdaptor only warn.
#pragma once

#include "quibinterface/common/adaptors/base_online_adaptor.h"
#include "quibinterface/trell_api_helper/get_data_collections.h"
#include "quibinterface/trell_api_helper/set_data_collections.h"

class ILogin;

class LoginAdaptor final : public BaseOnlineAdaptor {
  public:
    // What "QuitOnline" asks of the host: its exit request. The host installs
    // it; without one the method does nothing.
    using QuitOnlineHandler = void (*)();

    LoginAdaptor();
    ~LoginAdaptor() override;

    const char* GetExtObjectName() override { return "QUIB_LoginAdaptor"; }
    void RegisterMethods() override;
    void SetServiceInterface(QuibServiceBase* service) override;
    void OnRegistered() override;

    static void SetQuitOnlineHandler(QuitOnlineHandler handler) { s_pfnQuitOnline = handler; }

    static LoginAdaptor* s_pInstance;
    static QuitOnlineHandler s_pfnQuitOnline;

    CSetDataCollection m_SetDataCollection;
    CGetDataCollection m_GetDataCollection;
    CSetDataCollectionVector m_SetDataCollectionVector;
    ILogin* m_pILogin = nullptr;
};
