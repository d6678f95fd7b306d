#include "quibinterface/common/c_web_offer.h"

#include <cctype>
#include <cstring>

#include "quib/content/image/image.h"
#include "quib/core/base/debug_report.h"
#include "quib/core/base/game_facade.h"
#include "quib/core/base/memory_strategy.h"
#include "quib/core/dictionary/dictionary.h"
#include "quib/core/facade/facade.h"
#include "quib/core/gameparams/core_game_parameters.h"
#include "quib/core/util/safe_string.h"
#include "quib/weboffer/weboffer_credit.h"
#include "quib/weboffer/weboffer_form.h"
#include "quib/weboffer/weboffer_news.h"
#include "quib/weboffer/weboffer_screens.h"
#include "quibinterface/trell_api_helper/data_collections.h"

using Quib::Snprintf;
using Quib::StringnCopyTerminated;

namespace {

constexpr char kSeparator[] = "|";
constexpr char kMissing[] = "~";
constexpr uint32_t kBackupKeySize = 64;
constexpr uint32_t kBackupValueSize = 128;
constexpr uint32_t kEmailCopySize = 108;  // 107 characters
constexpr uint32_t kCreditFieldSlack = 8;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool HasTwoDottedParts(const char* domain) {
    // At least two non-empty parts separated by '.'.
    const char* dot = std::strchr(domain, '.');
    if (dot == nullptr || dot == domain) return false;
    return dot[1] != '\0' && dot[1] != '.';
}

bool ValidEmail(const char* text) {
    char copy[kEmailCopySize];
    StringnCopyTerminated(copy, text, sizeof copy);
    const char* name = copy;
    while (*name == '@') ++name;
    char* at = std::strchr(const_cast<char*>(name), '@');
    if (at == nullptr || at == name) return false;
    *at = '\0';
    return HasTwoDottedParts(at + 1);
}

}  // namespace

CWebOffer::~CWebOffer() {
    if (m_bInitialized) Terminate();
    ClearAdaptor();
}

void CWebOffer::SendUpdate() { SendEventWithCallbackId("UPDATE", ""); }

Quib::WebOffer* CWebOffer::Module(const char* operation) {
    if (m_pWebOffer == nullptr) QUIB_FAIL("m_pWebOffer != NULL", "CWebOffer::%s called on a deinitialized adaptor", operation);
    return m_pWebOffer.Get();
}

void CWebOffer::Initialize() {
    if (m_bInitialized) return;
    if (m_pWebOffer == nullptr)
        m_pWebOffer = CreateWebOffer();
    else
        m_pWebOffer->WebOfferClear();
    if (m_pParagraphBuffer == nullptr) {
        if (Quib::MemoryStrategy* heap = Quib::GetWebOfferMemoryStrategy())
            m_pParagraphBuffer = static_cast<char*>(heap->MemoryAllocate(kParagraphBufferSize, __FILE__, __LINE__, 0));
    }
    m_bInitialized = true;
}

void CWebOffer::Terminate() {
    if (!m_bInitialized) return;
    QUIB_CHECK_AS(m_pWebOffer != nullptr, "m_pWebOffer != NULL", "WebOffer already deallocated.");
    QUIB_CHECK_AS(m_pParagraphBuffer != nullptr, "m_pParagraphBuffer != NULL", "Paragraph Buffer already deallocated.");
    if (m_pParagraphBuffer != nullptr) {
        if (Quib::MemoryStrategy* heap = Quib::GetWebOfferMemoryStrategy()) heap->MemoryDeallocate(m_pParagraphBuffer);
        m_pParagraphBuffer = nullptr;
    }
    m_pWebOffer = nullptr;
    m_bInitialized = false;
}

bool CWebOffer::WebOfferQuery(uint8_t timeCheck, int32_t type) {
    Quib::WebOffer* module = Module("WebOfferQuery");
    return module != nullptr && module->WebOfferQuery(timeCheck != 0, type);
}

bool CWebOffer::WebOfferInstigate(uint8_t timeCheck, int32_t type) {
    Quib::WebOffer* module = Module("WebOfferInstigate");
    return module != nullptr && module->WebOfferInstigate(this, timeCheck != 0, type);
}

int32_t CWebOffer::Process() {
    if (m_pWebOffer == nullptr) {
        QUIB_FAIL("m_pWebOffer != NULL", "CWebOffer::Process called on a deinitialized adaptor");
        return 0;
    }
    return m_pWebOffer->WebOfferProcess();
}

