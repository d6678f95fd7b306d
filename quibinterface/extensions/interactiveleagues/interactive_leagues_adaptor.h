// InteractiveLeaguesAdaptor: the scripts' "QUIB_ILAdaptor", registered in
// Front End only.
#pragma once

#include "quibinterface/extensions/common/extension_adaptor.h"
#include "quibinterface/extensions/interactiveleagues/i_interactive_leagues.h"
#include "quibinterface/trell_api_helper/set_data_collections.h"

// The class names itself as the base's first template argument, so the base is instantiated for
// this adaptor and service pair alone.
class InteractiveLeaguesAdaptor final : public ExtensionAdaptor<InteractiveLeaguesAdaptor, IInteractiveLeagues> {
  public:
    static constexpr const char kServiceInterfaceName[] = "IInteractiveLeagues";
    // Handed to the base constructor as the member total, so it has to change together with the
    // methods RegisterMethods adds.
    static constexpr int32_t kMemberCount = 21;

    InteractiveLeaguesAdaptor() : ExtensionAdaptor(kMemberCount) {}
    const char* GetExtObjectName() override { return "QUIB_ILAdaptor"; }
    void RegisterMethods() override;

    CSetDataCollection m_Object;
    CSetDataCollectionVector m_Objects;
};
