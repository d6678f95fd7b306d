// Text localisation requests; see text_localize.h.
#include "quib/core/text/text_localize.h"

#include "pellnet/tagfield.h"
#include "quib/core/base/debug_report.h"
#include "quib/core/base/facade_link.h"
#include "quib/core/base/game_facade.h"
#include "quib/core/dictionary/dictionary_concrete.h"
#include "quib/core/gameparams/core_game_parameters.h"
#include "quib/core/text/string_concrete.h"
#include "quib/core/util/safe_string.h"

namespace Quib {
namespace {

// Turns a dictionary's keys into one lobby request and writes the answer back into the same
// dictionary. LocalizeText settles the locale and creates the operation, Start packs and sends the
// keys, and one of OnReply, OnError or OnCancel later informs the callback. The request holds the
// dictionary and the memory strategy between sending and reply, since OnReply needs both. Keys
// pass through buffers of kKeySize bytes in both directions.
constexpr int32_t kKeySize = 56;
// Four locale characters and the terminator, matching the four that MakeLocaleCode reads.
constexpr uint32_t kLocaleTextSize = 5;
constexpr uint32_t kCommand = PELL_FOURCC('l', 'o', 'c', 't');

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

uint32_t MakeLocaleCode(const char* locale) {
    char c[4] = {};
    // Stops at the terminator, so a short locale leaves zero characters: "EN" gives 'e', 'n', 0,
    // 0. Characters after the fourth are ignored, and null gives four zeros.
    for (int i = 0; i < 4 && locale != nullptr && locale[i] != '\0'; ++i) c[i] = locale[i];
    return PELL_FOURCC(Lower(c[0]), Lower(c[1]), Upper(c[2]), Upper(c[3]));
}

Operation* TextLocalizeConcrete::LocalizeText(Dictionary* dictionary, const char* locale,
                                              TextLocalizeCallback* callback, MemoryStrategy* strategy) {
    if (strategy == nullptr) strategy = GetStateMemoryStrategy();
    // Zeroed first because StringnCopyTerminated leaves the destination alone when its source is
    // null; without a locale from either place the text stays empty.
    char localeText[kLocaleTextSize] = {};
    if (locale != nullptr && locale[0] != '\0') {
        StringnCopyTerminated(localeText, locale, sizeof localeText);
    } else if (CoreGameParameters* parameters = GetCoreGameParameters()) {
        // The game's locale; the local user's own locale code replaces it
        // once the users module serves one.
        StringnCopyTerminated(localeText, parameters->m_Client.m_pGameParametersLocality, sizeof localeText);
    }
    auto* request = new (__FILE__, __LINE__, 0, strategy) LocalizeTextOperation(dictionary, callback, strategy);
    if (!QUIB_CHECK(request != NULL, kNullObjectMessage)) return nullptr;
    AutoRelease(request);
    // Start comes before GetOperation, so the request has been sent by the time the caller
    // receives its operation.
    request->Start(localeText);
    return request->GetOperation();
}

LocalizeTextOperation::LocalizeTextOperation(Dictionary* dictionary, TextLocalizeCallback* callback,
                                             MemoryStrategy* strategy)
    : m_pDictionary(dictionary), m_pCallback(this, callback), m_pMemoryStrategy(strategy) {
    // The check reports a missing callback but does not stop construction, which is why the reply,
    // error and cancel handlers test m_pCallback again.
    QUIB_CHECK_AS(callback != NULL, "(pCallback != NULL)", "Localize text operation requires a callback.");
}

void LocalizeTextOperation::Start(const char* locale) {
    DictionaryConcrete request(kRequestSize, m_pMemoryStrategy);
    if (m_pDictionary != nullptr) {
        const char* cursor = m_pDictionary->GetData();
        char key[kKeySize];
        const char* field = nullptr;
        int32_t index = 0;
        // Only the keys travel; the values in the dictionary are not read. Keys "A" and "B" go out
        // as TEXT0 = "A" and TEXT1 = "B".
        while ((cursor = TagFieldNext(cursor, key, sizeof key, &field)) != nullptr) {
            // Room for "TEXT", three digits and the terminator, so TEXT999 is the last name that
            // fits whole.
            char name[8];
            Snprintf(name, sizeof name, "TEXT%d", index++);
            request.SetString(name, key);
        }
    }
    request.SetInteger("LOC", static_cast<int32_t>(MakeLocaleCode(locale)));
    request.SetInteger("MODE", 1);
    Send(kCommand, request.GetData(), m_pMemoryStrategy);
}

bool LocalizeTextOperation::OnReply(const LobbyMsgT* reply) {
    if (!QUIB_CHECK_AS(reply->uKind == kCommand, "(pMsg->kind == 'loct')",
                       "Localize text result Tolmo command mismatch."))
        return false;
    if (reply->iCode != 0) {
        const uint32_t code = static_cast<uint32_t>(reply->iCode);
        // The code is printed as four characters, top byte first: 0x61626364 appears as "abcd".
        QUIB_FAIL("(0)", "Localize text result error code %c%c%c%c unexpected.", static_cast<char>(code >> 24),
                  static_cast<char>(code >> 16), static_cast<char>(code >> 8), static_cast<char>(code));
        if (m_pCallback != nullptr) m_pCallback->LocalizeFailure(false);
        return false;
    }
    const char* text = reply->pData != nullptr ? reply->pData : "";
    // Sized to the reply text plus its terminator. A reply without data counts as an empty text:
    // no key is written and success is still reported.
    DictionaryConcrete answer(static_cast<uint32_t>(StringLength(text)) + 1, text, m_pMemoryStrategy);
    // Measure the longest value, then copy every value through one buffer.
    uint32_t longest = 0;
    char key[kKeySize];
    const char* field = nullptr;
    // The walk runs over the reply's text while the values are looked up in `answer`, so the reply
    // data must stay valid through both loops.
    for (const char* cursor = text; (cursor = TagFieldNext(cursor, key, sizeof key, &field)) != nullptr;) {
        const int32_t length = answer.GetStringLength(key);
        if (length > 0 && static_cast<uint32_t>(length) > longest) longest = static_cast<uint32_t>(length);
    }
    // One buffer sized for the longest value spares an allocation per key.
    StringConcrete value(longest, m_pMemoryStrategy);
    for (const char* cursor = text; (cursor = TagFieldNext(cursor, key, sizeof key, &field)) != nullptr;) {
        if (value.GetBuffer() == nullptr) break;
        answer.GetString(key, key, value.GetBuffer(), static_cast<int32_t>(value.GetBufferSize()));
        if (m_pDictionary != nullptr) m_pDictionary->SetString(key, value.GetString());
    }
    if (m_pCallback != nullptr) m_pCallback->LocalizeSuccess(m_pDictionary);
    return false;
}

void LocalizeTextOperation::OnError(int32_t) {
    // False marks a failure the caller did not ask for; OnCancel passes true.
    if (m_pCallback != nullptr) m_pCallback->LocalizeFailure(false);
}

void LocalizeTextOperation::OnCancel() {
    if (m_pCallback != nullptr) m_pCallback->LocalizeFailure(true);
}

}  // namespace Quib