void CWebOffer::AppendListEntry(char* list, uint32_t size, const char* marker, const char* text) {
    const size_t used = std::strlen(list);
    const size_t separator = used != 0 ? 1 : 0;
    if (used + separator + std::strlen(marker) + std::strlen(text) + 1 > size) return;
    if (separator != 0) std::strcat(list, kSeparator);
    std::strcat(list, marker);
    std::strcat(list, text);
}

void CWebOffer::CutArticleTitle(const char* title, char* out, uint32_t size) {
    char copy[kArticleTitleSize];
    StringnCopyTerminated(copy, title, sizeof copy);
    if (std::strlen(title) <= kArticleTitleSize - 1) {
        StringnCopyTerminated(out, copy, size);
        return;
    }
    if (char* blank = std::strrchr(copy, ' ')) *blank = '\0';
    Snprintf(out, size, "%s...", copy);
}

template <class Record>
void CWebOffer::SetButtonsOf(ISetDataCollection* out, Record* record) {
    char list[kButtonsSize] = "";
    for (uint32_t i = 0; i < record->GetNumButtons(); ++i) {
        Quib::WebOfferButton* button = record->GetButton(i);
        if (button == nullptr) continue;
        const char* text = button->GetText();
        AppendListEntry(list, sizeof list, button->GetStyleChar() == '^' ? "^" : "",
                        text != nullptr && text[0] != '\0' ? text : kMissing);
    }
    out->SetUTF8String("strButtons", list);
}

template <class Record>
void CWebOffer::SetFixedImagesOf(ISetDataCollection* out, Record* record) {
    char list[kFixedImagesSize] = "";
    for (uint32_t i = 0; i < record->GetNumFixedImages(); ++i) {
        Quib::WebOfferFixedImage* image = record->GetFixedImage(i);
        const char* name = image != nullptr ? image->GetName() : nullptr;
        AppendListEntry(list, sizeof list, "", name != nullptr && name[0] != '\0' ? name : kMissing);
    }
    out->SetUTF8String("strFixedImages", list);
}

void CWebOffer::SetImage(ISetDataCollection* out, const char* name) {
    out->SetUTF8String("strImage", name);
    Quib::Image* image = m_pWebOffer != nullptr ? m_pWebOffer->ResourceFetch(name) : nullptr;
    out->SetInt32("imgWdt", image != nullptr ? image->GetWidth() : 0);
    out->SetInt32("imgHgt", image != nullptr ? image->GetHeight() : 0);
}

void CWebOffer::AlertGetDetails(ISetDataCollection* out) {
    Quib::WebOffer* module = Module("AlertGetDetails");
    if (module == nullptr) return;
    Quib::WebOfferAlert* alert = module->GetAlert();
    out->SetUTF8String("strTitle", alert->GetTitle());
    out->SetUTF8String("strBody", alert->GetBody());
    out->SetInt32("nColor", int32_t(alert->GetColour()));
    SetButtonsOf(out, alert);
    if (alert->HasImage()) SetImage(out, alert->GetImage());
}

void CWebOffer::ArticlesGetDetails(ISetDataCollection* out) {
    Quib::WebOffer* module = Module("ArticlesGetDetails");
    if (module == nullptr) return;
    Quib::WebOfferArticles* articles = module->GetArticles();
    out->SetUTF8String("strTitle", articles->GetTitle());
    SetButtonsOf(out, articles);
    SetFixedImagesOf(out, articles);
}

void CWebOffer::GetArticles(ISetDataCollectionVector* out) {
    Quib::WebOffer* module = Module("GetArticles");
    if (module == nullptr) return;
    Quib::WebOfferArticles* articles = module->GetArticles();
    const uint32_t count = articles->GetNumValidArticles();
    out->SetNumEntries(int32_t(count));
    for (uint32_t i = 0; i < count; ++i) {
        Quib::WebOfferArticle* article = articles->GetArticle(i);
        if (article == nullptr) continue;
        const int32_t index = int32_t(i);
        char title[kArticleTitleSize + 4];
        CutArticleTitle(article->GetTitle(), title, sizeof title);
        out->SetUTF8String(index, "strTitle", title);
        out->SetUTF8String(index, "strDescription", article->GetDescription());
        if (article->HasImage()) {
            Quib::Image* image = module->ResourceFetch(article->GetImage());
            out->SetUTF8String(index, "strImage", article->GetImage());
            out->SetInt32(index, "imgWdt", image != nullptr ? image->GetWidth() : 0);
            out->SetInt32(index, "imgHgt", image != nullptr ? image->GetHeight() : 0);
        }
        out->SetUTF8String(index, "strType", article->GetType());
    }
}

