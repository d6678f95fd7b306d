// The news record and its word index.
#include "quib/weboffer/weboffer_news.h"

#include <cstring>

#include "quib/core/base/debug_report.h"
#include "quib/core/util/safe_string.h"

namespace Quib {

using namespace WebOfferLayout;

namespace {

// Keeps a copy of the news record and serves the news text word by word. A fill copies the record,
// walks the text once to count the words and set the markers, and caches the first word. After
// that both GetWord variants go through FindWord, which starts from the cached word or a marker
// and moves the cache to its result, so even reading a word changes the object. The text itself is
// not copied: markers and cache point into the caller's memory.
constexpr size_t kImage = 64, kButtons = 96, kColour = 276, kStyle = 284, kFixedImages = 288;

bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '/'; }

// The start of the word after the one at `word`, or null when there is none.
const char* NextWord(const char* word) {
    if (*word == '\0') return nullptr;
    // A separator is a word by itself: "a b" steps through "a", the blank and "b". When the text
    // ends in a separator, the step lands on the terminator, which then counts as an empty last
    // word.
    if (IsSeparator(*word)) return word + 1;
    for (const char* p = word + 1; *p != '\0'; ++p)
        if (IsSeparator(*p)) return p;
    return nullptr;
}

const char* WordEnd(const char* word) {
    // Words lie back to back, so where a next word exists, its start is also this word's end.
    // FindWord relies on this when it continues from m_pCachedEnd.
    if (const char* next = NextWord(word)) return next;
    if (*word == '\0') return word;
    if (IsSeparator(*word)) return word + 1;
    return word + strlen(word);
}

bool s_bDeprecatedReported = false;

}  // namespace

const char* WebOfferNewsConcrete::GetTitle() { return Text(m_aRecord); }
const char* WebOfferNewsConcrete::GetImage() { return Text(m_aRecord + kImage); }
uint32_t WebOfferNewsConcrete::GetColour() { return ReadU32BigEndian(m_aRecord + kColour); }
int32_t WebOfferNewsConcrete::GetStyle() { return ReadI32(m_aRecord + kStyle); }
WebOfferButton* WebOfferNewsConcrete::GetButton(uint32_t uButtonNum) {
    return WebOfferCheckIndex(uButtonNum, QUIB_WEBOFFER_NEWS_NUMBUTTONS, "uButtonNum < QUIB_WEBOFFER_NEWS_NUMBUTTONS",
                              true, false)
               ? &m_aButtons[uButtonNum]
               : nullptr;
}
WebOfferFixedImage* WebOfferNewsConcrete::GetFixedImage(uint32_t uFixedImageNum) {
    return WebOfferCheckIndex(uFixedImageNum, QUIB_WEBOFFER_NEWS_NUMFIXEDIMAGES,
                              "uFixedImageNum < QUIB_WEBOFFER_NEWS_NUMFIXEDIMAGES", false, false)
               ? &m_aFixedImages[uFixedImageNum]
               : nullptr;
}

void WebOfferNewsConcrete::Clear() {
    memset(m_aRecord, 0, sizeof m_aRecord);
    m_pText = nullptr;
    m_uNumWords = 0;
    m_uValidWordMarkers = 0;
    m_uCachedIndex = 0;
    m_pCachedStart = m_pCachedEnd = nullptr;
    for (auto& b : m_aButtons) b.Clear();
    for (auto& i : m_aFixedImages) i.Clear();
}

void WebOfferNewsConcrete::Fill(WebOfferRefT* offer) {
    uint8_t record[WEBOFFER_NEWS_SIZE];
    const char* text = WebOfferGetNews(offer, record);
    FillFromRecord(record, text);
}

void WebOfferNewsConcrete::FillFromRecord(const uint8_t* record, const char* text) {
    memcpy(m_aRecord, record, sizeof m_aRecord);
    TerminateText(m_aRecord, kTitleSize);
    TerminateText(m_aRecord + kImage, kImageSize);
    m_pText = text;
    const int32_t style = GetStyle();
    // This only reports: an illegal style stays in the record and GetStyle still returns it.
    QUIB_CHECK_AS((style >= 0) && (style < ARTICLESTYLE_UNKNOWN),
                  "((m_News.iStyle >= 0) && (m_News.iStyle < ARTICLESTYLE_UNKNOWN))",
                  "WebOffer: Illegal style [%d] specified in weboffer script - should be in the range [0..%d]", style,
                  ARTICLESTYLE_UNKNOWN - 1);

    m_uNumWords = 0;
    m_uValidWordMarkers = 0;
    m_pCachedStart = m_pCachedEnd = nullptr;
    m_uCachedIndex = 0;
    if (m_pText != nullptr) {
        const char* word = m_pText;
        for (uint32_t steps = 0;; ++steps) {
            // Markers fall on words 0, 150, 300 and so on. With 256 of them the last one stands at
            // word 38250; later words are still counted, and FindWord walks to them from that last
            // marker.
            if (steps % QUIBWEBOFFER_NEWS_WORDSPERMARKER == 0 && m_uValidWordMarkers < QUIBWEBOFFER_NEWS_WORDMARKERSMAX) {
                m_apWordMarkers[m_uValidWordMarkers++] = word;
                if (m_uValidWordMarkers == QUIBWEBOFFER_NEWS_WORDMARKERSMAX)
                    QUIB_WARN("m_uValidWordMarkers != QUIBWEBOFFER_NEWS_WORDMARKERSMAX",
                              "WebOfferNewsConcrete: Out of word markers in news article.  Consider increasing the "
                              "word markers or words per marker. (NONFATAL)");
            }
            const char* next = NextWord(word);
            if (next == nullptr) {
                // Here steps is the index of the last word, not the number of words: "a b" has
                // three words and gives 2.
                m_uNumWords = steps;
                break;
            }
            word = next;
        }
        // Word 0 counts as already fetched, so a reader that asks for word 1 first continues from
        // the cache.
        m_pCachedStart = m_pText;
        m_pCachedEnd = WordEnd(m_pText);
    }

    for (size_t i = 0; i < QUIB_WEBOFFER_NEWS_NUMFIXEDIMAGES; ++i)
        m_aFixedImages[i].Fill(m_aRecord + kFixedImages + i * kFixedImageSize);
    for (size_t i = 0; i < QUIB_WEBOFFER_NEWS_NUMBUTTONS; ++i) m_aButtons[i].Fill(m_aRecord + kButtons + i * kButtonSize);
    const uint8_t* rgba = m_aRecord + kColour;
    Print(1, "WebOffer: [NEWS] Title=[%s]", GetTitle());
    Print(1, "WebOffer: [NEWS] Image=[%s]", GetImage());
    Print(1, "WebOffer: [NEWS] Style=[%d]", style);
    Print(1, "WebOffer: [NEWS] RGBA =[%02X%02X%02X%02X]", rgba[0], rgba[1], rgba[2], rgba[3]);
    Print(1, "WebOffer: [NEWS] #Wrds=[%u]", m_uNumWords);
    for (uint32_t i = 0; i < QUIB_WEBOFFER_NEWS_NUMBUTTONS; ++i)
        Print(1, "WebOffer: [NEWS] Btn%u =[%s]", i, m_aButtons[i].GetText());
}

