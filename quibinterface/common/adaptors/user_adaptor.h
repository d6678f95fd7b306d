// The script face of IUser: "QUIB_UserAdaptor", registered in the
// Unsuspending, Passive and Front End states. Methods whose first argument is
// an optional user name act on the local user when it is undefined.
#pragma once

#include "quibinterface/common/adaptors/base_online_adaptor.h"
#include "quibinterface/trell_api_helper/get_data_collections.h"
#include "quibinterface/trell_api_helper/set_data_collections.h"

class IUser;

class UserAdaptor final : public BaseOnlineAdaptor {
  public:
    UserAdaptor();
    ~UserAdaptor() override;

    const char* GetExtObjectName() override { return "QUIB_UserAdaptor"; }
    void RegisterMethods() override;
    void SetServiceInterface(QuibServiceBase* service) override;

    static UserAdaptor* s_pInstance;

    CGetDataValue m_GetDataValue;
    CSetDataValue m_SetDataValue;
    CGetStringVector m_FirstStrings;
    CGetStringVector m_SecondStrings;
    CSetDataCollection m_SetDataCollection;
    IUser* m_pIUser = nullptr;
};
