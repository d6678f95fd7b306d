// The script face of IGamecast: "QUIB_GamecastAdaptor", seen in Front End
// only. Lists go to the scripts as fresh arrays.
#pragma once

#include "quibinterface/extensions/common/extension_adaptor.h"
#include "quibinterface/extensions/gamecast/i_gamecast.h"
#include "quibinterface/trell_api_helper/set_data_collections.h"

class GamecastAdaptor final : public ExtensionAdaptor<GamecastAdaptor, IGamecast> {
  public:
    static constexpr const char kServiceInterfaceName[] = "IGamecast";
    static constexpr int32_t kMemberCount = 11;

    GamecastAdaptor();
    ~GamecastAdaptor() override;
    const char* GetExtObjectName() override { return "QUIB_GamecastAdaptor"; }
    void RegisterMethods() override;
    void SetServiceInterface(QuibServiceBase* service) override;

    CSetStringVector m_Players;
    CSetInt32Vector m_Stats;
};
