// The generic form: up to 16 fields, each with a name, a style, a maximum
// width, the user's value and, for list fields, a list kept in the library
// instance. Fields are expected to be contiguous: the valid-field count counts
// the named fields, so a blank one in the middle pushes the last named field
// out of range. An index out of range reads as null, 0 or nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pellnet/webofferapi.h"
#include "quib/core/debug/debug_client.h"
#include "quib/weboffer/weboffer_screens.h"

namespace Quib {

enum WebOfferFieldStyle : int32_t {
    QUIB_WEBOFFER_FIELD_STYLE_STRING = 0,
    QUIB_WEBOFFER_FIELD_STYLE_LIST = 1,
    QUIB_WEBOFFER_FIELD_STYLE_STATICSTRING = 2,
    QUIB_WEBOFFER_FIELD_STYLE_NUMERIC = 3,
    QUIB_WEBOFFER_FIELD_STYLE_FLOAT = 4,
    QUIB_WEBOFFER_FIELD_STYLE_REGISTRATION = 5,
    QUIB_WEBOFFER_FIELD_STYLE_EMAIL = 6,
    QUIB_WEBOFFER_FIELD_STYLE_PASSWORD = 7,
};

class WebOfferForm {
  public:
    virtual const char* GetTitle() = 0;
    virtual const char* GetBody() = 0;
    virtual uint32_t GetMaxFields() = 0;
    virtual uint32_t GetNumValidFields() = 0;
    virtual uint32_t GetFieldMaxWidth(uint32_t iIndex) = 0;
    virtual int32_t GetFieldStyle(uint32_t iIndex) = 0;
    virtual const char* GetFieldName(uint32_t iIndex) = 0;
    virtual const char* GetFieldUserValue(uint32_t iIndex) = 0;
    virtual const char* GetListItem(uint32_t iField, uint32_t iItem) = 0;
    virtual const char* GetListValue(uint32_t iField) = 0;
    virtual const char* GetStaticString(uint32_t iField) = 0;
    virtual const char* GetString(uint32_t iField) = 0;
    virtual const char* GetRegistrationString(uint32_t iField) = 0;
    virtual const char* GetNumericString(uint32_t iField) = 0;
    virtual const char* GetFloatString(uint32_t iField) = 0;
    virtual const char* GetEmailString(uint32_t iField) = 0;
    virtual const char* GetPasswordString(uint32_t iField) = 0;
    virtual uint32_t GetNumButtons() = 0;
    virtual WebOfferButton* GetButton(uint32_t uButtonNum) = 0;
    virtual uint32_t GetNumFixedImages() = 0;
    virtual WebOfferFixedImage* GetFixedImage(uint32_t uFixedImageNum) = 0;
    virtual uint32_t SetUserValue(uint32_t iIndex, const char* text) = 0;
    virtual void SetFieldStyle(uint32_t iIndex, int32_t style) = 0;
    virtual void SetNumValidFields(uint32_t count) = 0;
    virtual void Clear() = 0;
    virtual ~WebOfferForm() = default;
};

class WebOfferFormConcrete : public DebugClient, public WebOfferForm {
  public:
    static constexpr size_t kFields = 1088;
    static constexpr size_t kNumValidFields = 4416;

    WebOfferFormConcrete() : DebugClient("WebOfferModule") { Clear(); }
    const char* GetTitle() override;
    const char* GetBody() override;
    uint32_t GetMaxFields() override { return QUIB_WEBOFFER_FORM_NUMFIELDS; }
    uint32_t GetNumValidFields() override { return m_iNumValidFields; }
    uint32_t GetFieldMaxWidth(uint32_t iIndex) override;
    int32_t GetFieldStyle(uint32_t iIndex) override;
    const char* GetFieldName(uint32_t iIndex) override;
    const char* GetFieldUserValue(uint32_t iIndex) override;
    const char* GetListItem(uint32_t iField, uint32_t iItem) override;
    const char* GetListValue(uint32_t iField) override;
    const char* GetStaticString(uint32_t iField) override;
    const char* GetString(uint32_t iField) override;
    const char* GetRegistrationString(uint32_t iField) override;
    const char* GetNumericString(uint32_t iField) override;
    const char* GetFloatString(uint32_t iField) override;
    const char* GetEmailString(uint32_t iField) override;
    const char* GetPasswordString(uint32_t iField) override;
    uint32_t GetNumButtons() override { return QUIB_WEBOFFER_FORM_NUMBUTTONS; }
    WebOfferButton* GetButton(uint32_t uButtonNum) override;
    uint32_t GetNumFixedImages() override { return QUIB_WEBOFFER_FORM_NUMFIXEDIMAGES; }
    WebOfferFixedImage* GetFixedImage(uint32_t uFixedImageNum) override;
    uint32_t SetUserValue(uint32_t iIndex, const char* text) override;
    void SetFieldStyle(uint32_t iIndex, int32_t style) override;
    void SetNumValidFields(uint32_t count) override;
    void Clear() override;
    void Fill(WebOfferRefT* offer);
    void FillFromRecord(const uint8_t* record, WebOfferRefT* offer);

  private:
    uint8_t* FieldBytes(uint32_t index) { return m_aRecord + kFields + index * WebOfferLayout::kFormFieldSize; }
    bool CheckIndex(uint32_t index, const char* message);
    const char* StyledValue(uint32_t field, int32_t style, const char* expression, const char* message);

    uint8_t m_aRecord[WEBOFFER_FORM_SIZE];
    uint32_t m_iNumValidFields = 0;
    WebOfferRefT* m_pOffer = nullptr;  // the instance of the last fill, for the lists
    char m_strListItem[1024] = {};
    WebOfferButtonConcrete m_aButtons[QUIB_WEBOFFER_FORM_NUMBUTTONS];
    WebOfferFixedImageConcrete m_aFixedImages[QUIB_WEBOFFER_FORM_NUMFIXEDIMAGES];
};

}  // namespace Quib
