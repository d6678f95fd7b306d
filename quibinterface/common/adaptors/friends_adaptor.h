// The script face of IFriends: "QUIB_FriendsAdaptor", registered in Front
// End only.
#pragma once

#include "quibinterface/common/adaptors/base_online_adaptor.h"
#include "quibinterface/trell_api_helper/set_data_collections.h"

class IFriends;

class FriendsAdaptor final : public BaseOnlineAdaptor {
  public:
    FriendsAdaptor();
    ~FriendsAdaptor() override;

    const char* GetExtObjectName() override { return "QUIB_FriendsAdaptor"; }
    void RegisterMethods() override;
    void SetServiceInterface(QuibServiceBase* service) override;

    static FriendsAdaptor* s_pInstance;

    // Working storage of GetFriendsList, started anew by each call, so it is not a lasting cache
    // of the names.
    CSetStringVector m_Names;
    // Set together with the base's pointer; while null, the list call adds nothing.
    IFriends* m_pIFriends = nullptr;
};
