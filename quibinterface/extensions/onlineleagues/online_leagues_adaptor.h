// OLAdaptor: the scripts' "QUIB_OLAdaptor", registered in Front End only.
#pragma once

#include "quibinterface/extensions/common/extension_adaptor.h"
#include "quibinterface/extensions/onlineleagues/i_online_leagues.h"
#include "quibinterface/trell_api_helper/get_data_collections.h"
#include "quibinterface/trell_api_helper/set_data_collections.h"

// Holds the collections through which script values pass to and from the service; the member
// functions reach them through s_pInstance.
class OLAdaptor final : public ExtensionAdaptor<OLAdaptor, IOnlineLeagues> {
  public:
    static constexpr const char kServiceInterfaceName[] = "IOnlineLeagues";
    // Checked at compile time against the method table.
    static constexpr int32_t kMemberCount = 43;

    OLAdaptor() : ExtensionAdaptor(kMemberCount) {}
    const char* GetExtObjectName() override { return "QUIB_OLAdaptor"; }
    void RegisterMethods() override;

    // Reads the settings object during CreateLeague.
    CGetDataCollection m_Settings;
    // Shared by the record lists, one result at a time.
    CSetDataCollectionVector m_Objects;
    // Shared by the rows of search results and recent games.
    CSetStringVector m_Strings;
};
