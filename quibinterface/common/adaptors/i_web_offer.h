// IWebOffer: what the web offer adaptor and the web image renderer ask of a
// web offer service. Each offer type's details come back as flat key/value
// collections for the screen scripts; the answers the user gives go back to
// the SDK's web offer module.
#pragma once

#include <cstdint>

#include "quibinterface/common/adaptors/quib_service_base.h"

class IGetDataCollection;
class ISetDataCollection;
class ISetDataCollectionVector;

namespace Quib {
class WebOffer;
}

class IWebOffer : public QuibServiceBase {
  public:
    virtual void Initialize() = 0;
    virtual Quib::WebOffer* GetWebOffer() = 0;
    virtual bool WebOfferQuery(uint8_t type, int32_t value) = 0;
    virtual bool WebOfferInstigate(uint8_t type, int32_t value) = 0;
    virtual int32_t Process() = 0;
    virtual void AlertGetDetails(ISetDataCollection* out) = 0;
    virtual void AlertRespond(int32_t button) = 0;
    virtual void ArticlesGetDetails(ISetDataCollection* out) = 0;
    virtual const char* ArticlesGetBackupImageInfo(const char* articleName) = 0;
    virtual void GetArticles(ISetDataCollectionVector* out) = 0;
    virtual void ArticlesRespond(int32_t button) = 0;
    virtual void HTTPGetDetails(ISetDataCollection* out) = 0;
    virtual void HTTPRespond(int32_t button) = 0;
    virtual void CreditGetDetails(ISetDataCollection* out) = 0;
    virtual void CreditRespond(int32_t button, IGetDataCollection* entries) = 0;
    virtual void PromoGetDetails(ISetDataCollection* out) = 0;
    virtual void PromoRespond(int32_t button, const char* code) = 0;
    virtual void NewsGetDetails(ISetDataCollection* out) = 0;
    virtual const char* GetWordIndex(uint32_t index, char* buffer, uint32_t size) = 0;
    virtual uint32_t GetNumWords() = 0;
    virtual void NewsRespond(int32_t button) = 0;
    virtual void StoryGetDetails(ISetDataCollection* out) = 0;
    virtual void StoryRespond(int32_t button) = 0;
    virtual void MediaGetDetails(ISetDataCollection* out) = 0;
    virtual void MediaRespond(int32_t button) = 0;
    // The media offer's playlist text, or null.
    virtual const char* ResourceGetList() = 0;
    virtual void MenuGetDetails(ISetDataCollection* out) = 0;
    virtual void MenuRespond(int32_t button) = 0;
    virtual bool ValidateString(int32_t type, const char* text) = 0;
    virtual void ResourceCleanup() = 0;
    virtual void ClearOffer() = 0;
    virtual void FormGetInfo(ISetDataCollection* out) = 0;
    virtual void FormRespond(int32_t button, IGetDataCollection* entries) = 0;
    virtual bool IsInitialized() = 0;
};
