// The script face of the web offer screens: "QUIB_WebOfferAdaptor". It
// serves two CWebOffer instances at once (the instance number is the first
// argument of nearly every method), tells the web offer image renderer which
// instances are live, and drives web media playback. Registered from
// Connecting to Lobby upwards.
#pragma once

#include "quibinterface/common/adaptors/base_online_adaptor.h"
#include "quibinterface/trell_api_helper/get_data_collections.h"
#include "quibinterface/trell_api_helper/set_data_collections.h"

class IWebOffer;

inline constexpr int32_t WEBOFFERADAPTOR_NUMINSTANCESMAX = 2;

class WebOfferAdaptor final : public BaseOnlineAdaptor {
  public:
    WebOfferAdaptor();
    ~WebOfferAdaptor() override;

    const char* GetExtObjectName() override { return "QUIB_WebOfferAdaptor"; }
    void RegisterMethods() override;
    // Pairs the next instance: the first call instance 0, the second 1.
    void SetServiceInterface(QuibServiceBase* service) override;
    // Terminates both instances and shuts web media down.
    void OnUnregistered() override;

    // The service of instance n, or null for a number out of range.
    IWebOffer* GetInstance(int32_t n) const;
    IWebOffer* InitializeInstance(int32_t n);
    void TerminateInstance(int32_t n);
    void ActivateInstance(int32_t n, bool active);

    static WebOfferAdaptor* s_pInstance;

    CSetDataCollection m_SetCollection;
    CGetDataCollection m_GetCollection;
    CSetDataCollectionVector m_SetVector;
    int32_t m_iInstanceID = 0;
    IWebOffer* m_apWebOffers[WEBOFFERADAPTOR_NUMINSTANCESMAX] = {};
};
