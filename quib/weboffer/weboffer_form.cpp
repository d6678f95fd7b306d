// The generic form record.
#include "quib/weboffer/weboffer_form.h"

#include <cstring>

#include "quib/core/base/debug_report.h"
#include "quib/weboffer/weboffer_credit.h"

namespace Quib {

using namespace WebOfferLayout;

namespace {
constexpr size_t kButtons = 4420, kFixedImages = 4600;
}

const char* WebOfferFormConcrete::GetTitle() { return Text(m_aRecord); }
const char* WebOfferFormConcrete::GetBody() { return Text(m_aRecord + kTitleSize); }

bool WebOfferFormConcrete::CheckIndex(uint32_t index, const char* message) {
    return QUIB_CHECK_AS(index < m_iNumValidFields, "iIndex < m_iNumValidFields", message, index, m_iNumValidFields);
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"

uint32_t WebOfferFormConcrete::GetFieldMaxWidth(uint32_t iIndex) {
    if (!CheckIndex(iIndex, "Asked for the width of field [%u] in an array of [%u] fields.")) return 0;
    return ReadU32(FieldBytes(iIndex) + kFieldMaxWidth);
}

int32_t WebOfferFormConcrete::GetFieldStyle(uint32_t iIndex) {
    if (!CheckIndex(iIndex, "Asked for the type of field [%u] in an array of [%u] fields.")) return -1;
    return ReadI32(FieldBytes(iIndex) + kFieldStyle);
}

const char* WebOfferFormConcrete::GetFieldName(uint32_t iIndex) {
    if (!CheckIndex(iIndex, "Asked for the NAME of field [%u] in an array of [%u] fields.")) return nullptr;
    return Text(FieldBytes(iIndex) + kFieldName);
}

const char* WebOfferFormConcrete::GetFieldUserValue(uint32_t iIndex) {
    if (!CheckIndex(iIndex, "Asked for the USER_VALUE of field [%u] in an array of [%u] fields.")) return nullptr;
    return Text(FieldBytes(iIndex) + kFieldUserValue);
}

uint32_t WebOfferFormConcrete::SetUserValue(uint32_t iIndex, const char* text) {
    if (!CheckIndex(iIndex, "Tried to set the USER_VALUE of field [%u] in an array of [%u] fields.")) return 0;
    return WebOfferSetTextField(Text(FieldBytes(iIndex) + kFieldUserValue), kFieldUserValueSize, text);
}

void WebOfferFormConcrete::SetFieldStyle(uint32_t iIndex, int32_t style) {
    if (!CheckIndex(iIndex, "Tried to set the STYLE of field [%u] in an array of [%u] fields.")) return;
    WriteU32(FieldBytes(iIndex) + kFieldStyle, static_cast<uint32_t>(style));
}

#pragma GCC diagnostic pop

void WebOfferFormConcrete::SetNumValidFields(uint32_t count) {
    if (!QUIB_CHECK(count <= QUIB_WEBOFFER_FORM_NUMFIELDS, "WebOfferForm: [%u] valid fields in a form of [%u]", count,
                    QUIB_WEBOFFER_FORM_NUMFIELDS))
        count = QUIB_WEBOFFER_FORM_NUMFIELDS;
    m_iNumValidFields = count;
}

const char* WebOfferFormConcrete::StyledValue(uint32_t field, int32_t style, const char* expression,
                                              const char* message) {
    QUIB_CHECK_AS(GetFieldStyle(field) == style, expression, "%s", message);
    return GetFieldUserValue(field);
}

const char* WebOfferFormConcrete::GetListItem(uint32_t iField, uint32_t iItem) {
    if (iField >= m_iNumValidFields || GetFieldStyle(iField) != QUIB_WEBOFFER_FIELD_STYLE_LIST || m_pOffer == nullptr)
        return nullptr;
    if (WebOfferParamList(m_pOffer, m_strListItem, sizeof m_strListItem, ReadU32(FieldBytes(iField) + kFieldList),
                          static_cast<int32_t>(iItem)) < 0)
        return nullptr;
    return m_strListItem;
}

const char* WebOfferFormConcrete::GetListValue(uint32_t iField) {
    return StyledValue(iField, QUIB_WEBOFFER_FIELD_STYLE_LIST, "(GetFieldType(iField) == QUIB_WEBOFFER_FIELD_STYLE_LIST)",
                       "Attempted to retrieve a list item on a non LIST style field.");
}
const char* WebOfferFormConcrete::GetStaticString(uint32_t iField) {
    return StyledValue(iField, QUIB_WEBOFFER_FIELD_STYLE_STATICSTRING,
                       "(GetFieldType(iField) == QUIB_WEBOFFER_FIELD_STYLE_STATICSTRING)",
                       "Attempted to retrieve a static string from a non STATICSTRING style field.");
}
const char* WebOfferFormConcrete::GetString(uint32_t iField) {
    return StyledValue(iField, QUIB_WEBOFFER_FIELD_STYLE_STRING,
                       "(GetFieldType(iField) == QUIB_WEBOFFER_FIELD_STYLE_STRING)",
                       "Attempted to retrieve a string from a non STRING style field.");
}
const char* WebOfferFormConcrete::GetRegistrationString(uint32_t iField) {
    return StyledValue(iField, QUIB_WEBOFFER_FIELD_STYLE_REGISTRATION,
                       "(GetFieldType(iField) == QUIB_WEBOFFER_FIELD_STYLE_REGISTRATION)",
                       "Attempted to retrieve a registration string from a non REGISTRATION style field.");
}
const char* WebOfferFormConcrete::GetNumericString(uint32_t iField) {
    return StyledValue(iField, QUIB_WEBOFFER_FIELD_STYLE_NUMERIC,
                       "(GetFieldType(iField) == QUIB_WEBOFFER_FIELD_STYLE_NUMERIC)",
                       "Attempted to retrieve a numeric string from a non NUMERIC style field.");
}
const char* WebOfferFormConcrete::GetFloatString(uint32_t iField) {
    return StyledValue(iField, QUIB_WEBOFFER_FIELD_STYLE_FLOAT,
                       "(GetFieldType(iField) == QUIB_WEBOFFER_FIELD_STYLE_FLOAT)",
                       "Attempted to retrieve a floating point string from a non FLOAT style field.");
}
const char* WebOfferFormConcrete::GetEmailString(uint32_t iField) {
    return StyledValue(iField, QUIB_WEBOFFER_FIELD_STYLE_EMAIL,
                       "(GetFieldType(iField) == QUIB_WEBOFFER_FIELD_STYLE_EMAIL)",
                       "Attempted to retrieve a floating point string from a non EMAIL style field.");
}
const char* WebOfferFormConcrete::GetPasswordString(uint32_t iField) {
    return StyledValue(iField, QUIB_WEBOFFER_FIELD_STYLE_PASSWORD,
                       "(GetFieldType(iField) == QUIB_WEBOFFER_FIELD_STYLE_PASSWORD)",
                       "Attempted to retrieve a floating point string from a non PASSWORD style field.");
}

WebOfferButton* WebOfferFormConcrete::GetButton(uint32_t uButtonNum) {
    return WebOfferCheckIndex(uButtonNum, QUIB_WEBOFFER_FORM_NUMBUTTONS, "uButtonNum < QUIB_WEBOFFER_FORM_NUMBUTTONS",
                              true, true)
               ? &m_aButtons[uButtonNum]
               : nullptr;
}
WebOfferFixedImage* WebOfferFormConcrete::GetFixedImage(uint32_t uFixedImageNum) {
    return WebOfferCheckIndex(uFixedImageNum, QUIB_WEBOFFER_FORM_NUMFIXEDIMAGES,
                              "uFixedImageNum < QUIB_WEBOFFER_FORM_NUMFIXEDIMAGES", false, false)
               ? &m_aFixedImages[uFixedImageNum]
               : nullptr;
}

void WebOfferFormConcrete::Clear() {
    memset(m_aRecord, 0, sizeof m_aRecord);
    m_iNumValidFields = 0;
    for (auto& b : m_aButtons) b.Clear();
    for (auto& i : m_aFixedImages) i.Clear();
}

void WebOfferFormConcrete::Fill(WebOfferRefT* offer) {
    uint8_t record[WEBOFFER_FORM_SIZE];
    WebOfferGetForm(offer, record);
    FillFromRecord(record, offer);
}

void WebOfferFormConcrete::FillFromRecord(const uint8_t* record, WebOfferRefT* offer) {
    m_pOffer = offer;
    memcpy(m_aRecord, record, sizeof m_aRecord);
    TerminateText(m_aRecord, kTitleSize);
    TerminateText(m_aRecord + kTitleSize, kBodySize);
    Print(1, "WebOfferForm: [FORM] \tTitle=[%s]", GetTitle());
    m_iNumValidFields = 0;
    for (uint32_t i = 0; i < QUIB_WEBOFFER_FORM_NUMFIELDS; ++i) {
        uint8_t* field = FieldBytes(i);
        TerminateText(field + kFieldName, kTitleSize);
        TerminateText(field + kFieldUserValue, kFieldUserValueSize);
        if (field[kFieldName] == 0) {
            Print(1, "WebOfferForm: [FORM] \tField #%u is blank.", i);
            continue;
        }
        ++m_iNumValidFields;
        Print(1, "WebOfferForm: [FORM] \tFLD-NAME%u=[%s]", i, Text(field + kFieldName));
        const int32_t style = ReadI32(field + kFieldStyle);
        if (style == QUIB_WEBOFFER_FIELD_STYLE_LIST && i < m_iNumValidFields) {
            uint32_t items = 0;
            while (const char* item = GetListItem(i, items)) {
                Print(1, "WebOfferForm: [FORM] \tLIST ITEM #%03u = [%s]", items + 1, item);
                ++items;
            }
            Print(1, "WebOfferForm: [FORM] \tFLD-LISTVALUES%u=[%u items]", i, items);
        }
        Print(1, "WebOfferForm: [FORM] \tFLD-STYLE%u=[%02u]", i, static_cast<uint32_t>(style));
        Print(1, "WebOfferForm: [FORM] \tFLD-USERVALUE%u=[%s]", i, Text(field + kFieldUserValue));
        Print(1, "WebOfferForm: [FORM] \tFLD-MAXWIDTH%u=[%02u]", i, ReadU32(field + kFieldMaxWidth));
        Print(1, "%s", "--------------------------------------------------------------------------------------");
    }
    for (size_t i = 0; i < QUIB_WEBOFFER_FORM_NUMFIXEDIMAGES; ++i)
        m_aFixedImages[i].Fill(m_aRecord + kFixedImages + i * kFixedImageSize);
    for (size_t i = 0; i < QUIB_WEBOFFER_FORM_NUMBUTTONS; ++i) m_aButtons[i].Fill(m_aRecord + kButtons + i * kButtonSize);
    WriteU32(m_aRecord + kNumValidFields, m_iNumValidFields);
}

}  // namespace Quib
