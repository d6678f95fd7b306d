// The news screen (also used for story pages): the library's record of the
// last 'news' command and the news text, which stays in the library instance.
// The text is read as words: one separator character (blank, tab, line feed,
// carriage return or '/') or a run of other characters. A marker every 150th
// word lets GetWord reach any word without walking from the start; the last
// word fetched is cached so reading words in order costs one step each.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pellnet/webofferapi.h"
#include "quib/core/debug/debug_client.h"
#include "quib/weboffer/weboffer_screens.h"

#define QUIBWEBOFFER_NEWS_WORDMARKERSMAX 256u
#define QUIBWEBOFFER_NEWS_WORDSPERMARKER 150u

namespace Quib {

enum WebOfferArticleStyle : int32_t { ARTICLESTYLE_0 = 0, ARTICLESTYLE_1 = 1, ARTICLESTYLE_2 = 2, ARTICLESTYLE_UNKNOWN };

class WebOfferNews {
  public:
    virtual const char* GetTitle() = 0;
    virtual const char* GetImage() = 0;
    virtual uint32_t GetNumButtons() = 0;
    virtual WebOfferButton* GetButton(uint32_t uButtonNum) = 0;
    virtual uint32_t GetNumFixedImages() = 0;
    virtual WebOfferFixedImage* GetFixedImage(uint32_t uFixedImageNum) = 0;
    virtual uint32_t GetColour() = 0;
    virtual int32_t GetStyle() = 0;
    // The index of the last word: one less than the number of words.
    virtual uint32_t GetNumWords() = 0;
    virtual const char* GetWord(uint32_t index, char* pDest, uint32_t uDestSize) = 0;
    // Deprecated: a pointer into the text and the word's length.
    virtual const char* GetWord(uint32_t index, uint32_t& length) = 0;
    virtual bool HasImage() = 0;
    virtual void Clear() = 0;
    virtual ~WebOfferNews() = default;
};

class WebOfferNewsConcrete : public DebugClient, public WebOfferNews {
  public:
    WebOfferNewsConcrete() : DebugClient("WebOfferModule") { Clear(); }
    const char* GetTitle() override;
    const char* GetImage() override;
    uint32_t GetNumButtons() override { return QUIB_WEBOFFER_NEWS_NUMBUTTONS; }
    WebOfferButton* GetButton(uint32_t uButtonNum) override;
    uint32_t GetNumFixedImages() override { return QUIB_WEBOFFER_NEWS_NUMFIXEDIMAGES; }
    WebOfferFixedImage* GetFixedImage(uint32_t uFixedImageNum) override;
    uint32_t GetColour() override;
    int32_t GetStyle() override;
    uint32_t GetNumWords() override { return m_uNumWords; }
    const char* GetWord(uint32_t index, char* pDest, uint32_t uDestSize) override;
    const char* GetWord(uint32_t index, uint32_t& length) override;
    bool HasImage() override { return GetImage()[0] != '\0'; }
    void Clear() override;
    void Fill(WebOfferRefT* offer);
    // `text` must stay valid until the next fill.
    void FillFromRecord(const uint8_t* record, const char* text);

    uint32_t GetValidWordMarkers() const { return m_uValidWordMarkers; }
    bool LastWordWasCached() const { return m_bLastWordCached; }

  private:
    const char* FindWord(uint32_t index, const char** end);

    uint8_t m_aRecord[WEBOFFER_NEWS_SIZE];
    const char* m_pText = nullptr;
    uint32_t m_uNumWords = 0;
    const char* m_apWordMarkers[QUIBWEBOFFER_NEWS_WORDMARKERSMAX] = {};
    uint32_t m_uValidWordMarkers = 0;
    uint32_t m_uCachedIndex = 0;
    const char* m_pCachedStart = nullptr;
    const char* m_pCachedEnd = nullptr;
    bool m_bLastWordCached = false;
    WebOfferButtonConcrete m_aButtons[QUIB_WEBOFFER_NEWS_NUMBUTTONS];
    WebOfferFixedImageConcrete m_aFixedImages[QUIB_WEBOFFER_NEWS_NUMFIXEDIMAGES];
};

}  // namespace Quib
