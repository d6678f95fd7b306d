// The web offer module: life, offer choice and start, and the per-frame step.
#include "quib/weboffer/weboffer_concrete.h"

#include <cstring>
#include <new>

#include "pellnet/lobbyapi.h"
#include "pellnet/memgroup.h"
#include "quib/core/base/debug_report.h"
#include "quib/core/base/game_facade.h"
#include "quib/core/base/memory_util.h"
#include "quib/core/base/telemetry_event.h"
#include "quib/core/dictionary/dictionary.h"
#include "quib/core/gameparams/core_game_parameters.h"
#include "quib/core/netlib/network_library.h"
#include "quib/core/operation/operation_manager.h"
#include "quib/core/util/safe_string.h"
#include "quib/weboffer/weboffer_environment.h"
#include "quib/weboffer/weboffer_http_strategy.h"
#include "quib/weboffer/weboffer_strategy.h"

namespace Quib {

namespace {

constexpr uint32_t Code(char a, char b, char c, char d) { return static_cast<uint32_t>(MakeFourCharId(a, b, c, d)); }

char Printable(uint32_t code, int shift) {
    const uint32_t byte = (code >> shift) & 0xFFu;
    return byte >= 32 && byte <= 122 ? static_cast<char>(byte) : '?';
}

uint32_t ReadU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

const char kRule[] = "----------------------------------------------------------------------------------";

}  // namespace

WebOffer* WebOffer::Create() {
    MemoryStrategy* heap = GetWebOfferMemoryStrategy();
    if (!QUIB_CHECK(heap != NULL, "WebOffer::Create: no web-offer heap")) return nullptr;
    auto* module = new (__FILE__, __LINE__, 0, heap) WebOfferConcrete();
    if (!QUIB_CHECK(module != NULL, "WebOffer::Create: out of web-offer memory")) return nullptr;
    return AutoRelease(module);
}

WebOfferConcrete::WebOfferConcrete() {
    MemoryStrategy* heap = GetWebOfferMemoryStrategy();
    for (ImageConcrete*& image : m_apImages) {
        image = heap != nullptr ? new (__FILE__, __LINE__, 0, heap) ImageConcrete(heap) : nullptr;
        if (image != nullptr) {
            image->IncrementReferenceCount();
            image->Initialize(heap);
        }
    }
    m_Debug.Print(0, "%s", kRule);
    const struct {
        const char* name;
        size_t size;
    } sizes[] = {
        {"WebOfferButtonConcrete", sizeof(WebOfferButtonConcrete)},
        {"WebOfferFixedImageConcrete", sizeof(WebOfferFixedImageConcrete)},
        {"WebOfferArticleConcrete", sizeof(WebOfferArticleConcrete)},
        {"WebOfferHTTPConcrete", sizeof(WebOfferHTTPConcrete)},
        {"WebOfferAlertConcrete", sizeof(WebOfferAlertConcrete)},
        {"WebOfferCreditConcrete", sizeof(WebOfferCreditConcrete)},
        {"WebOfferPromoConcrete", sizeof(WebOfferPromoConcrete)},
        {"WebOfferNewsConcrete", sizeof(WebOfferNewsConcrete)},
        {"WebOfferMenuConcrete", sizeof(WebOfferMenuConcrete)},
        {"WebOfferArticlesConcrete", sizeof(WebOfferArticlesConcrete)},
        {"WebOfferStoryConcrete", sizeof(WebOfferStoryConcrete)},
        {"WebOfferMediaConcrete", sizeof(WebOfferMediaConcrete)},
        {"WebOfferFormConcrete", sizeof(WebOfferFormConcrete)},
        {"WebOfferConcrete", sizeof(WebOfferConcrete)},
    };
    for (const auto& s : sizes)
        m_Debug.Print(0, "WebOfferConcrete: %*s(%s) = [%-6u]", 34 - static_cast<int>(strlen(s.name)), "sizeof", s.name,
                      static_cast<unsigned>(s.size));
}

WebOfferConcrete::~WebOfferConcrete() {
    WebOfferClear();
    for (ImageConcrete*& image : m_apImages) {
        if (image != nullptr) image->DecrementReferenceCount();
        image = nullptr;
    }
}

// Whether the user has not seen the newest offer of the entry yet.
bool WebOfferConcrete::IsOfferNew(WebOfferScriptInfoConcrete* info, bool timeCheck) {
    if (!timeCheck) return true;
    WebOfferEnvironment& env = GetWebOfferEnvironment();
    if (!env.IsLocalUserAvailable()) return true;
    const uint32_t seen = env.GetLocalUserWebOfferTime();
    Dictionary* configuration = env.GetConfiguration();
    const uint32_t latest = configuration != nullptr ? configuration->GetEpoch(info->GetURLDateTag(), seen) : seen;
    if (GetWebOfferTestSwitches().bAlwaysNewOffers) {
        m_Debug.Print(1, "WebOfferConcrete::WebOfferInstigate: DEBUG ONLY - forcing user to see new alerts\n");
        return true;
    }
    if (latest >= seen) {
        m_Debug.Print(1, "WebOfferConcrete::WebOfferInstigate: User hasn't seen this alert\n");
        return true;
    }
    m_Debug.Print(1, "WebOfferConcrete::WebOfferInstigate: User has already seen this alert\n");
    return false;
}

bool WebOfferConcrete::WebOfferQuery(bool timeCheck, int type) {
    const char* check = timeCheck ? "TimeCheck" : "No Timecheck";
    m_Debug.Print(1, "WebOfferConcrete::WebOfferQuery [%d][%s]", type, check);
    auto* info = static_cast<WebOfferScriptInfoConcrete*>(m_ScriptInfoManager.GetScriptInfo(type, timeCheck));
    if (info == nullptr) {
        QUIB_FAIL("pScriptInfo != NULL",
                  "WebOfferConcrete: Query: Asked for an illegal weboffer type [%d][%s] or failure getting "
                  "WebOfferScriptInfo instance of that type",
                  type, check);
        m_Debug.Print(1, "WebOfferConcrete: WebOfferQuery: Illegal alert type, returning [true]");
        return true;
    }
    if (timeCheck && !IsOfferNew(info, timeCheck)) {
        m_Debug.Print(1, "WebOfferConcrete::WebOfferQuery: User has already seen this alert, returning [false]");
        return false;
    }
    m_Debug.Print(1, "WebOfferConcrete: User hasn't seen this alert, returning [true]");
    return true;
}

void WebOfferConcrete::BuildSetupRecord(uint8_t* record) {
    memset(record, 0, kWebOfferSetupSize);
    WebOfferEnvironment& env = GetWebOfferEnvironment();
    auto text = [record](size_t offset, size_t size, const char* value) {
        StringnCopyTerminated(reinterpret_cast<char*>(record + offset), value != nullptr ? value : "", size);
    };
    if (!QUIB_CHECK_AS(env.HasFacade(), "NULL != pFacade",
                       "WebOfferConcrete::WebOfferInstigate - Could not obtain QUIB::Facade Reference"))
        return;
    const bool hasUser = env.IsLocalUserAvailable();
    text(0, 20, hasUser ? env.GetLocalUserName() : env.GetPersona());
    char number[32];
    WebOfferStrategy* strategy = GetWebOfferStrategy();
    int32_t first = -1, second = -1;
    if (hasUser && strategy != nullptr) {
        first = strategy->WebOfferQueryValue1(env.GetLoginSlotValue());
        second = strategy->WebOfferQueryValue2(first);
    }
    Snprintf(number, sizeof number, "%d", first);
    text(20, 32, number);
    Snprintf(number, sizeof number, "%d", second);
    text(52, 32, number);
    LobbyApiRefT* lobby = env.GetLobbyApi();
    if (QUIB_CHECK_AS(lobby != nullptr, "pLobbyApi != NULL", "LobbyApi isn't available yet!")) {
        char part[32] = {};
        LobbyApiStatus(lobby, Code('p', 'a', 'r', 't'), part, sizeof part);
        part[sizeof part - 1] = '\0';
        text(84, 32, part);
    }
    text(116, 32, "Windows");
    const bool mayPurchase = !GetWebOfferTestSwitches().bUserCantPurchase && hasUser && env.LocalUserMayPurchase();
    text(148, 16, mayPurchase ? "P" : "0");
    char language[3] = {}, country[3] = {};
    if (hasUser) {
        const uint32_t locality = env.GetLocalUserLocality();
        language[0] = static_cast<char>(locality >> 24);
        language[1] = static_cast<char>(locality >> 16);
        country[0] = static_cast<char>(locality >> 8);
        country[1] = static_cast<char>(locality);
    } else if (CoreGameParameters* parameters = env.GetCoreGameParameters()) {
        const char* locality = parameters->m_Client.m_pGameParametersLocality;
        if (locality != nullptr && strlen(locality) >= 4) {
            memcpy(language, locality, 2);
            memcpy(country, locality + 2, 2);
        }
    }
    text(164, 3, language);
    text(168, 3, country);
    if (CoreGameParameters* parameters = env.GetCoreGameParameters()) {
        text(180, 32, parameters->m_Client.m_pGameParametersProductSLUS);
        text(252, 32, parameters->m_Client.m_pGameParametersProductSKU);
    }
    text(212, 40, hasUser ? env.GetLocalUserText() : "");
}

bool WebOfferConcrete::WebOfferInstigate(WebOfferObserver* observer, bool timeCheck, int type) {
    const char* check = timeCheck ? "TimeCheck" : "No Timecheck";
    m_Debug.Print(1, "WebOfferConcrete::WebOfferInstigate [%d][%s]", type, check);
    auto* info = static_cast<WebOfferScriptInfoConcrete*>(m_ScriptInfoManager.GetScriptInfo(type, timeCheck));
    if (info == nullptr) {
        QUIB_FAIL("pScriptInfo != NULL",
                  "WebOfferConcrete: Instigate: Asked for an illegal weboffer type [%d][%s] or failure getting "
                  "weboffer access structure",
                  type, check);
        return false;
    }
    if (m_pOffer != nullptr) {
        QUIB_FAIL("m_pOffer == NULL", "WebOfferConcreteAlertsQuery: Web Offer Module already instantiated.");
        WebOfferClear();
    }
    QUIB_CHECK_AS(observer != nullptr, "m_pHTTPOperationCallback != NULL", "%s", kNullObjectMessage);
    m_pHTTPOperationCallback = observer;
    if (timeCheck && !IsOfferNew(info, timeCheck)) {
        m_Debug.Print(1, "WebOfferConcrete: Instigate: Already seen the offer.  Not showing it.");
        return false;
    }
    m_Debug.Print(1, "WebOfferConcrete::WebOfferInstigate [%s][%s]", info->GetURLTag(), info->GetURLDateTag());

    WebOfferEnvironment& env = GetWebOfferEnvironment();
    Dictionary* configuration = env.GetConfiguration();
    CoreGameParameters* parameters = env.GetCoreGameParameters();
    const int32_t defaultSize =
        static_cast<int32_t>(parameters != nullptr ? parameters->m_Client.m_uWebOfferBufferMemorySize : 0x80000u);
    int32_t size = configuration != nullptr ? configuration->GetInteger("WEB_OFFER_BUFFER", defaultSize) : defaultSize;
    if (size <= 0) size = defaultSize;
    m_Debug.Print(2, "WebOfferConcrete: Using [%u Bytes] == [%u KB] for Pellnet WebOffer Buffer.",
                  static_cast<unsigned>(size), static_cast<unsigned>(size) / 1024);
    MemoryStrategy* heap = GetWebOfferMemoryStrategy();
    m_pBuffer = heap != nullptr ? heap->MemoryAllocate(static_cast<size_t>(size), __FILE__, __LINE__, 0) : nullptr;
    if (m_pBuffer != nullptr) {
        PellMemGroupEnter(kNetMemGroupWebOffer);
        m_pOffer = WebOfferCreate(m_pBuffer, size);
        PellMemGroupLeave();
    }
    if (m_pOffer == nullptr) {
        QUIB_FAIL("m_pOffer != NULL", "WebOfferConcrete::WebOfferInstigate: Could not create Web Offer Module");
        return false;
    }

    uint8_t setup[kWebOfferSetupSize];
    BuildSetupRecord(setup);
    WebOfferSetup(m_pOffer, setup);

    char generated[kWebOfferScriptSize];
    char* script = generated;
    if (!GenerateStartupScript(info, configuration, generated, sizeof generated)) {
        if (info->GetGracefulFailure()) {
            const char* tag = info->GetURLTag();
            PrintText("WebOfferConcrete: Could not successfully generate startup script [%s] with a graceful failure "
                      "set to (true) - silently passing on by.",
                      tag[0] != '\0' ? tag : "<unknown");
            return true;
        }
        QUIB_FAIL("bGenerated", "WebOfferConcrete: Failed to generate startup script - using generic server error script.");
        script = const_cast<char*>(kWebOfferServerErrorScript);
    } else {
        ApplyOverrides(generated);
    }
    LoadLocalScript(script);
    StringnCopyTerminated(m_strLastScript, script, sizeof m_strLastScript);
    WebOfferExecute(m_pOffer, script);

    switch (type) {
        case 14: LogTelemetryEvent(Code('L', 'G', 'I', 'N'), Code('I', 'N', 'F', 'O'), "NewAcct"); break;
        case 15: LogTelemetryEvent(Code('L', 'G', 'I', 'N'), Code('I', 'N', 'F', 'O'), "EmailInUse"); break;
        case 16: LogTelemetryEvent(Code('L', 'G', 'I', 'N'), Code('I', 'N', 'F', 'O'), "DeactivatedAcct"); break;
        default: break;
    }
    return true;
}

int WebOfferConcrete::WebOfferProcess() {
    if (m_pOffer == nullptr) {
        m_Debug.Print(2, "WebOfferConcrete::WebOfferProcess: Web Offer Module mysteriously destroyed??");
        QUIB_FAIL("m_pOffer != NULL", "WebOfferConcrete::WebOfferProcess: Web Offer Module mysteriously destroyed??");
        return WEBOFFER_RESULT_FAILED;
    }
    const uint8_t* command = WebOfferCommand(m_pOffer);
    const uint32_t code = command != nullptr ? ReadU32(command) : 0;
    m_Debug.Print(1, "WebOfferConcrete::WebOfferProcess(%s)", code != 0 ? "Valid" : "Done");
    if (code != 0) {
        const uint32_t module = ReadU32(command + WEBOFFER_COMMAND_TELE_MODULE);
        const uint32_t group = ReadU32(command + WEBOFFER_COMMAND_TELE_GROUP);
        if (module != 0 && group != 0) {
            char teleText[WEBOFFER_COMMAND_SIZE - WEBOFFER_COMMAND_TELE_TEXT];
            memcpy(teleText, command + WEBOFFER_COMMAND_TELE_TEXT, sizeof teleText);
            teleText[sizeof teleText - 1] = '\0';
            LogTelemetryEvent(module, group, teleText);
        }
        m_Debug.Print(1, "WebOfferConcrete::WebOfferProcess: LastCommand[%d] CurrentCommand[%d]",
                      static_cast<int>(m_uLastCommand), static_cast<int>(code));
        m_uLastCommand = code;
        switch (code) {
            case Code('a', 'l', 'r', 't'): return WebOfferProcessAlert();
            case Code('a', 'r', 't', 'i'): return WebOfferProcessArticles();
            case Code('h', 't', 't', 'p'): return WebOfferProcessHTTP();
            case Code('c', 'a', 'r', 'd'): return WebOfferProcessCredit();
            case Code('m', 'e', 'd', 'i'): return WebOfferProcessMedia();
            case Code('m', 'e', 'n', 'u'): return WebOfferProcessMenu();
            case Code('n', 'e', 'w', 's'): return WebOfferProcessNews();
            case Code('p', 'r', 'o', 'm'): return WebOfferProcessPromo();
            case Code('f', 'o', 'r', 'm'): return WebOfferProcessForm();
            case Code('s', 't', 'o', 'r'):
                QUIB_FAIL("false", "WebOffer: Type STORY not handled yet.");
                return WebOfferProcessNews();
            default:
                QUIB_FAIL("false", "WebOffer: Unhandled command type [%d]", static_cast<int>(code));
                return WEBOFFER_RESULT_DONE;
        }
    }
    const uint32_t result = static_cast<uint32_t>(WebOfferResultData(m_pOffer, nullptr, 0));
    m_Debug.Print(2, "WebOfferConcrete::WebOfferProcess(%d=0x%08X=%c%c%c%c)", static_cast<int>(result), result,
                  Printable(result, 24), Printable(result, 16), Printable(result, 8), Printable(result, 0));
    WebOfferClear();
    if (result == 0)
        return m_uLastCommand == Code('h', 't', 't', 'p') ? WEBOFFER_RESULT_DONE_AFTER_HTTP : WEBOFFER_RESULT_DONE;
    if (result == Code('a', 'b', 'r', 't')) return WEBOFFER_RESULT_ABORTED;
    if (result == Code('t', 'i', 'm', 'e')) return WEBOFFER_RESULT_TIMEDOUT;
    return WEBOFFER_RESULT_FAILED;
}

int WebOfferConcrete::WebOfferProcessAlert() {
    m_Debug.Print(1, "WebOfferConcrete::WebOfferProcessAlert");
    m_Alert.Fill(m_pOffer);
    return WEBOFFER_RESULT_ALERT;
}
int WebOfferConcrete::WebOfferProcessArticles() {
    m_Debug.Print(1, "WebOfferConcrete::WebOfferProcessArticles");
    m_Articles.Fill(m_pOffer);
    return WEBOFFER_RESULT_ARTICLES;
}
int WebOfferConcrete::WebOfferProcessCredit() {
    m_Debug.Print(1, "WebOfferConcrete::WebOfferProcessCredit");
    m_Credit.Fill(m_pOffer);
    return WEBOFFER_RESULT_CREDIT;
}
int WebOfferConcrete::WebOfferProcessMedia() {
    m_Debug.Print(1, "WebOfferConcrete::WebOfferProcessMedia");
    m_Media.Fill(m_pOffer);
    return WEBOFFER_RESULT_MEDIA;
}
int WebOfferConcrete::WebOfferProcessMenu() {
    m_Debug.Print(1, "WebOfferConcrete::WebOfferProcessMenu");
    m_Menu.Fill(m_pOffer);
    return WEBOFFER_RESULT_MENU;
}
int WebOfferConcrete::WebOfferProcessForm() {
    m_Debug.Print(1, "WebOfferConcrete::WebOfferProcessForm");
    m_Form.Fill(m_pOffer);
    return WEBOFFER_RESULT_FORM;
}
int WebOfferConcrete::WebOfferProcessPromo() {
    m_Debug.Print(1, "WebOfferConcrete::WebOfferProcessPromo");
    m_Promo.Fill(m_pOffer);
    return WEBOFFER_RESULT_PROMO;
}
int WebOfferConcrete::WebOfferProcessNews() {
    m_Debug.Print(1, "WebOfferConcrete::WebOfferProcessNews");
    m_News.Fill(m_pOffer);
    return WEBOFFER_RESULT_NEWS;
}

int WebOfferConcrete::WebOfferProcessHTTP() {
    m_Debug.Print(1, "WebOfferConcrete::WebOfferProcessHTTP");
    m_HTTP.Fill(m_pOffer);
    WebOfferHttp(m_pOffer);
    QUIB_CHECK(m_pHTTPOperation == NULL, "Attempt to start a weboffer operation when one is already started.");
    MemoryStrategy* heap = GetWebOfferMemoryStrategy();
    OperationManager* operations = GetWebOfferEnvironment().GetOperationManager();
    if (heap == nullptr || operations == nullptr) return WEBOFFER_RESULT_HTTP;
    auto* strategy = new (__FILE__, __LINE__, 0, heap) WebOfferHttpStrategy(m_pOffer, &m_HttpObserver);
    if (strategy == nullptr) return WEBOFFER_RESULT_HTTP;
    AutoRelease(strategy);
    m_pHTTPOperation = operations->CreateOperation(0, strategy, heap);
    return WEBOFFER_RESULT_HTTP;
}

void WebOfferConcrete::HttpObserver::WebOfferHTTPSucceeded() {
    m_pOwner->m_pHTTPOperation = nullptr;
    if (m_pOwner->m_pHTTPOperationCallback != nullptr) m_pOwner->m_pHTTPOperationCallback->WebOfferHTTPSucceeded();
}

void WebOfferConcrete::HttpObserver::WebOfferHTTPFailed() {
    m_pOwner->m_pHTTPOperation = nullptr;
    if (m_pOwner->m_pHTTPOperationCallback != nullptr) m_pOwner->m_pHTTPOperationCallback->WebOfferHTTPFailed();
}

void WebOfferConcrete::WebOfferClear() {
    m_Debug.Print(1, "WebOfferConcrete::WebOfferClear");
    if (m_pHTTPOperation != nullptr) {
        m_Debug.Print(1, "WebOfferConcrete::WebOfferClear: Cancelling HTTP operation");
        RefPtr<Operation> operation = m_pHTTPOperation;
        m_pHTTPOperation = nullptr;
        operation->Cancel();
    }
    if (m_pOffer != nullptr) {
        m_Debug.Print(1, "WebOfferConcrete::WebOfferClear: Killing pellnet weboffer instance");
        WebOfferDestroy(m_pOffer);
        m_pOffer = nullptr;
    }
    if (m_pBuffer != nullptr) {
        m_Debug.Print(1, "WebOfferConcrete::WebOfferClear: Deallocating weboffer buffer at [0x%08X]",
                      static_cast<unsigned>(reinterpret_cast<uintptr_t>(m_pBuffer)));
        if (MemoryStrategy* heap = GetWebOfferMemoryStrategy()) heap->MemoryDeallocate(m_pBuffer);
        m_pBuffer = nullptr;
    }
    m_pHTTPOperationCallback = nullptr;
}

}  // namespace Quib