const char* CWebOffer::ArticlesGetBackupImageInfo(const char* articleName) {
    Quib::Facade* facade = Quib::Facade::GetInstance();
    Quib::CoreGameParameters* parameters = facade != nullptr ? facade->GetCoreGameParameters() : nullptr;
    const char* imageDefault = parameters != nullptr ? parameters->m_Client.m_pWebOfferImageDefault : "";
    const char* serverDefault = parameters != nullptr ? parameters->m_Client.m_pWebOfferServerImageDefault : "";
    char key[kBackupKeySize];
    Snprintf(key, sizeof key, "%s%s", serverDefault, articleName != nullptr ? articleName : "");
    Quib::Dictionary* server = facade != nullptr ? facade->GetDictionaryCollection() : nullptr;
    if (server != nullptr && server->KeyExists(key)) {
        char value[kBackupValueSize];
        server->GetString(key, "", value, sizeof value);
        Snprintf(m_strBackupImageInfo, sizeof m_strBackupImageInfo, "%s|%s", value, imageDefault);
    } else {
        StringnCopyTerminated(m_strBackupImageInfo, imageDefault, sizeof m_strBackupImageInfo);
    }
    return m_strBackupImageInfo;
}

void CWebOffer::HTTPGetDetails(ISetDataCollection* out) {
    Quib::WebOffer* module = Module("HTTPGetDetails");
    if (module == nullptr) return;
    Quib::WebOfferHTTP* http = module->GetHTTP();
    out->SetUTF8String("strTitle", http->GetTitle());
    out->SetUTF8String("strBody", http->GetBody());
    out->SetInt32("nColor", int32_t(http->GetColour()));
    SetButtonsOf(out, http);
}

void CWebOffer::CreditGetDetails(ISetDataCollection* out) {
    Quib::WebOffer* module = Module("CreditGetDetails");
    if (module == nullptr) return;
    Quib::WebOfferCredit* credit = module->GetCredit();
    out->SetUTF8String("strTitle", credit->GetTitle());
    out->SetUTF8String("strBody", credit->GetBody());
    out->SetInt32("nColor", int32_t(credit->GetColour()));
    out->SetUTF8String("sFirstName", credit->GetFirstName());
    out->SetUTF8String("sLastName", credit->GetLastName());
    out->SetUTF8String("sAddress1", credit->GetAddress(0));
    out->SetUTF8String("sAddress2", credit->GetAddress(1));
    out->SetUTF8String("sCity", credit->GetCity());
    out->SetUTF8String("sLocale", credit->GetLocale());
    out->SetUTF8String("sPostal", credit->GetPostalCode());
    out->SetUTF8String("sCountry", credit->GetCountry());
    out->SetUTF8String("sEmail", credit->GetEmail());
    out->SetUTF8String("sCardType", credit->GetCardType());
    out->SetUTF8String("sCardNo", credit->GetCardNumber());
    out->SetInt32("uExpMonth", credit->GetExpiryMonth());
    out->SetInt32("uExpYear", credit->GetExpiryYear());
    out->SetInt32("uExpYearStart", credit->GetExpiryYearStart());
    out->SetInt32("uExpYearEnd", credit->GetExpiryYearEnd());
    SetButtonsOf(out, credit);
    SetFixedImagesOf(out, credit);
    char cardTypes[kShortListSize] = "";
    for (uint32_t i = 0;; ++i) {
        const char* item = credit->GetCardTypeListItem(i);
        if (item == nullptr || item[0] == '\0') break;
        AppendListEntry(cardTypes, sizeof cardTypes, "", item);
    }
    out->SetUTF8String("sCardTypeOptions", cardTypes);
    char countries[kLongListSize] = "";
    for (uint32_t i = 0;; ++i) {
        const char* item = credit->GetCountryListItem(i);
        if (item == nullptr || item[0] == '\0') break;
        AppendListEntry(countries, sizeof countries, "", item);
    }
    out->SetUTF8String("sCountryList", countries);
}

