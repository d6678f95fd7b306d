// Web offers: server-scripted screens (alerts, article lists, news, menus,
// promotion codes, a credit-card form, generic forms, media and a busy screen
// while a transfer runs). One module drives one instance of the network
// library's web-offer interpreter: it starts an offer of a kind, asks for the
// next screen every frame, sends the user's answers back and runs the
// library's transfers as SDK operations. Game's thread only.
#pragma once

#include <cstdint>

#include "quib/core/base/base.h"
#include "quib/core/operation/operation_target.h"

namespace Quib {

class Image;
class WebOfferAlert;
class WebOfferArticles;
class WebOfferCredit;
class WebOfferForm;
class WebOfferHTTP;
class WebOfferMedia;
class WebOfferMenu;
class WebOfferNews;
class WebOfferPromo;
class WebOfferStory;

// Told when the transfer of an 'http' screen ends.
class WebOfferObserver : public OperationTarget {
  public:
    virtual void WebOfferHTTPSucceeded() = 0;
    virtual void WebOfferHTTPFailed() = 0;
    virtual ~WebOfferObserver() = default;
};

// WebOfferProcess results.
enum WebOfferResult : int {
    WEBOFFER_RESULT_DONE = 0,
    WEBOFFER_RESULT_FAILED = 1,
    WEBOFFER_RESULT_ABORTED = 2,
    WEBOFFER_RESULT_TIMEDOUT = 3,
    WEBOFFER_RESULT_DONE_AFTER_HTTP = 4,
    WEBOFFER_RESULT_ALERT = 6,
    WEBOFFER_RESULT_ARTICLES = 7,
    WEBOFFER_RESULT_HTTP = 8,
    WEBOFFER_RESULT_CREDIT = 9,
    WEBOFFER_RESULT_MEDIA = 10,
    WEBOFFER_RESULT_MENU = 11,
    WEBOFFER_RESULT_NEWS = 12,
    WEBOFFER_RESULT_PROMO = 13,
    WEBOFFER_RESULT_FORM = 14,
};

inline constexpr uint32_t WEBOFFER_ACTION_LAST = 25;

class WebOffer : public Module {
  public:
    // A new module from the web-offer heap, handed to the collector.
    static WebOffer* Create();

    virtual void Unused() {}
    virtual bool WebOfferQuery(bool timeCheck, int type) = 0;
    virtual bool WebOfferInstigate(WebOfferObserver* observer, bool timeCheck, int type) = 0;
    virtual int WebOfferProcess() = 0;
    virtual void WebOfferClear() = 0;
    virtual WebOfferAlert* GetAlert() = 0;
    virtual WebOfferArticles* GetArticles() = 0;
    virtual WebOfferHTTP* GetHTTP() = 0;
    virtual WebOfferCredit* GetCredit() = 0;
    virtual WebOfferPromo* GetPromo() = 0;
    virtual WebOfferNews* GetNews() = 0;
    virtual WebOfferStory* GetStory() = 0;
    virtual WebOfferMedia* GetMedia() = 0;
    virtual WebOfferMenu* GetMenu() = 0;
    virtual WebOfferForm* GetForm() = 0;
    virtual int AlertRespond(uint32_t response) = 0;
    virtual int ArticlesRespond(uint32_t response) = 0;
    virtual void HTTPRespond(uint32_t response) = 0;
    virtual int CreditRespond(uint32_t response, WebOfferCredit* credit) = 0;
    virtual int PromoRespond(uint32_t response, const char* promo) = 0;
    virtual int NewsRespond(uint32_t response) = 0;
    virtual int StoryRespond(uint32_t response) = 0;
    virtual int MediaRespond(uint32_t response) = 0;
    virtual int MenuRespond(uint32_t response) = 0;
    virtual int FormRespond(uint32_t response, WebOfferForm* form) = 0;
    virtual void ResourceCleanup() = 0;
    virtual Image* ResourceFindOrCreate(const char* name) = 0;
    virtual Image* ResourceFetch(const char* name) = 0;
    virtual Base* GetResourceList() = 0;
};

}  // namespace Quib
