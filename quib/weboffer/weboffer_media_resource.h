// The streams of a media offer: one resource per line of the list the screen
// script hands over, chained by counted next pointers so that releasing the
// head frees the chain link by link. A leading '*' marks a skippable stream.
#pragma once

#include "quib/core/base/base.h"
#include "quib/core/base/ref_ptr.h"
#include "quib/core/debug/debug_client.h"

namespace Quib {

class WebOfferMediaResource : public Base {
  public:
    virtual const char* GetURL() = 0;
    virtual bool IsSkippable() = 0;
    virtual WebOfferMediaResource* GetNext() = 0;

    // The chain of the text's non-empty lines (auto-released), or null for a
    // null or empty text.
    static WebOfferMediaResource* CreateList(const char* text);
};

class WebOfferMediaResourceConcrete : public WebOfferMediaResource {
  public:
    static constexpr unsigned kMaxURLLength = 255;

    explicit WebOfferMediaResourceConcrete(const char* rawURL);
    ~WebOfferMediaResourceConcrete() override;

    const char* GetURL() override { return m_strURL; }
    bool IsSkippable() override { return m_bSkippable; }
    WebOfferMediaResource* GetNext() override { return m_pNext; }
    void SetNext(WebOfferMediaResource* next) { m_pNext = next; }

  private:
    DebugClient m_Debug{"WebOfferModule"};
    char m_strURL[kMaxURLLength + 1] = {};
    bool m_bSkippable = false;
    RefPtr<WebOfferMediaResource> m_pNext;
};

}  // namespace Quib