void CWebOffer::PromoGetDetails(ISetDataCollection* out) {
    Quib::WebOffer* module = Module("PromoGetDetails");
    if (module == nullptr) return;
    Quib::WebOfferPromo* promo = module->GetPromo();
    out->SetUTF8String("strTitle", promo->GetTitle());
    out->SetUTF8String("strBody", promo->GetBody());
    out->SetInt32("nColor", int32_t(promo->GetColour()));
    out->SetUTF8String("strPromoCode", promo->GetPromoCode());
    out->SetUTF8String("strPromoKeyTitle", promo->GetPromoKeyTitle());
    SetButtonsOf(out, promo);
    SetFixedImagesOf(out, promo);
}

void CWebOffer::NewsGetDetails(ISetDataCollection* out) {
    Quib::WebOffer* module = Module("NewsGetDetails");
    if (module == nullptr) return;
    Quib::WebOfferNews* news = module->GetNews();
    out->SetUTF8String("strTitle", news->GetTitle());
    out->SetInt32("nColor", int32_t(news->GetColour()));
    out->SetInt32("style", news->GetStyle());
    out->SetInt32("nTotalWords", int32_t(news->GetNumWords()));
    SetButtonsOf(out, news);
    SetFixedImagesOf(out, news);
    if (news->HasImage()) SetImage(out, news->GetImage());
}

const char* CWebOffer::GetWordIndex(uint32_t index, char* buffer, uint32_t size) {
    Quib::WebOfferNews* news = m_pWebOffer != nullptr ? m_pWebOffer->GetNews() : nullptr;
    if (news == nullptr) {
        QUIB_FAIL("m_pWebOffer != NULL", "CWebOffer::GetWordIndex could not run because weboffer is not initialized.");
        if (buffer != nullptr && size > 0) buffer[0] = '\0';
        return "";
    }
    const char* word = news->GetWord(index, buffer, size);
    return word != nullptr ? word : "";
}

uint32_t CWebOffer::GetNumWords() {
    Quib::WebOffer* module = Module("GetNumWords");
    return module != nullptr ? module->GetNews()->GetNumWords() : 0;
}

void CWebOffer::StoryGetDetails(ISetDataCollection* out) {
    Quib::WebOffer* module = Module("StoryGetDetails");
    if (module == nullptr) return;
    Quib::WebOfferStory* story = module->GetStory();
    out->SetUTF8String("strTitle", story->GetTitle());
    if (story->HasImage()) SetImage(out, story->GetImage());
}

void CWebOffer::MediaGetDetails(ISetDataCollection* out) {
    Quib::WebOffer* module = Module("MediaGetDetails");
    if (module == nullptr) return;
    Quib::WebOfferMedia* media = module->GetMedia();
    out->SetUTF8String("strTitle", media->GetTitle());
    if (media->HasImage()) SetImage(out, media->GetImage());
}

const char* CWebOffer::ResourceGetList() {
    // The module keeps a media offer's streams as its resource chain, not as
    // the text the playlist came in; there is no list text to give.
    return nullptr;
}

void CWebOffer::MenuGetDetails(ISetDataCollection* out) {
    Quib::WebOffer* module = Module("MenuGetDetails");
    if (module == nullptr) return;
    SetButtonsOf(out, module->GetMenu());
}

