// The script face of ILeaderboard: "QUIB_LeaderboardAdaptor", registered in
// Front End only.
#pragma once

#include "quibinterface/common/adaptors/base_online_adaptor.h"
#include "quibinterface/trell_api_helper/set_data_collections.h"

class ILeaderboard;

class LeaderboardAdaptor final : public BaseOnlineAdaptor {
  public:
    LeaderboardAdaptor();
    ~LeaderboardAdaptor() override;

    const char* GetExtObjectName() override { return "QUIB_LeaderboardAdaptor"; }
    void RegisterMethods() override;
    void SetServiceInterface(QuibServiceBase* service) override;

    static LeaderboardAdaptor* s_pInstance;

    CSetStringVector m_Strings;
    CSetDataCollectionVector m_Records;
    ILeaderboard* m_pILeaderboard = nullptr;
};
