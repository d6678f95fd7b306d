// The web offer module: one library instance at a time (its handle and its
// buffer exist only while an offer runs), one record per screen type, a
// cache of 32 images the offers name, and the script information that tells
// it where each kind of offer's script is found.
#pragma once

#include <cstdint>

#include "pellnet/webofferapi.h"
#include "quib/content/image/image_concrete.h"
#include "quib/core/base/ref_ptr.h"
#include "quib/core/debug/debug_client.h"
#include "quib/core/operation/operation.h"
#include "quib/weboffer/weboffer.h"
#include "quib/weboffer/weboffer_credit.h"
#include "quib/weboffer/weboffer_form.h"
#include "quib/weboffer/weboffer_news.h"
#include "quib/weboffer/weboffer_screens.h"
#include "quib/weboffer/weboffer_script_info.h"

namespace Quib {

class Dictionary;

inline constexpr uint32_t kWebOfferImageCacheSize = 32;
inline constexpr uint32_t kWebOfferScriptSize = 1024;
inline constexpr uint32_t kWebOfferSetupSize = WEBOFFER_SETUP_SIZE;

// The generic script of a server error: handed over exactly as written, its
// doubled '%' included.
extern const char kWebOfferServerErrorScript[];

class WebOfferConcrete : public WebOffer {
  public:
    WebOfferConcrete();
    ~WebOfferConcrete() override;

    bool WebOfferQuery(bool timeCheck, int type) override;
    bool WebOfferInstigate(WebOfferObserver* observer, bool timeCheck, int type) override;
    int WebOfferProcess() override;
    void WebOfferClear() override;
    WebOfferAlert* GetAlert() override { return &m_Alert; }
    WebOfferArticles* GetArticles() override { return &m_Articles; }
    WebOfferHTTP* GetHTTP() override { return &m_HTTP; }
    WebOfferCredit* GetCredit() override { return &m_Credit; }
    WebOfferPromo* GetPromo() override { return &m_Promo; }
    WebOfferNews* GetNews() override { return &m_News; }
    WebOfferStory* GetStory() override { return &m_Story; }
    WebOfferMedia* GetMedia() override { return &m_Media; }
    WebOfferMenu* GetMenu() override { return &m_Menu; }
    WebOfferForm* GetForm() override { return &m_Form; }
    int AlertRespond(uint32_t response) override;
    int ArticlesRespond(uint32_t response) override;
    void HTTPRespond(uint32_t response) override;
    int CreditRespond(uint32_t response, WebOfferCredit* credit) override;
    int PromoRespond(uint32_t response, const char* promo) override;
    int NewsRespond(uint32_t response) override;
    int StoryRespond(uint32_t response) override;
    int MediaRespond(uint32_t response) override;
    int MenuRespond(uint32_t response) override;
    int FormRespond(uint32_t response, WebOfferForm* form) override;
    void ResourceCleanup() override;
    Image* ResourceFindOrCreate(const char* name) override;
    Image* ResourceFetch(const char* name) override;
    Base* GetResourceList() override { return m_pResourceList; }

    // Writes the startup script of the entry into `buffer` (at least
    // kWebOfferScriptSize bytes); false when the entry cannot give one.
    bool GenerateStartupScript(WebOfferScriptInfoConcrete* info, Dictionary* configuration, char* buffer,
                               uint32_t size);
    // The 292-byte setup record handed to the library.
    void BuildSetupRecord(uint8_t* record);
    bool IsRunning() const { return m_pOffer != nullptr; }
    bool HasHTTPOperation() const { return m_pHTTPOperation != nullptr; }
    const char* GetLastScript() const { return m_strLastScript; }

  private:
    class HttpObserver : public WebOfferObserver {
      public:
        explicit HttpObserver(WebOfferConcrete* owner) : m_pOwner(owner) {}
        void WebOfferHTTPSucceeded() override;
        void WebOfferHTTPFailed() override;

      private:
        WebOfferConcrete* m_pOwner;
    };

    bool IsOfferNew(WebOfferScriptInfoConcrete* info, bool timeCheck);
    void ApplyOverrides(char* script);
    void LoadLocalScript(char*& script);
    int Respond(uint32_t response);
    int WebOfferProcessAlert();
    int WebOfferProcessArticles();
    int WebOfferProcessHTTP();
    int WebOfferProcessCredit();
    int WebOfferProcessMedia();
    int WebOfferProcessMenu();
    int WebOfferProcessForm();
    int WebOfferProcessPromo();
    int WebOfferProcessNews();
    Image* ResourceCreate(ImageConcrete* image, const char* name);

    DebugClient m_Debug{"WebOfferModule"};
    HttpObserver m_HttpObserver{this};
    WebOfferRefT* m_pOffer = nullptr;
    void* m_pBuffer = nullptr;
    WebOfferAlertConcrete m_Alert;
    WebOfferArticlesConcrete m_Articles;
    WebOfferHTTPConcrete m_HTTP;
    WebOfferCreditConcrete m_Credit;
    WebOfferPromoConcrete m_Promo;
    WebOfferNewsConcrete m_News;
    WebOfferStoryConcrete m_Story;
    WebOfferMediaConcrete m_Media;
    WebOfferMenuConcrete m_Menu;
    WebOfferFormConcrete m_Form;
    RefPtr<Base> m_pResourceList;
    ImageConcrete* m_apImages[kWebOfferImageCacheSize] = {};
    RefPtr<Operation> m_pHTTPOperation;
    WebOfferObserver* m_pHTTPOperationCallback = nullptr;
    uint32_t m_uLastCommand = 0;
    WebOfferScriptInfoManagerConcrete m_ScriptInfoManager;
    // The script last handed to the library, for diagnostics and tests.
    char m_strLastScript[kWebOfferScriptSize] = {};
};

}  // namespace Quib