void CWebOffer::FormGetInfo(ISetDataCollection* out) {
    Quib::WebOffer* module = Module("FormGetInfo");
    if (module == nullptr) return;
    Quib::WebOfferForm* form = module->GetForm();
    out->SetUTF8String("strTitle", form->GetTitle());
    out->SetUTF8String("strBody", form->GetBody());
    SetButtonsOf(out, form);
    SetFixedImagesOf(out, form);
    const uint32_t count = form->GetNumValidFields();
    QUIB_CHECK_AS(count != 0, "uNumValidFields != 0", "CWebOffer::FormGetInfo - Form doesn't contain any valid fields.");
    out->SetInt32("nValidFields", int32_t(count));
    char key[32];
    for (uint32_t i = 0; i < count; ++i) {
        const int32_t style = form->GetFieldStyle(i);
        Snprintf(key, sizeof key, "%s%d", "nStyle", int(i));
        out->SetInt32(key, style);
        Snprintf(key, sizeof key, "%s%d", "nMaxWidth", int(i));
        out->SetInt32(key, int32_t(form->GetFieldMaxWidth(i)));
        Snprintf(key, sizeof key, "%s%d", "strFieldName", int(i));
        out->SetUTF8String(key, form->GetFieldName(i));
        const char* value = nullptr;
        switch (style) {
            case Quib::QUIB_WEBOFFER_FIELD_STYLE_STRING: value = form->GetString(i); break;
            case Quib::QUIB_WEBOFFER_FIELD_STYLE_LIST: {
                value = form->GetListValue(i);
                char items[kLongListSize] = "";
                for (uint32_t item = 0;; ++item) {
                    const char* text = form->GetListItem(i, item);
                    if (text == nullptr || text[0] == '\0') break;
                    AppendListEntry(items, sizeof items, "", text);
                }
                Snprintf(key, sizeof key, "%s%d", "strListValues", int(i));
                out->SetUTF8String(key, items);
                break;
            }
            case Quib::QUIB_WEBOFFER_FIELD_STYLE_STATICSTRING: value = form->GetStaticString(i); break;
            case Quib::QUIB_WEBOFFER_FIELD_STYLE_NUMERIC: value = form->GetNumericString(i); break;
            case Quib::QUIB_WEBOFFER_FIELD_STYLE_FLOAT: value = form->GetFloatString(i); break;
            case Quib::QUIB_WEBOFFER_FIELD_STYLE_REGISTRATION: value = form->GetRegistrationString(i); break;
            case Quib::QUIB_WEBOFFER_FIELD_STYLE_EMAIL: value = form->GetEmailString(i); break;
            case Quib::QUIB_WEBOFFER_FIELD_STYLE_PASSWORD: value = form->GetPasswordString(i); break;
            default: break;
        }
        Snprintf(key, sizeof key, "%s%d", "strUserValue", int(i));
        out->SetUTF8String(key, value != nullptr ? value : "");
    }
}

// The answers: the module gets the button (and the entries), the script an
// "UPDATE".

void CWebOffer::AlertRespond(int32_t button) {
    if (Quib::WebOffer* module = Module("AlertRespond")) {
        module->AlertRespond(uint32_t(button));
        SendUpdate();
    }
}

void CWebOffer::ArticlesRespond(int32_t button) {
    if (Quib::WebOffer* module = Module("ArticlesRespond")) {
        module->ArticlesRespond(uint32_t(button));
        SendUpdate();
    }
}

void CWebOffer::HTTPRespond(int32_t button) {
    if (Quib::WebOffer* module = Module("HTTPRespond")) {
        module->HTTPRespond(uint32_t(button));
        SendUpdate();
    }
}

void CWebOffer::PromoRespond(int32_t button, const char* code) {
    if (Quib::WebOffer* module = Module("PromoRespond")) {
        module->PromoRespond(uint32_t(button), code != nullptr ? code : "");
        SendUpdate();
    }
}

void CWebOffer::NewsRespond(int32_t button) {
    if (Quib::WebOffer* module = Module("NewsRespond")) {
        module->NewsRespond(uint32_t(button));
        SendUpdate();
    }
}

void CWebOffer::StoryRespond(int32_t button) {
    if (Quib::WebOffer* module = Module("StoryRespond")) {
        module->StoryRespond(uint32_t(button));
        SendUpdate();
    }
}

void CWebOffer::MediaRespond(int32_t button) {
    if (Quib::WebOffer* module = Module("MediaRespond")) module->MediaRespond(uint32_t(button));
    SendUpdate();
}

void CWebOffer::MenuRespond(int32_t button) {
    if (Quib::WebOffer* module = Module("MenuRespond")) {
        module->MenuRespond(uint32_t(button));
        SendUpdate();
    }
}

