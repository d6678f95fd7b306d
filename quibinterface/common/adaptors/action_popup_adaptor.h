// The script face of IActionPopup: "QUIB_ActionPopupAdaptor", registered in
// Front End only.
#pragma once

#include "quibinterface/common/adaptors/base_online_adaptor.h"
#include "quibinterface/trell_api_helper/set_data_collections.h"

class IActionPopup;

class ActionPopupAdaptor final : public BaseOnlineAdaptor {
  public:
    ActionPopupAdaptor();
    ~ActionPopupAdaptor() override;

    const char* GetExtObjectName() override { return "QUIB_ActionPopupAdaptor"; }
    void RegisterMethods() override;
    void SetServiceInterface(QuibServiceBase* service) override;

    static ActionPopupAdaptor* s_pInstance;

    // Refilled by each GetActions call; it is a member so that the service can write into it
    // between Begin and End.
    CSetDataCollectionVector m_Actions;
    // The same object as the base's service pointer, under its concrete type. Null makes the
    // natives skip the call.
    IActionPopup* m_pIActionPopup = nullptr;
};
