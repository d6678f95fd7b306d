// CWebOffer, the web offer service: hands the screen scripts each offer's
// content as flat key/value collections, passes the user's buttons and
// entries back to the SDK's web offer module, and sends "UPDATE" whenever
// the module moves on. Two of them live side by side, one per web offer
// instance; their events carry the instance number. Every decision about an
// offer is the server's; this service only forwards what the user entered.
#pragma once

#include <cstdint>

#include "quib/core/base/ref_ptr.h"
#include "quib/weboffer/weboffer.h"
#include "quibinterface/common/adaptors/i_web_offer.h"

namespace Quib {
class WebOfferButton;
class WebOfferFixedImage;
}  // namespace Quib

class CWebOffer : public IWebOffer, public Quib::WebOfferObserver {
  public:
    static constexpr uint32_t kParagraphBufferSize = 4096;
    static constexpr uint32_t kButtonsSize = 256;
    static constexpr uint32_t kFixedImagesSize = 512;
    static constexpr uint32_t kShortListSize = 256;
    static constexpr uint32_t kLongListSize = 1024;
    static constexpr uint32_t kBackupImageInfoSize = 512;
    static constexpr uint32_t kArticleTitleSize = 62;
    static constexpr uint32_t kFormValueSize = 64;

    CWebOffer() = default;
    ~CWebOffer() override;

    void Terminate() override;
    void Initialize() override;
    Quib::WebOffer* GetWebOffer() override { return m_pWebOffer.Get(); }
    bool WebOfferQuery(uint8_t timeCheck, int32_t type) override;
    bool WebOfferInstigate(uint8_t timeCheck, int32_t type) override;
    int32_t Process() override;
    void AlertGetDetails(ISetDataCollection* out) override;
    void AlertRespond(int32_t button) override;
    void ArticlesGetDetails(ISetDataCollection* out) override;
    const char* ArticlesGetBackupImageInfo(const char* articleName) override;
    void GetArticles(ISetDataCollectionVector* out) override;
    void ArticlesRespond(int32_t button) override;
    void HTTPGetDetails(ISetDataCollection* out) override;
    void HTTPRespond(int32_t button) override;
    void CreditGetDetails(ISetDataCollection* out) override;
    void CreditRespond(int32_t button, IGetDataCollection* entries) override;
    void PromoGetDetails(ISetDataCollection* out) override;
    void PromoRespond(int32_t button, const char* code) override;
    void NewsGetDetails(ISetDataCollection* out) override;
    const char* GetWordIndex(uint32_t index, char* buffer, uint32_t size) override;
    uint32_t GetNumWords() override;
    void NewsRespond(int32_t button) override;
    void StoryGetDetails(ISetDataCollection* out) override;
    void StoryRespond(int32_t button) override;
    void MediaGetDetails(ISetDataCollection* out) override;
    void MediaRespond(int32_t button) override;
    const char* ResourceGetList() override;
    void MenuGetDetails(ISetDataCollection* out) override;
    void MenuRespond(int32_t button) override;
    bool ValidateString(int32_t type, const char* text) override;
    void ResourceCleanup() override;
    void ClearOffer() override;
    void FormGetInfo(ISetDataCollection* out) override;
    void FormRespond(int32_t button, IGetDataCollection* entries) override;
    bool IsInitialized() override { return m_bInitialized; }

    void WebOfferHTTPSucceeded() override { SendUpdate(); }
    void WebOfferHTTPFailed() override { SendUpdate(); }

    // The list texts the scripts get: entries joined by '|', an entry added
    // only when it fits whole.
    static void AppendListEntry(char* list, uint32_t size, const char* marker, const char* text);
    // An article title as listed: cut at a blank and ended with "..." when
    // longer than the title buffer holds.
    static void CutArticleTitle(const char* title, char* out, uint32_t size);

  protected:
    // The SDK's web offer module for a first Initialize; tests hand in theirs.
    virtual Quib::WebOffer* CreateWebOffer() { return Quib::WebOffer::Create(); }

  private:
    void SendUpdate();
    // The module, or null with the report every caller makes.
    Quib::WebOffer* Module(const char* operation);
    template <class Record>
    void SetButtonsOf(ISetDataCollection* out, Record* record);
    template <class Record>
    void SetFixedImagesOf(ISetDataCollection* out, Record* record);
    void SetImage(ISetDataCollection* out, const char* name);

    Quib::RefPtr<Quib::WebOffer> m_pWebOffer;
    char* m_pParagraphBuffer = nullptr;
    uint32_t m_uLongestCreditField = 0;
    bool m_bInitialized = false;
    char m_strBackupImageInfo[kBackupImageInfoSize] = {};
};
