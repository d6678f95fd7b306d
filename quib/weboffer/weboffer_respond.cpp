// The user's answers to the offer's screens, sent back to the library.
#include <cstring>

#include "quib/core/base/debug_report.h"
#include "quib/core/base/memory_util.h"
#include "quib/core/base/telemetry_event.h"
#include "quib/core/util/safe_string.h"
#include "quib/weboffer/weboffer_concrete.h"
#include "quib/weboffer/weboffer_record_layout.h"

namespace Quib {

namespace {

using namespace WebOfferLayout;

// Carries the user's answer from a screen back to the library. The entry points log the call and,
// unless they refuse it, go through Respond, which passes the number on as an action if there is
// an offer and otherwise returns 0. The credit, form and promotion answers also carry data: for 1
// to 4 it is laid out as a record and given to the library before the action, while 0 sends the
// action alone. Those three refuse numbers above 4.
constexpr uint32_t kFirstAnswer = 1, kLastAnswer = 4;
constexpr size_t kPromoAnswerText = 199;
// The answer of field i starts at 1156 + 208 * i, so field 2 is at 1572. Stride and value size
// equal kFormFieldSize and kFieldUserValueSize and have to change with them.
constexpr size_t kFormAnswerValue = 1156, kFormAnswerStride = 208, kFormAnswerValueSize = 128;

// Writes one text field of a record. A null text becomes an empty one, and size includes the
// terminator, so at most size - 1 characters fit.
void PutText(uint8_t* record, size_t offset, size_t size, const char* text) {
    StringnCopyTerminated(Text(record + offset), text != nullptr ? text : "", size);
}

}  // namespace

int WebOfferConcrete::Respond(uint32_t response) {
    // The articles, news, story, media, menu and HTTP answers rely on this test; the other entry
    // points report a missing offer before they get here.
    if (m_pOffer == nullptr) return 0;
    return WebOfferAction(m_pOffer, response);
}

int WebOfferConcrete::AlertRespond(uint32_t response) {
    m_Debug.Print(1, "WebOfferConcrete::AlertRespond(%u)", response);
    if (!QUIB_CHECK(m_pOffer != NULL, "WebOfferConcrete::AlertRespond - Web Offer System is not active at present."))
        return 0;
    return Respond(response);
}

int WebOfferConcrete::ArticlesRespond(uint32_t response) {
    m_Debug.Print(1, "WebOfferConcrete::ArticlesRespond(%u)", response);
    return Respond(response);
}
int WebOfferConcrete::NewsRespond(uint32_t response) {
    m_Debug.Print(1, "WebOfferConcrete::NewsRespond(%u)", response);
    return Respond(response);
}
int WebOfferConcrete::StoryRespond(uint32_t response) {
    m_Debug.Print(1, "WebOfferConcrete::StoryRespond(%u)", response);
    return Respond(response);
}
int WebOfferConcrete::MediaRespond(uint32_t response) {
    m_Debug.Print(1, "WebOfferConcrete::MediaRespond(%u)", response);
    return Respond(response);
}
int WebOfferConcrete::MenuRespond(uint32_t response) {
    m_Debug.Print(1, "WebOfferConcrete::MenuRespond(%u)", response);
    return Respond(response);
}

// Passes the answer on whatever its value, then cancels the pending operation if there is one. The
// result of Respond is not handed back to the caller.
void WebOfferConcrete::HTTPRespond(uint32_t response) {
    m_Debug.Print(1, "WebOfferConcrete::HTTPRespond(%u), assuming the user wants to cancel the HTTP transaction.",
                  response);
    Respond(response);
    // Room for three digits and the terminator; the loop below needs two digits at most.
    char text[4];
    for (int i = 1; i <= 18; ++i) {
        Snprintf(text, sizeof text, "%d", i);
        LogTelemetryEvent(static_cast<uint32_t>(MakeFourCharId('T', 'E', 'S', 'T')),
                          static_cast<uint32_t>(MakeFourCharId('F', 'I', 'L', 'L')), text);
    }
    if (m_pHTTPOperation != nullptr) {
        m_Debug.Print(2, "WebOfferConcrete: Cancelling a pending HTTP operation.");
        // The local reference keeps the operation alive through Cancel. The member is emptied
        // first, so code reached from Cancel finds no operation pending and does not cancel it a
        // second time.
        RefPtr<Operation> operation = m_pHTTPOperation;
        m_pHTTPOperation = nullptr;
        operation->Cancel();
    }
}

int WebOfferConcrete::CreditRespond(uint32_t response, WebOfferCredit* credit) {
    m_Debug.Print(1, "WebOfferConcrete::CreditRespond(%d)", static_cast<int>(response));
    if (!QUIB_CHECK(m_pOffer != NULL,
                    "Alerts::UAPIAbstractC::WebOfferCreditRespond: Web Offer Module mysteriously destroyed??"))
        return 0;
    // This only reports; the comparison below is what turns a number away.
    QUIB_CHECK(response < WEBOFFER_ACTION_LAST, "Invalid response value from the Credit Card screen.");
    if (response > kLastAnswer) {
        QUIB_FAIL("false", "Alerts::UAPIAbstractC::WebOfferCreditRespond - Unhandled response!");
        return 0;
    }
    // Answer 0 needs no form, so a null credit is accepted with it.
    if (response >= kFirstAnswer) {
        // Without the form there is nothing to send: the answer is refused.
        if (!QUIB_CHECK(credit != NULL, "Credit Card form info missing.")) return 0;
        // Starts zeroed, so bytes that none of the fields below cover reach the library as zero.
        uint8_t record[WEBOFFER_CREDIT_SIZE] = {};
        using C = WebOfferCreditConcrete;
        PutText(record, C::kFirstName, C::kNameSize, credit->GetFirstName());
        PutText(record, C::kLastName, C::kNameSize, credit->GetLastName());
        PutText(record, C::kAddress1, C::kNameSize, credit->GetAddress(0));
        PutText(record, C::kAddress2, C::kNameSize, credit->GetAddress(1));
        PutText(record, C::kCity, C::kNameSize, credit->GetCity());
        PutText(record, C::kLocale, C::kLocaleSize, credit->GetLocale());
        PutText(record, C::kPostalCode, C::kPostalCodeSize, credit->GetPostalCode());
        PutText(record, C::kCountry, C::kCountrySize, credit->GetCountry());
        PutText(record, C::kEmail, C::kEmailSize, credit->GetEmail());
        PutText(record, C::kCardType, C::kCardTypeSize, credit->GetCardType());
        PutText(record, C::kCardNumber, C::kCardNumberSize, credit->GetCardNumber());
        // Numbers go in with the least significant byte first: month 12 is stored as 0C 00 00 00.
        WriteU32(record + C::kExpiryMonth, static_cast<uint32_t>(credit->GetExpiryMonth()));
        WriteU32(record + C::kExpiryYear, static_cast<uint32_t>(credit->GetExpiryYear()));
        WebOfferSetCredit(m_pOffer, record);
        // The card number goes no further than the library.
        memset(record, 0, sizeof record);
    }
    return Respond(response);
}

int WebOfferConcrete::FormRespond(uint32_t response, WebOfferForm* form) {
    m_Debug.Print(1, "WebOfferConcrete::FormRespond(%d)", static_cast<int>(response));
    if (!QUIB_CHECK(m_pOffer != NULL, "WebOfferFormRespond: Web Offer Module mysteriously destroyed?")) return 0;
    QUIB_CHECK(response < WEBOFFER_ACTION_LAST, "Invalid response value from the Web Forms screen.");
    if (response > kLastAnswer) {
        QUIB_FAIL("false", "WebOfferFormRespond - Unhandled response!");
        return 0;
    }
    if (response >= kFirstAnswer) {
        if (!QUIB_CHECK(form != NULL, "Web Offer Form information is not present.")) return 0;
        uint8_t record[WEBOFFER_FORM_SIZE] = {};
        const uint32_t fields = form->GetNumValidFields();
        // Both limits are needed: the count comes from the form object, while the record has
        // places for QUIB_WEBOFFER_FORM_NUMFIELDS answers.
        for (uint32_t i = 0; i < fields && i < QUIB_WEBOFFER_FORM_NUMFIELDS; ++i) {
            const int32_t style = form->GetFieldStyle(i);
            const char* value = nullptr;
            // The style picks the getter that fits the field. A style without a case is reported,
            // and the field's user value is sent in its place.
            switch (style) {
                case QUIB_WEBOFFER_FIELD_STYLE_STRING: value = form->GetString(i); break;
                case QUIB_WEBOFFER_FIELD_STYLE_LIST: value = form->GetListValue(i); break;
                case QUIB_WEBOFFER_FIELD_STYLE_STATICSTRING: value = form->GetStaticString(i); break;
                case QUIB_WEBOFFER_FIELD_STYLE_NUMERIC: value = form->GetNumericString(i); break;
                case QUIB_WEBOFFER_FIELD_STYLE_FLOAT: value = form->GetFloatString(i); break;
                case QUIB_WEBOFFER_FIELD_STYLE_REGISTRATION: value = form->GetRegistrationString(i); break;
                case QUIB_WEBOFFER_FIELD_STYLE_EMAIL: value = form->GetEmailString(i); break;
                case QUIB_WEBOFFER_FIELD_STYLE_PASSWORD: value = form->GetPasswordString(i); break;
                default:
                    QUIB_FAIL("false", "WebOfferFormRespond: Unknown field type - Defaulting to STRING");
                    value = form->GetFieldUserValue(i);
                    break;
            }
            // Written at the field's own index even when the value is null, so an empty answer
            // does not shift the ones after it.
            PutText(record, kFormAnswerValue + kFormAnswerStride * i, kFormAnswerValueSize, value);
        }
        WebOfferSetForm(m_pOffer, record);
        memset(record, 0, sizeof record);
    }
    return Respond(response);
}

int WebOfferConcrete::PromoRespond(uint32_t response, const char* promo) {
    // A null promo is logged as an empty text because %s must not be given a null pointer.
    m_Debug.Print(1, "WebOfferConcrete::PromoRespond(%d,%s)", static_cast<int>(response), promo != nullptr ? promo : "");
    if (!QUIB_CHECK(m_pOffer != NULL,
                    "WebOfferConcrete::WebOfferAlertRespond - Web Offer System is not active at present."))
        return 0;
    if (response > kLastAnswer) {
        QUIB_FAIL("false", "Alerts::UAPIAbstractC::WebOfferPromoRespond - Unhandled response!");
        return 0;
    }
    if (response >= kFirstAnswer) {
        if (!QUIB_CHECK(promo != NULL, "Promotion response string missing.")) return 0;
        uint8_t record[WEBOFFER_PROMO_SIZE] = {};
        // The size of 200 leaves 199 characters and the terminator. The offset is the one
        // WebOfferPromoConcrete reads the code from, so a change there also moves the answer.
        PutText(record, WebOfferPromoConcrete::kPromoCode, kPromoAnswerText + 1, promo);
        WebOfferSetPromo(m_pOffer, record);
    }
    return Respond(response);
}

}  // namespace Quib
