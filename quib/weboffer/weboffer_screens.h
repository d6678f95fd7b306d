// The records of the simpler web-offer screens: the HTTP busy screen, alert,
// promotion, menu, articles, story and media. Each keeps the library's record
// bytes of its last command and copies out its buttons, fixed images and
// articles when filled. Getters return pointers into the object, valid until
// the next fill; index errors are reported and answered with null.
#pragma once

#include <cstdint>

#include "pellnet/webofferapi.h"
#include "quib/core/debug/debug_client.h"
#include "quib/weboffer/weboffer_items.h"

#define QUIB_WEBOFFER_HTTP_NUMBUTTONS 1u
#define QUIB_WEBOFFER_ALERT_NUMBUTTONS 4u
#define QUIB_WEBOFFER_CREDIT_NUMBUTTONS 4u
#define QUIB_WEBOFFER_CREDIT_NUMFIXEDIMAGES 4u
#define QUIB_WEBOFFER_PROMO_NUMBUTTONS 4u
#define QUIB_WEBOFFER_PROMO_NUMFIXEDIMAGES 4u
#define QUIB_WEBOFFER_NEWS_NUMBUTTONS 4u
#define QUIB_WEBOFFER_NEWS_NUMFIXEDIMAGES 4u
#define QUIB_WEBOFFER_MENU_NUMBUTTONS 8u
#define QUIB_WEBOFFER_ARTICLES_NUMBUTTONS 4u
#define QUIB_WEBOFFER_ARTICLES_NUMFIXEDIMAGES 4u
#define QUIB_WEBOFFER_ARTICLES_NUMARTICLES 16u
#define QUIB_WEBOFFER_FORM_NUMBUTTONS 4u
#define QUIB_WEBOFFER_FORM_NUMFIXEDIMAGES 4u
#define QUIB_WEBOFFER_FORM_NUMFIELDS 16u

namespace Quib {

// A checked index into a fixed array: reports with the expression and the
// message the caller names (with or without the closing full stop).
bool WebOfferCheckIndex(uint32_t index, uint32_t count, const char* expression, bool buttons, bool fullStop);

class WebOfferHTTP {
  public:
    virtual const char* GetTitle() = 0;
    virtual const char* GetBody() = 0;
    virtual uint32_t GetColour() = 0;
    virtual uint32_t GetNumButtons() = 0;
    virtual WebOfferButton* GetButton(uint32_t uButtonNum) = 0;
    virtual void Clear() = 0;
    virtual ~WebOfferHTTP() = default;
};

class WebOfferHTTPConcrete : public WebOfferHTTP {
  public:
    WebOfferHTTPConcrete() { Clear(); }
    const char* GetTitle() override;
    const char* GetBody() override;
    uint32_t GetColour() override;
    uint32_t GetNumButtons() override { return QUIB_WEBOFFER_HTTP_NUMBUTTONS; }
    WebOfferButton* GetButton(uint32_t uButtonNum) override;
    void Clear() override;
    void Fill(WebOfferRefT* offer);
    void FillFromRecord(const uint8_t* record);

  private:
    uint8_t m_aRecord[WEBOFFER_BUSY_SIZE];
    WebOfferButtonConcrete m_aButtons[QUIB_WEBOFFER_HTTP_NUMBUTTONS];
};

class WebOfferAlert {
  public:
    virtual uint32_t GetColour() = 0;
    virtual const char* GetTitle() = 0;
    virtual const char* GetBody() = 0;
    virtual const char* GetImage() = 0;
    virtual uint32_t GetNumButtons() = 0;
    virtual WebOfferButton* GetButton(uint32_t uButtonNum) = 0;
    virtual bool HasImage() = 0;
    virtual void Clear() = 0;
    virtual ~WebOfferAlert() = default;
};

class WebOfferAlertConcrete : public DebugClient, public WebOfferAlert {
  public:
    WebOfferAlertConcrete() : DebugClient("WebOfferModule") { Clear(); }
    uint32_t GetColour() override;
    const char* GetTitle() override;
    const char* GetBody() override;
    const char* GetImage() override;
    uint32_t GetNumButtons() override { return QUIB_WEBOFFER_ALERT_NUMBUTTONS; }
    WebOfferButton* GetButton(uint32_t uButtonNum) override;
    bool HasImage() override { return GetImage()[0] != '\0'; }
    void Clear() override;
    void Fill(WebOfferRefT* offer);
    void FillFromRecord(const uint8_t* record);

  private:
    uint8_t m_aRecord[WEBOFFER_ALERT_SIZE];
    WebOfferButtonConcrete m_aButtons[QUIB_WEBOFFER_ALERT_NUMBUTTONS];
};

class WebOfferPromo {
  public:
    virtual const char* GetTitle() = 0;
    virtual const char* GetBody() = 0;
    virtual uint32_t GetColour() = 0;
    virtual uint32_t GetNumButtons() = 0;
    virtual WebOfferButton* GetButton(uint32_t uButtonNum) = 0;
    virtual uint32_t GetNumFixedImages() = 0;
    virtual WebOfferFixedImage* GetFixedImage(uint32_t uFixedImageNum) = 0;
    virtual const char* GetPromoCode() = 0;
    virtual const char* GetPromoKeyTitle() = 0;
    virtual void Clear() = 0;
    virtual ~WebOfferPromo() = default;
};

class WebOfferPromoConcrete : public WebOfferPromo {
  public:
    static constexpr size_t kPromoCode = 1272;
    static constexpr size_t kPromoCodeSize = 200;

