// Fills and getters of the simpler screen records.
#include "quib/weboffer/weboffer_screens.h"

#include <cstring>

#include "quib/core/base/debug_report.h"

namespace Quib {

using namespace WebOfferLayout;

namespace {

// Offsets shared by several records.
constexpr size_t kBusyColour = 1088, kBusyButtons = 1092;
// The alert's fields lie back to back: the image takes bytes 64 to 95, the 1024-byte body 96 to
// 1119, then come four colour bytes and the buttons. Changing one size moves the offsets after it.
constexpr size_t kAlertImage = 64, kAlertBody = 96, kAlertColour = 1120, kAlertButtons = 1124;
// The body follows the title at kTitleSize and ends at 1088, where the colour begins. The 68 bytes
// of the key title run from 1472 to 1539, right up to the images.
constexpr size_t kPromoColour = 1088, kPromoButtons = 1092, kPromoKeyTitle = 1472, kPromoKeyTitleSize = 68,
                 kPromoImages = 1540;
constexpr size_t kMenuButtons = 64;
// The list has room for sixteen articles of 612 bytes, from 64 to 9855, and the button area for
// four buttons of 45 bytes, from 9856 to 10035.
constexpr size_t kArticlesList = 64, kArticlesButtons = 9856, kArticlesImages = 10036;
constexpr size_t kStoryImage = 64, kStoryValue = 96;

// N is taken from the array, so the whole array is filled and the record must hold N * kButtonSize
// bytes from first on. Button 3 is read at first + 135.
template <size_t N>
void FillButtons(WebOfferButtonConcrete (&buttons)[N], const uint8_t* first) {
    for (size_t i = 0; i < N; ++i) buttons[i].Fill(first + i * kButtonSize);
}
template <size_t N>
void FillImages(WebOfferFixedImageConcrete (&images)[N], const uint8_t* first) {
    for (size_t i = 0; i < N; ++i) images[i].Fill(first + i * kFixedImageSize);
}
// Works for buttons, fixed images and articles alike; the element type only needs a Clear.
template <size_t N>
void ClearItems(auto (&items)[N]) {
    for (auto& item : items) item.Clear();
}

}  // namespace

// Tells whether the index is in range and reports it if not; the getters turn false into a null
// result. The two flags choose only the wording of the report. The index is unsigned, so a
// caller's -1 arrives as a huge number and is refused.
bool WebOfferCheckIndex(uint32_t index, uint32_t count, const char* expression, bool buttons, bool fullStop) {
    if (index < count) return true;
    if (buttons)
        QUIB_FAIL(expression, fullStop ? "Asked for a button number [%u] in an array of [%u] buttons."
                                       : "Asked for a button number [%u] in an array of [%u] buttons",
                  index, count);
    else
        QUIB_FAIL(expression, fullStop ? "Asked for a fixed image number [%u] in an array of [%u] fixed images."
                                       : "Asked for a fixed image number [%u] in an array of [%u] fixed images",
                  index, count);
    return false;
}

// The # operator turns limit into text as it is written at the call, so the report shows the name
// of the limit rather than its number. The text says uButtonNum whatever is passed as n.
#define QUIB_BUTTON_INDEX(n, limit, stop) \
    WebOfferCheckIndex(n, limit, "uButtonNum < " #limit, true, stop)
#define QUIB_IMAGE_INDEX(n, limit, stop) \
    WebOfferCheckIndex(n, limit, "uFixedImageNum < " #limit, false, stop)

// HTTP busy screen.
const char* WebOfferHTTPConcrete::GetTitle() { return Text(m_aRecord); }
const char* WebOfferHTTPConcrete::GetBody() { return Text(m_aRecord + kTitleSize); }
// The colour bytes 11 22 33 44 come out as 0x11223344.
uint32_t WebOfferHTTPConcrete::GetColour() { return ReadU32BigEndian(m_aRecord + kBusyColour); }
WebOfferButton* WebOfferHTTPConcrete::GetButton(uint32_t uButtonNum) {
    return QUIB_BUTTON_INDEX(uButtonNum, QUIB_WEBOFFER_HTTP_NUMBUTTONS, false) ? &m_aButtons[uButtonNum] : nullptr;
}
// The buttons are filled in a step of their own after the record, so they are cleared in a step of
// their own too.
void WebOfferHTTPConcrete::Clear() {
    memset(m_aRecord, 0, sizeof m_aRecord);
    ClearItems(m_aButtons);
}
// The library writes into a local record, and FillFromRecord does the rest, so the object can also
// be filled from a record that did not come from an offer. The other Fill methods here follow the
// same two steps.
void WebOfferHTTPConcrete::Fill(WebOfferRefT* offer) {
    uint8_t record[WEBOFFER_BUSY_SIZE];
    WebOfferGetBusy(offer, record);
    FillFromRecord(record);
}
// The record must have at least as many bytes as m_aRecord, because the whole of it is copied. The
// texts are terminated in the copy, which the getters point into: a title that takes up its full
// 64 bytes keeps 63 characters.
void WebOfferHTTPConcrete::FillFromRecord(const uint8_t* record) {
    memcpy(m_aRecord, record, sizeof m_aRecord);
    TerminateText(m_aRecord, kTitleSize);
    TerminateText(m_aRecord + kTitleSize, kBodySize);
    FillButtons(m_aButtons, m_aRecord + kBusyButtons);
}

// Alert.
uint32_t WebOfferAlertConcrete::GetColour() { return ReadU32BigEndian(m_aRecord + kAlertColour); }
const char* WebOfferAlertConcrete::GetTitle() { return Text(m_aRecord); }
const char* WebOfferAlertConcrete::GetBody() { return Text(m_aRecord + kAlertBody); }
const char* WebOfferAlertConcrete::GetImage() { return Text(m_aRecord + kAlertImage); }
WebOfferButton* WebOfferAlertConcrete::GetButton(uint32_t uButtonNum) {
    return QUIB_BUTTON_INDEX(uButtonNum, QUIB_WEBOFFER_ALERT_NUMBUTTONS, false) ? &m_aButtons[uButtonNum] : nullptr;
}
void WebOfferAlertConcrete::Clear() {
    memset(m_aRecord, 0, sizeof m_aRecord);
    ClearItems(m_aButtons);
}
void WebOfferAlertConcrete::Fill(WebOfferRefT* offer) {
    uint8_t record[WEBOFFER_ALERT_SIZE];
    WebOfferGetAlert(offer, record);
    FillFromRecord(record);
}
void WebOfferAlertConcrete::FillFromRecord(const uint8_t* record) {
    memcpy(m_aRecord, record, sizeof m_aRecord);
    // The three texts have to be ended before the logging below, which prints them with %s.
    TerminateText(m_aRecord, kTitleSize);
    TerminateText(m_aRecord + kAlertImage, kImageSize);
    TerminateText(m_aRecord + kAlertBody, kBodySize);
    FillButtons(m_aButtons, m_aRecord + kAlertButtons);
    // Printed byte by byte from the record, which gives the same order of digits as GetColour in
    // hexadecimal.
    const uint8_t* rgba = m_aRecord + kAlertColour;
    Print(1, "WebOffer: [ALRT] Title=[%s]", GetTitle());
    Print(1, "WebOffer: [ALRT] Image=[%s]", GetImage());
    Print(1, "WebOffer: [ALRT] Mesg =[%s]", GetBody());
    Print(1, "WebOffer: [ALRT] RGBA =[%02X%02X%02X%02X]", rgba[0], rgba[1], rgba[2], rgba[3]);
    for (uint32_t i = 0; i < QUIB_WEBOFFER_ALERT_NUMBUTTONS; ++i)
        Print(1, "WebOffer: [ALRT] Btn%u =[%s]", i, m_aButtons[i].GetText());
}

// Promotion.
const char* WebOfferPromoConcrete::GetTitle() { return Text(m_aRecord); }
const char* WebOfferPromoConcrete::GetBody() { return Text(m_aRecord + kTitleSize); }
uint32_t WebOfferPromoConcrete::GetColour() { return ReadU32BigEndian(m_aRecord + kPromoColour); }
WebOfferButton* WebOfferPromoConcrete::GetButton(uint32_t uButtonNum) {
    return QUIB_BUTTON_INDEX(uButtonNum, QUIB_WEBOFFER_PROMO_NUMBUTTONS, true) ? &m_aButtons[uButtonNum] : nullptr;
}
WebOfferFixedImage* WebOfferPromoConcrete::GetFixedImage(uint32_t uFixedImageNum) {
    return QUIB_IMAGE_INDEX(uFixedImageNum, QUIB_WEBOFFER_PROMO_NUMFIXEDIMAGES, false) ? &m_aFixedImages[uFixedImageNum]
                                                                                       : nullptr;
}
// PromoRespond writes the user's code at this same offset in the record it sends.
const char* WebOfferPromoConcrete::GetPromoCode() { return Text(m_aRecord + kPromoCode); }
const char* WebOfferPromoConcrete::GetPromoKeyTitle() { return Text(m_aRecord + kPromoKeyTitle); }
void WebOfferPromoConcrete::Clear() {
    memset(m_aRecord, 0, sizeof m_aRecord);
    ClearItems(m_aButtons);
    ClearItems(m_aFixedImages);
}
void WebOfferPromoConcrete::Fill(WebOfferRefT* offer) {
    uint8_t record[WEBOFFER_PROMO_SIZE];
    WebOfferGetPromo(offer, record);
    FillFromRecord(record);
}
// Each of the four text getters depends on its field being ended here, so a text field added to
// the record needs its own TerminateText as well.
void WebOfferPromoConcrete::FillFromRecord(const uint8_t* record) {
    memcpy(m_aRecord, record, sizeof m_aRecord);
    TerminateText(m_aRecord, kTitleSize);
    TerminateText(m_aRecord + kTitleSize, kBodySize);
    TerminateText(m_aRecord + kPromoCode, kPromoCodeSize);
    TerminateText(m_aRecord + kPromoKeyTitle, kPromoKeyTitleSize);
    FillButtons(m_aButtons, m_aRecord + kPromoButtons);
    FillImages(m_aFixedImages, m_aRecord + kPromoImages);
}

// Menu.
const char* WebOfferMenuConcrete::GetTitle() { return Text(m_aRecord); }
WebOfferButton* WebOfferMenuConcrete::GetButton(uint32_t uButtonNum) {
    return QUIB_BUTTON_INDEX(uButtonNum, QUIB_WEBOFFER_MENU_NUMBUTTONS, true) ? &m_aButtons[uButtonNum] : nullptr;
}
void WebOfferMenuConcrete::Clear() {
    memset(m_aRecord, 0, sizeof m_aRecord);
    ClearItems(m_aButtons);
}
void WebOfferMenuConcrete::Fill(WebOfferRefT* offer) {
    uint8_t record[WEBOFFER_MENU_SIZE];
    WebOfferGetMenu(offer, record);
    FillFromRecord(record);
}
// A menu is read as a title followed directly by its buttons, so only one text needs ending.
void WebOfferMenuConcrete::FillFromRecord(const uint8_t* record) {
    memcpy(m_aRecord, record, sizeof m_aRecord);
    TerminateText(m_aRecord, kTitleSize);
    FillButtons(m_aButtons, m_aRecord + kMenuButtons);
}

// Articles.
const char* WebOfferArticlesConcrete::GetTitle() { return Text(m_aRecord); }
WebOfferArticle* WebOfferArticlesConcrete::GetArticle(uint32_t uArticleNum) {
    // The limit is the number of slots, not the number of valid articles: an empty slot is
    // returned like a filled one, so a result other than null does not mean the article is valid.
    // The valid count appears only in the message.
    if (!QUIB_CHECK_AS(uArticleNum < QUIB_WEBOFFER_ARTICLES_NUMARTICLES,
                       "uArticleNum < QUIB_WEBOFFER_ARTICLES_NUMARTICLES",
                       "Article number [%u] does not exist in an article list of [%u]", uArticleNum,
                       m_uNumValidArticles))
        return nullptr;
    return &m_aArticles[uArticleNum];
}
WebOfferButton* WebOfferArticlesConcrete::GetButton(uint32_t uButtonNum) {
    return QUIB_BUTTON_INDEX(uButtonNum, QUIB_WEBOFFER_ARTICLES_NUMBUTTONS, true) ? &m_aButtons[uButtonNum] : nullptr;
}
WebOfferFixedImage* WebOfferArticlesConcrete::GetFixedImage(uint32_t uFixedImageNum) {
    return QUIB_IMAGE_INDEX(uFixedImageNum, QUIB_WEBOFFER_ARTICLES_NUMFIXEDIMAGES, true)
               ? &m_aFixedImages[uFixedImageNum]
               : nullptr;
}
void WebOfferArticlesConcrete::Clear() {
    memset(m_aRecord, 0, sizeof m_aRecord);
    m_uNumValidArticles = 0;
    ClearItems(m_aArticles);
    ClearItems(m_aButtons);
    ClearItems(m_aFixedImages);
}
void WebOfferArticlesConcrete::Fill(WebOfferRefT* offer) {
    // The record is over 10000 bytes long, and this call needs that much stack for it.
    uint8_t record[WEBOFFER_ARTICLES_SIZE];
    WebOfferGetArticles(offer, record);
    FillFromRecord(record);
}
void WebOfferArticlesConcrete::FillFromRecord(const uint8_t* record) {
    memcpy(m_aRecord, record, sizeof m_aRecord);
    TerminateText(m_aRecord, kTitleSize);
    Print(1, "WebOffer: [ARTI] Title=[%s]", GetTitle());
    FillImages(m_aFixedImages, m_aRecord + kArticlesImages);
    FillButtons(m_aButtons, m_aRecord + kArticlesButtons);
    // Counted afresh, because a second fill would otherwise add to the count of the first.
    m_uNumValidArticles = 0;
    for (uint32_t i = 0; i < QUIB_WEBOFFER_ARTICLES_NUMARTICLES; ++i) {
        WebOfferArticleConcrete& article = m_aArticles[i];
        article.Fill(m_aRecord + kArticlesList + i * kArticleSize);
        // Validity is judged slot by slot and gaps may occur: with only slots 0 and 2 valid the
        // count is 2, so it does not serve as an upper limit for the index of a valid article.
        if (article.IsValid()) {
            ++m_uNumValidArticles;
            Print(1, "WebOffer: [ARTI] \tArticle%02u=[%12s][%s]", i, article.GetImage(), article.GetTitle());
        } else {
            Print(1, "WebOffer: [ARTI] \tArticle%02u=[%12s][-]", i, "-");
        }
    }
}

// Story.
const char* WebOfferStoryConcrete::GetTitle() { return Text(m_aRecord); }
const char* WebOfferStoryConcrete::GetImage() { return Text(m_aRecord + kStoryImage); }
// Signed and stored with the least significant byte first, unlike the colours: 01 00 00 00 reads
// as 1.
int32_t WebOfferStoryConcrete::GetValue() { return ReadI32(m_aRecord + kStoryValue); }
void WebOfferStoryConcrete::Clear() { memset(m_aRecord, 0, sizeof m_aRecord); }
void WebOfferStoryConcrete::Fill(WebOfferRefT* offer) {
    uint8_t record[WEBOFFER_STORY_SIZE];
    WebOfferGetStory(offer, record);
    FillFromRecord(record);
}
// Only the two texts need ending; the number behind them is read straight from the copied bytes.
void WebOfferStoryConcrete::FillFromRecord(const uint8_t* record) {
    memcpy(m_aRecord, record, sizeof m_aRecord);
    TerminateText(m_aRecord, kTitleSize);
    TerminateText(m_aRecord + kStoryImage, kImageSize);
}

// Media: the same layout as the story, its last field the media type.
const char* WebOfferMediaConcrete::GetTitle() { return Text(m_aRecord); }
const char* WebOfferMediaConcrete::GetImage() { return Text(m_aRecord + kStoryImage); }
// Uses the story's offset, so a change to the story layout moves the media type as well.
int32_t WebOfferMediaConcrete::GetType() { return ReadI32(m_aRecord + kStoryValue); }
void WebOfferMediaConcrete::Clear() { memset(m_aRecord, 0, sizeof m_aRecord); }
void WebOfferMediaConcrete::Fill(WebOfferRefT* offer) {
    uint8_t record[WEBOFFER_MEDIA_SIZE];
    WebOfferGetMedia(offer, record);
    FillFromRecord(record);
}
void WebOfferMediaConcrete::FillFromRecord(const uint8_t* record) {
    memcpy(m_aRecord, record, sizeof m_aRecord);
    TerminateText(m_aRecord, kTitleSize);
    TerminateText(m_aRecord + kStoryImage, kImageSize);
}

}  // namespace Quib
