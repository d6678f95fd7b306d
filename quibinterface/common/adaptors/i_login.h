// ILogin: what the login adaptor's script methods ask of the login service.
// The slot index of every call is the login slot's (the platform has one).
#pragma once

#include <cstdint>

#include "quibinterface/common/adaptors/quib_service_base.h"

class ISetDataCollection;
class ISetDataCollectionVector;
class IGetDataCollection;

class ILogin : public QuibServiceBase {
  public:
    ~ILogin() override = default;

    virtual void Initialize() = 0;
    virtual void StartLogin(int32_t slotIndex) = 0;
    virtual void CancelLogin() = 0;
    virtual void StartSilentLogin() = 0;
    virtual void CancelSilentLogin() = 0;
    virtual void SetShareInfo(bool first, bool second, bool third) = 0;
    virtual void SetTOS(bool accept) = 0;
    // The held alert's texts into `alert`, one entry per button into `buttons`.
    virtual void GetAlert(ISetDataCollection* alert, ISetDataCollectionVector* buttons) = 0;
    virtual void ProcessAlert(int32_t button) = 0;
    virtual void ProductUpdateRespond(bool accept) = 0;
    virtual void GetKernovaAccountInfo(ISetDataCollection* out) = 0;
    virtual void SetKernovaAccountInfo(IGetDataCollection* in) = 0;
    virtual void KernovaPasswordRequest(const char* email) = 0;
    virtual void KernovaWelcomeContinue() = 0;
    virtual void LoginWebOfferContinue() = 0;
    virtual bool IsLoggedIntoNetwork(int32_t slotIndex) = 0;
    virtual bool IsLoggedIntoVy(int32_t slotIndex) = 0;
    virtual bool IsPassivelyLoggedIntoVy(int32_t slotIndex) = 0;
    virtual bool IsLoginInProgress() = 0;
    virtual int32_t GetControllerId() = 0;
    virtual const char* GetLoginUserName(int32_t slotIndex) = 0;
};