void CWebOffer::CreditRespond(int32_t button, IGetDataCollection* entries) {
    Quib::WebOffer* module = Module("CreditRespond");
    if (module == nullptr || entries == nullptr) return;
    Quib::WebOfferCredit* credit = module->GetCredit();
    using Setter = uint32_t (*)(Quib::WebOfferCredit*, const char*);
    struct Field {
        const char* key;
        Setter set;
    };
    static const Field kFields[] = {
        {"sFirstName", [](Quib::WebOfferCredit* c, const char* t) { return c->SetFirstName(t); }},
        {"sLastName", [](Quib::WebOfferCredit* c, const char* t) { return c->SetLastName(t); }},
        {"sAddress1", [](Quib::WebOfferCredit* c, const char* t) { return c->SetAddress(t, 0); }},
        {"sAddress2", [](Quib::WebOfferCredit* c, const char* t) { return c->SetAddress(t, 1); }},
        {"sCity", [](Quib::WebOfferCredit* c, const char* t) { return c->SetCity(t); }},
        {"sLocale", [](Quib::WebOfferCredit* c, const char* t) { return c->SetLocale(t); }},
        {"sPostal", [](Quib::WebOfferCredit* c, const char* t) { return c->SetPostalCode(t); }},
        {"sCountry", [](Quib::WebOfferCredit* c, const char* t) { return c->SetCountry(t); }},
        {"sEmail", [](Quib::WebOfferCredit* c, const char* t) { return c->SetEmail(t); }},
        {"sCardType", [](Quib::WebOfferCredit* c, const char* t) { return c->SetCardType(t); }},
        {"sCardNo", [](Quib::WebOfferCredit* c, const char* t) { return c->SetCardNumber(t); }},
    };
    if (m_uLongestCreditField == 0) {
        // A null text only answers the field's capacity.
        for (const Field& field : kFields) {
            const uint32_t capacity = field.set(credit, nullptr);
            if (capacity > m_uLongestCreditField) m_uLongestCreditField = capacity;
        }
        m_uLongestCreditField += kCreditFieldSlack;
    }
    Quib::MemoryStrategy* heap = Quib::GetWebOfferMemoryStrategy();
    char* buffer = heap != nullptr ? static_cast<char*>(heap->MemoryAllocate(m_uLongestCreditField, __FILE__, __LINE__, 0)) : nullptr;
    if (!QUIB_CHECK(buffer != NULL, "CWebOffer::CreditRespond: no memory for the entries")) return;
    for (const Field& field : kFields) {
        buffer[0] = '\0';
        entries->GetUTF8String(field.key, buffer, m_uLongestCreditField);
        field.set(credit, buffer);
    }
    // The entries may hold card details: they do not outlive the answer.
    std::memset(buffer, 0, m_uLongestCreditField);
    heap->MemoryDeallocate(buffer);
    credit->SetExpiryMonth(entries->GetInt32("uExpMonth"));
    credit->SetExpiryYear(entries->GetInt32("uExpYear"));
    module->CreditRespond(uint32_t(button), credit);
    SendUpdate();
}

void CWebOffer::FormRespond(int32_t button, IGetDataCollection* entries) {
    Quib::WebOffer* module = Module("FormRespond");
    if (module == nullptr || entries == nullptr) return;
    Quib::WebOfferForm* form = module->GetForm();
    const uint32_t count = form->GetNumValidFields();
    for (uint32_t i = 0; i < form->GetMaxFields(); ++i) form->SetUserValue(i, "");
    form->SetNumValidFields(count);
    char key[32];
    char value[kFormValueSize];
    for (uint32_t i = 0; i < count; ++i) {
        Snprintf(key, sizeof key, "%s%d", "strUserValue", int(i));
        value[0] = '\0';
        entries->GetUTF8String(key, value, sizeof value);
        form->SetUserValue(i, value);
        Snprintf(key, sizeof key, "%s%d", "nStyle", int(i));
        form->SetFieldStyle(i, entries->GetInt32(key));
    }
    module->FormRespond(uint32_t(button), form);
    SendUpdate();
}

bool CWebOffer::ValidateString(int32_t type, const char* text) {
    if (text == nullptr || std::strlen(text) < 3) return false;
    switch (type) {
        case 0:
            for (const char* c = text; *c != '\0'; ++c) {
                if (!std::isdigit(static_cast<unsigned char>(*c))) return false;
            }
            return true;
        case 1:
        case 2:
        case 3:
            return !IsBlank(text[0]);
        case 4:
            return ValidEmail(text);
        default:
            QUIB_FAIL("false", "CWebOffer::ValidateString: unknown string type = %d.", int(type));
            return false;
    }
}

void CWebOffer::ResourceCleanup() {
    if (m_bInitialized && m_pWebOffer != nullptr) m_pWebOffer->ResourceCleanup();
}

void CWebOffer::ClearOffer() {
    if (m_bInitialized && m_pWebOffer != nullptr) m_pWebOffer->WebOfferClear();
}
