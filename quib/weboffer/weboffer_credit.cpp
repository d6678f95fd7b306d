// The credit-card form record.
#include "quib/weboffer/weboffer_credit.h"

#include <cstring>

#include "quib/core/util/safe_string.h"

namespace Quib {

using namespace WebOfferLayout;

namespace {
constexpr size_t kColour = 1088, kButtons = 1092;
}

uint32_t WebOfferSetTextField(char* field, size_t capacity, const char* text) {
    if (text == nullptr) return static_cast<uint32_t>(capacity);
    StringnCopyTerminated(field, text, capacity);
    return static_cast<uint32_t>(capacity - strlen(field) - 1);
}

const char* WebOfferCreditConcrete::GetTitle() { return Field(0); }
const char* WebOfferCreditConcrete::GetBody() { return Field(kTitleSize); }
uint32_t WebOfferCreditConcrete::GetColour() { return ReadU32BigEndian(m_aRecord + kColour); }
WebOfferButton* WebOfferCreditConcrete::GetButton(uint32_t uButtonNum) {
    return WebOfferCheckIndex(uButtonNum, QUIB_WEBOFFER_CREDIT_NUMBUTTONS,
                              "uButtonNum < QUIB_WEBOFFER_CREDIT_NUMBUTTONS", true, false)
               ? &m_aButtons[uButtonNum]
               : nullptr;
}
WebOfferFixedImage* WebOfferCreditConcrete::GetFixedImage(uint32_t uFixedImageNum) {
    return WebOfferCheckIndex(uFixedImageNum, QUIB_WEBOFFER_CREDIT_NUMFIXEDIMAGES,
                              "uFixedImageNum < QUIB_WEBOFFER_CREDIT_NUMFIXEDIMAGES", false, false)
               ? &m_aFixedImages[uFixedImageNum]
               : nullptr;
}
int32_t WebOfferCreditConcrete::GetExpiryMonth() { return ReadI32(m_aRecord + kExpiryMonth); }
int32_t WebOfferCreditConcrete::GetExpiryYear() { return ReadI32(m_aRecord + kExpiryYear); }
int32_t WebOfferCreditConcrete::GetExpiryYearStart() { return ReadI32(m_aRecord + kExpiryYearStart); }
int32_t WebOfferCreditConcrete::GetExpiryYearEnd() { return ReadI32(m_aRecord + kExpiryYearEnd); }
void WebOfferCreditConcrete::SetExpiryMonth(int32_t month) {
    WriteU32(m_aRecord + kExpiryMonth, static_cast<uint32_t>(month));
}
void WebOfferCreditConcrete::SetExpiryYear(int32_t year) {
    WriteU32(m_aRecord + kExpiryYear, static_cast<uint32_t>(year));
}

const char* WebOfferCreditConcrete::GetCountryListItem(uint32_t index) { return ListItem(kCountryList, index); }
const char* WebOfferCreditConcrete::GetCardTypeListItem(uint32_t index) { return ListItem(kCardTypeList, index); }

const char* WebOfferCreditConcrete::ListItem(size_t listOffset, uint32_t index) {
    if (m_pOffer == nullptr) return nullptr;
    if (WebOfferParamList(m_pOffer, m_strListItem, sizeof m_strListItem, ReadU32(m_aRecord + listOffset),
                          static_cast<int32_t>(index)) < 0)
        return nullptr;
    return m_strListItem;
}

uint32_t WebOfferCreditConcrete::SetField(size_t offset, size_t capacity, const char* text) {
    return WebOfferSetTextField(reinterpret_cast<char*>(m_aRecord + offset), capacity, text);
}

void WebOfferCreditConcrete::Clear() {
    memset(m_aRecord, 0, sizeof m_aRecord);
    for (auto& b : m_aButtons) b.Clear();
    for (auto& i : m_aFixedImages) i.Clear();
}

void WebOfferCreditConcrete::Fill(WebOfferRefT* offer) {
    uint8_t record[WEBOFFER_CREDIT_SIZE];
    WebOfferGetCredit(offer, record);
    FillFromRecord(record, offer);
}

void WebOfferCreditConcrete::FillFromRecord(const uint8_t* record, WebOfferRefT* offer) {
    m_pOffer = offer;
    memcpy(m_aRecord, record, sizeof m_aRecord);
    const struct {
        size_t offset, size;
    } texts[] = {{0, kTitleSize},           {kTitleSize, kBodySize},        {kFirstName, kNameSize},
                 {kLastName, kNameSize},    {kAddress1, kNameSize},         {kAddress2, kNameSize},
                 {kCity, kNameSize},        {kLocale, kLocaleSize},         {kPostalCode, kPostalCodeSize},
                 {kCountry, kCountrySize},  {kEmail, kEmailSize},           {kCardType, kCardTypeSize},
                 {kCardNumber, kCardNumberSize}};
    for (const auto& t : texts) TerminateText(m_aRecord + t.offset, t.size);
    for (size_t i = 0; i < QUIB_WEBOFFER_CREDIT_NUMBUTTONS; ++i) m_aButtons[i].Fill(m_aRecord + kButtons + i * kButtonSize);
    for (size_t i = 0; i < QUIB_WEBOFFER_CREDIT_NUMFIXEDIMAGES; ++i)
        m_aFixedImages[i].Fill(m_aRecord + kFixedImages + i * kFixedImageSize);
}

}  // namespace Quib
