// The credit-card form: the library's record of the last 'card' command, whose
// entry fields the screen fills through the setters before the answer goes
// back. The country and card-type lists stay in the library instance.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pellnet/webofferapi.h"
#include "quib/weboffer/weboffer_screens.h"

namespace Quib {

class WebOfferCredit {
  public:
    virtual const char* GetTitle() = 0;
    virtual const char* GetBody() = 0;
    virtual uint32_t GetColour() = 0;
    virtual uint32_t GetNumButtons() = 0;
    virtual WebOfferButton* GetButton(uint32_t uButtonNum) = 0;
    virtual uint32_t GetNumFixedImages() = 0;
    virtual WebOfferFixedImage* GetFixedImage(uint32_t uFixedImageNum) = 0;
    virtual const char* GetFirstName() = 0;
    virtual const char* GetLastName() = 0;
    virtual const char* GetAddress(uint32_t line) = 0;
    virtual const char* GetCity() = 0;
    virtual const char* GetLocale() = 0;
    virtual const char* GetPostalCode() = 0;
    virtual const char* GetCountry() = 0;
    virtual const char* GetEmail() = 0;
    virtual const char* GetCardType() = 0;
    virtual const char* GetCardNumber() = 0;
    virtual int32_t GetExpiryMonth() = 0;
    virtual int32_t GetExpiryYear() = 0;
    virtual int32_t GetExpiryYearStart() = 0;
    virtual int32_t GetExpiryYearEnd() = 0;
    virtual const char* GetCountryListItem(uint32_t index) = 0;
    virtual const char* GetCardTypeListItem(uint32_t index) = 0;
    // Setters answer the room left (capacity - length - 1), or the capacity
    // for a null text, which copies nothing.
    virtual uint32_t SetFirstName(const char* text) = 0;
    virtual uint32_t SetLastName(const char* text) = 0;
    virtual uint32_t SetAddress(const char* text, uint32_t line) = 0;
    virtual uint32_t SetCity(const char* text) = 0;
    virtual uint32_t SetLocale(const char* text) = 0;
    virtual uint32_t SetPostalCode(const char* text) = 0;
    virtual uint32_t SetCountry(const char* text) = 0;
    virtual uint32_t SetEmail(const char* text) = 0;
    virtual uint32_t SetCardType(const char* text) = 0;
    virtual uint32_t SetCardNumber(const char* text) = 0;
    virtual void SetExpiryMonth(int32_t month) = 0;
    virtual void SetExpiryYear(int32_t year) = 0;
    virtual void Clear() = 0;
    virtual ~WebOfferCredit() = default;
};

class WebOfferCreditConcrete : public WebOfferCredit {
  public:
    // Field offsets of the record, shared with the answer record.
    enum : size_t {
        kFirstName = 1272, kLastName = 1372, kAddress1 = 1472, kAddress2 = 1572, kCity = 1672, kLocale = 1772,
        kPostalCode = 1812, kCountryList = 1852, kCountry = 1856, kEmail = 1906, kCardTypeList = 2008,
        kCardType = 2012, kCardNumber = 2092, kExpiryMonth = 2132, kExpiryYear = 2136, kExpiryYearStart = 2140,
        kExpiryYearEnd = 2144, kFixedImages = 2148,
    };
    enum : size_t { kNameSize = 100, kLocaleSize = 40, kPostalCodeSize = 40, kCountrySize = 50, kEmailSize = 100,
                    kCardTypeSize = 80, kCardNumberSize = 40 };

    WebOfferCreditConcrete() { Clear(); }
    const char* GetTitle() override;
    const char* GetBody() override;
    uint32_t GetColour() override;
    uint32_t GetNumButtons() override { return QUIB_WEBOFFER_CREDIT_NUMBUTTONS; }
    WebOfferButton* GetButton(uint32_t uButtonNum) override;
    uint32_t GetNumFixedImages() override { return QUIB_WEBOFFER_CREDIT_NUMFIXEDIMAGES; }
    WebOfferFixedImage* GetFixedImage(uint32_t uFixedImageNum) override;
    const char* GetFirstName() override { return Field(kFirstName); }
    const char* GetLastName() override { return Field(kLastName); }
    const char* GetAddress(uint32_t line) override { return Field(line % 2 == 0 ? kAddress1 : kAddress2); }
    const char* GetCity() override { return Field(kCity); }
    const char* GetLocale() override { return Field(kLocale); }
    const char* GetPostalCode() override { return Field(kPostalCode); }
    const char* GetCountry() override { return Field(kCountry); }
    const char* GetEmail() override { return Field(kEmail); }
    const char* GetCardType() override { return Field(kCardType); }
    const char* GetCardNumber() override { return Field(kCardNumber); }
    int32_t GetExpiryMonth() override;
    int32_t GetExpiryYear() override;
    int32_t GetExpiryYearStart() override;
    int32_t GetExpiryYearEnd() override;
    const char* GetCountryListItem(uint32_t index) override;
    const char* GetCardTypeListItem(uint32_t index) override;
    uint32_t SetFirstName(const char* text) override { return SetField(kFirstName, kNameSize, text); }
    uint32_t SetLastName(const char* text) override { return SetField(kLastName, kNameSize, text); }
    uint32_t SetAddress(const char* text, uint32_t line) override {
        return SetField(line % 2 == 0 ? kAddress1 : kAddress2, kNameSize, text);
    }
    uint32_t SetCity(const char* text) override { return SetField(kCity, kNameSize, text); }
    uint32_t SetLocale(const char* text) override { return SetField(kLocale, kLocaleSize, text); }
    uint32_t SetPostalCode(const char* text) override { return SetField(kPostalCode, kPostalCodeSize, text); }
    uint32_t SetCountry(const char* text) override { return SetField(kCountry, kCountrySize, text); }
    uint32_t SetEmail(const char* text) override { return SetField(kEmail, kEmailSize, text); }
    uint32_t SetCardType(const char* text) override { return SetField(kCardType, kCardTypeSize, text); }
    uint32_t SetCardNumber(const char* text) override { return SetField(kCardNumber, kCardNumberSize, text); }
    void SetExpiryMonth(int32_t month) override;
    void SetExpiryYear(int32_t year) override;
    void Clear() override;
    void Fill(WebOfferRefT* offer);
    void FillFromRecord(const uint8_t* record, WebOfferRefT* offer);

  private:
    const char* Field(size_t offset) const { return reinterpret_cast<const char*>(m_aRecord + offset); }
    uint32_t SetField(size_t offset, size_t capacity, const char* text);
    const char* ListItem(size_t listOffset, uint32_t index);

    uint8_t m_aRecord[WEBOFFER_CREDIT_SIZE];
    WebOfferRefT* m_pOffer = nullptr;  // the instance of the last fill, for the lists
    char m_strListItem[64] = {};
    WebOfferButtonConcrete m_aButtons[QUIB_WEBOFFER_CREDIT_NUMBUTTONS];
    WebOfferFixedImageConcrete m_aFixedImages[QUIB_WEBOFFER_CREDIT_NUMFIXEDIMAGES];
};

// Copies a text of at most capacity - 1 characters into the field; answers the
// room left, or the capacity for a null text. Shared by the entry setters.
uint32_t WebOfferSetTextField(char* field, size_t capacity, const char* text);

}  // namespace Quib