// Walks to word `index` from the cached word or the nearest marker; a walk that
// runs out of words stops at the last one.
const char* WebOfferNewsConcrete::FindWord(uint32_t index, const char** end) {
    const char* word;
    uint32_t toGo;
    // Only the direct successor of the cached word takes the short way; asking for the same word
    // again goes through a marker.
    m_bLastWordCached = m_pCachedStart != nullptr && index == m_uCachedIndex + 1;
    if (m_bLastWordCached) {
        word = m_pCachedEnd;
        toGo = 0;
    } else {
        uint32_t marker = index / QUIBWEBOFFER_NEWS_WORDSPERMARKER;
        // Word 320 starts at marker 2 with 20 steps to go. With the marker table full, word 40000
        // would need marker 266, is held at 255 and has 1750 steps to go. The subtraction needs at
        // least one marker; a fill with a text sets one, and both callers turn a null text away
        // first.
        if (marker > m_uValidWordMarkers - 1) marker = m_uValidWordMarkers - 1;
        word = m_apWordMarkers[marker];
        toGo = index - marker * QUIBWEBOFFER_NEWS_WORDSPERMARKER;
    }
    for (; toGo > 0; --toGo) {
        const char* next = NextWord(word);
        if (next == nullptr) break;
        word = next;
    }
    *end = WordEnd(word);
    m_uCachedIndex = index;
    m_pCachedStart = word;
    m_pCachedEnd = *end;
    return word;
}

const char* WebOfferNewsConcrete::GetWord(uint32_t index, char* pDest, uint32_t uDestSize) {
    if (!QUIB_CHECK_AS(m_pText != nullptr, "m_pNewsText != NULL",
                       "WebOfferNewsConcrete: No news words to fetch - news pointer is NULL."))
        return nullptr;
    if (!QUIB_CHECK_AS((pDest != nullptr) && (uDestSize > 0), "(pDest != NULL) && (uDestSize > 0)",
                       "WebOfferNewsConcrete: Empty buffer [0x%08X][%u] sent to receive a word",
                       static_cast<unsigned>(reinterpret_cast<uintptr_t>(pDest)), uDestSize))
        return nullptr;
    const char* end = nullptr;
    const char* start = FindWord(index, &end);
    const uint32_t uLength = static_cast<uint32_t>(end - start) + 1;
    QUIB_CHECK(uLength < uDestSize, "WebOfferTypesConcrete: Word is too long [%u] for the destination buffer of length [%u]",
               uLength, uDestSize);
    // The word runs straight on into the rest of the text, so the size passed here is what ends
    // the copy. uLength includes the terminator, 5 for a four-letter word; a smaller destination
    // gets the word cut.
    StringnCopyTerminated(pDest, start, uLength < uDestSize ? uLength : uDestSize);
    return pDest;
}

const char* WebOfferNewsConcrete::GetWord(uint32_t index, uint32_t& length) {
    const char* text = "WebOfferNews::GetWord(uint32_t,uint32_t&) deprecated - switch to using GetWord(uint32_t,char*,uint32_t)";
    // The flag is shared by the news objects: the first call is reported as a failure, later ones
    // as warnings.
    if (!s_bDeprecatedReported) {
        s_bDeprecatedReported = true;
        QUIB_FAIL("false", "%s", text);
    } else {
        QUIB_WARN("false", "%s", text);
    }
    length = 0;
    if (m_pText == nullptr) return nullptr;
    const char* end = nullptr;
    const char* start = FindWord(index, &end);
    // The returned pointer leads into the running text, which has no terminator at the word's end,
    // so the caller must go by the length.
    length = static_cast<uint32_t>(end - start);
    return start;
}

}  // namespace Quib