    WebOfferPromoConcrete() { Clear(); }
    const char* GetTitle() override;
    const char* GetBody() override;
    uint32_t GetColour() override;
    uint32_t GetNumButtons() override { return QUIB_WEBOFFER_PROMO_NUMBUTTONS; }
    WebOfferButton* GetButton(uint32_t uButtonNum) override;
    uint32_t GetNumFixedImages() override { return QUIB_WEBOFFER_PROMO_NUMFIXEDIMAGES; }
    WebOfferFixedImage* GetFixedImage(uint32_t uFixedImageNum) override;
    const char* GetPromoCode() override;
    const char* GetPromoKeyTitle() override;
    void Clear() override;
    void Fill(WebOfferRefT* offer);
    void FillFromRecord(const uint8_t* record);

  private:
    uint8_t m_aRecord[WEBOFFER_PROMO_SIZE];
    WebOfferButtonConcrete m_aButtons[QUIB_WEBOFFER_PROMO_NUMBUTTONS];
    WebOfferFixedImageConcrete m_aFixedImages[QUIB_WEBOFFER_PROMO_NUMFIXEDIMAGES];
};

class WebOfferMenu {
  public:
    virtual const char* GetTitle() = 0;
    virtual uint32_t GetNumButtons() = 0;
    virtual WebOfferButton* GetButton(uint32_t uButtonNum) = 0;
    virtual void Clear() = 0;
    virtual ~WebOfferMenu() = default;
};

class WebOfferMenuConcrete : public WebOfferMenu {
  public:
    WebOfferMenuConcrete() { Clear(); }
    const char* GetTitle() override;
    uint32_t GetNumButtons() override { return QUIB_WEBOFFER_MENU_NUMBUTTONS; }
    WebOfferButton* GetButton(uint32_t uButtonNum) override;
    void Clear() override;
    void Fill(WebOfferRefT* offer);
    void FillFromRecord(const uint8_t* record);

  private:
    uint8_t m_aRecord[WEBOFFER_MENU_SIZE];
    WebOfferButtonConcrete m_aButtons[QUIB_WEBOFFER_MENU_NUMBUTTONS];
};

class WebOfferArticles {
  public:
    virtual const char* GetTitle() = 0;
    virtual uint32_t GetNumArticles() = 0;
    virtual uint32_t GetNumValidArticles() = 0;
    virtual WebOfferArticle* GetArticle(uint32_t uArticleNum) = 0;
    virtual uint32_t GetNumButtons() = 0;
    virtual WebOfferButton* GetButton(uint32_t uButtonNum) = 0;
    virtual uint32_t GetNumFixedImages() = 0;
    virtual WebOfferFixedImage* GetFixedImage(uint32_t uFixedImageNum) = 0;
    virtual void Clear() = 0;
    virtual ~WebOfferArticles() = default;
};

class WebOfferArticlesConcrete : public DebugClient, public WebOfferArticles {
  public:
    WebOfferArticlesConcrete() : DebugClient("WebOfferModule") { Clear(); }
    const char* GetTitle() override;
    uint32_t GetNumArticles() override { return QUIB_WEBOFFER_ARTICLES_NUMARTICLES; }
    uint32_t GetNumValidArticles() override { return m_uNumValidArticles; }
    WebOfferArticle* GetArticle(uint32_t uArticleNum) override;
    uint32_t GetNumButtons() override { return QUIB_WEBOFFER_ARTICLES_NUMBUTTONS; }
    WebOfferButton* GetButton(uint32_t uButtonNum) override;
    uint32_t GetNumFixedImages() override { return QUIB_WEBOFFER_ARTICLES_NUMFIXEDIMAGES; }
    WebOfferFixedImage* GetFixedImage(uint32_t uFixedImageNum) override;
    void Clear() override;
    void Fill(WebOfferRefT* offer);
    void FillFromRecord(const uint8_t* record);

  private:
    uint8_t m_aRecord[WEBOFFER_ARTICLES_SIZE];
    uint32_t m_uNumValidArticles = 0;
    WebOfferArticleConcrete m_aArticles[QUIB_WEBOFFER_ARTICLES_NUMARTICLES];
    WebOfferButtonConcrete m_aButtons[QUIB_WEBOFFER_ARTICLES_NUMBUTTONS];
    WebOfferFixedImageConcrete m_aFixedImages[QUIB_WEBOFFER_ARTICLES_NUMFIXEDIMAGES];
};

class WebOfferStory {
  public:
    virtual const char* GetTitle() = 0;
    virtual const char* GetImage() = 0;
    virtual int32_t GetValue() = 0;
    virtual bool HasImage() = 0;
    virtual void Clear() = 0;
    virtual ~WebOfferStory() = default;
};

class WebOfferStoryConcrete : public WebOfferStory {
  public:
    WebOfferStoryConcrete() { Clear(); }
    const char* GetTitle() override;
    const char* GetImage() override;
    int32_t GetValue() override;
    bool HasImage() override { return GetImage()[0] != '\0'; }
    void Clear() override;
    void Fill(WebOfferRefT* offer);
    void FillFromRecord(const uint8_t* record);

  private:
    uint8_t m_aRecord[WEBOFFER_STORY_SIZE];
};

class WebOfferMedia {
  public:
    virtual const char* GetTitle() = 0;
    virtual const char* GetImage() = 0;
    virtual bool HasImage() = 0;
    virtual int32_t GetType() = 0;
    virtual void Clear() = 0;
    virtual ~WebOfferMedia() = default;
};

class WebOfferMediaConcrete : public WebOfferMedia {
  public:
    WebOfferMediaConcrete() { Clear(); }
    const char* GetTitle() override;
    const char* GetImage() override;
    bool HasImage() override { return GetImage()[0] != '\0'; }
    int32_t GetType() override;
    void Clear() override;
    void Fill(WebOfferRefT* offer);
    void FillFromRecord(const uint8_t* record);

  private:
    uint8_t m_aRecord[WEBOFFER_MEDIA_SIZE];
};

}  // namespace Quib
