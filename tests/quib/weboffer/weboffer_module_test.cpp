// The web offer module against the network library's interpreter: choosing
// and dating offers, the startup script and its overrides, the per-frame step
// with its results, the answers that go back, transfers as operations and the
// image cache.
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "pellnet/tagfield.h"
#include "pellnet/testing/http_fixture.h"
#include "quib/core/base/facade_link.h"
#include "quib/core/base/ref_ptr.h"
#include "quib/core/base/telemetry_event.h"
#include "quib/core/dictionary/dictionary_concrete.h"
#include "quib/core/gameparams/core_game_parameters.h"
#include "quib/core/operation/operation_manager.h"
#include "quib/weboffer/weboffer_concrete.h"
#include "quib/weboffer/weboffer_environment.h"
#include "tests/quib/weboffer/weboffer_fixture.h"

namespace {

using namespace Quib;

// Runs the web offer module against a local HTTP server, with the user, configuration and
// operations supplied by a fake environment. WebOfferInstigate writes a startup script that
// fetches the offer, WebOfferProcess steps the interpreter and names the screen to show, and a
// Respond call feeds the player's answer back for the next step. Transfers advance only while the
// operation manager is processed, so a test pumps them between steps. The environment, telemetry
// sink and test switches are global, so the fixture installs them before the module is created and
// puts them back after it is released.
class FakeEnvironment : public WebOfferEnvironment {
  public:
    bool HasFacade() override { return true; }
    bool IsLocalUserAvailable() override { return hasUser; }
    // The configured offer date is compared with this time: 900 is old against 1000, while 1000
    // itself still counts as new.
    uint32_t GetLocalUserWebOfferTime() override { return seenTime; }
    const char* GetLocalUserName() override { return "Striker"; }
    const char* GetLocalUserText() override { return "user text"; }
    bool LocalUserMayPurchase() override { return true; }
    uint32_t GetLocalUserLocality() override { return 0x656E4742; }  // "enGB"
    int32_t GetLoginSlotValue() override { return 5; }
    // Takes the place of the user name in the set-up record when no local user is available.
    const char* GetPersona() override { return "PersonaX"; }
    Dictionary* GetConfiguration() override { return configuration; }
    // With no lobby API the module reports "LobbyApi isn't available yet!", which is why some
    // tests allow for that report or count it.
    LobbyApiRefT* GetLobbyApi() override { return nullptr; }
    CoreGameParameters* GetCoreGameParameters() override { return &parameters; }
    OperationManager* GetOperationManager() override { return operations; }

    bool hasUser = true;
    uint32_t seenTime = 1000;
    Dictionary* configuration = nullptr;
    CoreGameParameters parameters;
    OperationManager* operations = nullptr;
};

class TelemetryRecorder : public TelemetrySink {
  public:
    // Unpacks both codes from the highest byte down into eight characters, so a script's
    // TELE=WEBOVIEWfaq is recorded as "WEBOVIEW:faq".
    void LogEvent(uint32_t module, uint32_t group, const char* text) override {
        char codes[9] = {char(module >> 24), char(module >> 16), char(module >> 8), char(module),
                         char(group >> 24),  char(group >> 16),  char(group >> 8),  char(group), 0};
        events.push_back(std::string(codes) + ":" + text);
    }
    std::vector<std::string> events;
};

class Observer : public WebOfferObserver {
  public:
    void WebOfferHTTPSucceeded() override { ++succeeded; }
    void WebOfferHTTPFailed() override { ++failed; }
    int succeeded = 0;
    int failed = 0;
};

// Owns everything the module borrows. The facade and its heaps sit in the base class, so they
// outlive the members declared here.
class WebOfferModuleTest : public QuibTest::WebOfferTest {
  protected:
    void SetUp() override {
        configuration = new (__FILE__, __LINE__, 0, &facade.defaultHeap) DictionaryConcrete(4096, &facade.defaultHeap);
        environment.configuration = configuration;
        environment.parameters.m_Client.m_pGameParametersProductSLUS = "SLUS-1";
        environment.parameters.m_Client.m_pGameParametersProductSKU = "SKU-7";
        environment.parameters.m_Client.m_pGameParametersLocality = "frFR";
        operations = new (__FILE__, __LINE__, 0, &facade.persistentHeap) OperationManagerConcrete();
        environment.operations = operations;
        // The environment must be complete and installed before WebOffer::Create, so that the
        // module never meets a different one.
        SetWebOfferEnvironment(&environment);
        SetTelemetrySink(&telemetry);
        module = WebOffer::Create();
        // A borrowed pointer for the calls outside the public interface; the reference in module
        // keeps the object alive.
        concrete = static_cast<WebOfferConcrete*>(module.Get());
    }
    void TearDown() override {
        // The module goes first, while the environment, the operation manager and the
        // configuration still exist.
        module = nullptr;
        concrete = nullptr;
        operations = nullptr;
        configuration = nullptr;
        // The switches are shared by all tests in the process, so one left on would change the
        // tests that follow.
        GetWebOfferTestSwitches() = WebOfferTestSwitches();
        SetTelemetrySink(nullptr);
        SetWebOfferEnvironment(nullptr);
    }

    // Serves the script and points the configuration's key at it.
    void ServeOffer(const char* key, const std::string& script) {
        server.Serve("/offer.txt", script);
        configuration->SetString(key, server.Url("/offer.txt").c_str());
    }
    // Frames until the transfer's operation ends, at most two seconds.
    void PumpTransfer() {
        // 400 rounds of 5 ms make the two seconds. Running out of rounds is not reported here, so
        // the caller's next check has to notice an unfinished transfer.
        for (int i = 0; i < 400 && concrete->HasHTTPOperation(); ++i) {
            operations->Process();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    pellnet::testing::HttpTestServer server;
    FakeEnvironment environment;
    TelemetryRecorder telemetry;
    RefPtr<DictionaryConcrete> configuration;
    RefPtr<OperationManagerConcrete> operations;
    RefPtr<WebOffer> module;
    WebOfferConcrete* concrete = nullptr;
    Observer observer;
};

TEST_F(WebOfferModuleTest, QueriesOfferUnknownTypesAndDatedOffers) {
    // A query for an unknown type is reported but still answers true, whereas WebOfferInstigate
    // refuses such a type with false.
    EXPECT_TRUE(module->WebOfferQuery(false, 5));
    EXPECT_EQ(facade.debug.Count("Query: Asked for an illegal weboffer type [5][No Timecheck]"), 1);
    // Without a configured date the offer counts as new.
    EXPECT_TRUE(module->WebOfferQuery(true, 0));
    configuration->SetEpoch("WEB_OFFER_DATE", 900);
    EXPECT_FALSE(module->WebOfferQuery(true, 0));
    EXPECT_TRUE(module->WebOfferQuery(false, 0));  // no date check
    // Instigating repeats the date check, so an offer that is too old never gets an instance.
    EXPECT_FALSE(module->WebOfferInstigate(&observer, true, 0));
    EXPECT_FALSE(concrete->IsRunning());
    GetWebOfferTestSwitches().bAlwaysNewOffers = true;
    EXPECT_TRUE(module->WebOfferQuery(true, 0));
    GetWebOfferTestSwitches().bAlwaysNewOffers = false;
    configuration->SetEpoch("WEB_OFFER_DATE", 1000);
    EXPECT_TRUE(module->WebOfferQuery(true, 0));
    environment.hasUser = false;
    // Without a local user there is no seen time to compare with, so even a date of 1 counts as
    // new.
    configuration->SetEpoch("WEB_OFFER_DATE", 1);
    EXPECT_TRUE(module->WebOfferQuery(true, 0));
}

TEST_F(WebOfferModuleTest, AnOfferRunsFromItsFetchedScriptToItsEnd) {
    ServeOffer("FAQ_URL",
               "%{\n CMD=alrt TITLE=Welcome TELE=WEBOVIEWfaq BTN1=QUIB_OK BTN1-GOTO=M\n%}\n"
               "%{M\n CMD=menu TITLE=Pick BTN1=one BTN1-GOTO=$exit=0 BTN2=cancel BTN2-GOTO=$exit=1633841780\n%}\n");
    ASSERT_TRUE(module->WebOfferInstigate(&observer, false, 2));
    // The script that runs first is the generated one, which only fetches the offer; the served
    // text takes over once the transfer has succeeded.
    EXPECT_NE(std::string(concrete->GetLastScript()).find("URL-GET=" + server.Url("/offer.txt")), std::string::npos);
    EXPECT_EQ(module->WebOfferProcess(), WEBOFFER_RESULT_HTTP);
    EXPECT_STREQ(module->GetHTTP()->GetBody(), "QUIB_WO_RTRFAQ");
    EXPECT_STREQ(module->GetHTTP()->GetTitle(), "QUIB_FAQ_EX");
    PumpTransfer();
    EXPECT_EQ(observer.succeeded, 1);
    EXPECT_EQ(module->WebOfferProcess(), WEBOFFER_RESULT_ALERT);
    EXPECT_STREQ(module->GetAlert()->GetTitle(), "Welcome");
    EXPECT_EQ(telemetry.events.back(), "WEBOVIEW:faq");
    EXPECT_EQ(module->AlertRespond(1), 0);
    EXPECT_EQ(module->WebOfferProcess(), WEBOFFER_RESULT_MENU);
    // GetButton counts from 0 but the Respond calls count from 1, so GetButton(1) and
    // MenuRespond(2) mean the same BTN2.
    EXPECT_STREQ(module->GetMenu()->GetButton(1)->GetText(), "cancel");
    module->MenuRespond(2);
    // BTN2 exits with 1633841780, which is 0x61627274, the same value the script-info test reads
    // as an entry's abort code.
    EXPECT_EQ(module->WebOfferProcess(), WEBOFFER_RESULT_ABORTED);
    EXPECT_FALSE(concrete->IsRunning());
    // Ended: the module is idle, and a further step reports the missing instance.
    EXPECT_EQ(module->WebOfferProcess(), WEBOFFER_RESULT_FAILED);
    EXPECT_EQ(facade.debug.Count("Web Offer Module mysteriously destroyed??"), 1);
    EXPECT_EQ(facade.webOfferHeap.Outstanding() > 0, true);  // the module and its images remain
}

TEST_F(WebOfferModuleTest, EndResultsFollowTheExitCodes) {
    // The exit numbers are four characters packed into an integer: 1953066341 is 0x74696D65,
    // "time", and 1717660012 is 0x6661696C, "fail". 12345 matches no known code and ends as a
    // failure too.
    struct Case {
        const char* exit;
        bool afterHttp;
        int result;
    } cases[] = {{"$exit=0", false, WEBOFFER_RESULT_DONE},       {"$exit=1953066341", false, WEBOFFER_RESULT_TIMEDOUT},
                 {"$exit=1717660012", false, WEBOFFER_RESULT_FAILED}, {"$exit=12345", false, WEBOFFER_RESULT_FAILED},
                 {"$exit=0", true, WEBOFFER_RESULT_DONE_AFTER_HTTP}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exit);
        // Every case starts by fetching its script. The alert cases then show a screen before the
        // exit, while the last case leaves straight from a second transfer, whose path is not
        // served and so takes FAILURE-GOTO. That is what separates DONE_AFTER_HTTP from DONE.
        const std::string script =
            c.afterHttp ? std::string("%{\n CMD=http URL-GET=") + server.Url("/none") +
                              " FAILURE-GOTO=\"" + c.exit + "\"\n%}\n"
                        : std::string("%{\n CMD=alrt BTN1=ok BTN1-GOTO=\"") + c.exit + "\"\n%}\n";
        ServeOffer("FAQ_URL", script);
        ASSERT_TRUE(module->WebOfferInstigate(&observer, false, 2));
        ASSERT_EQ(module->WebOfferProcess(), WEBOFFER_RESULT_HTTP);
        PumpTransfer();
        if (c.afterHttp) {
            ASSERT_EQ(module->WebOfferProcess(), WEBOFFER_RESULT_HTTP);
            PumpTransfer();
        } else {
            ASSERT_EQ(module->WebOfferProcess(), WEBOFFER_RESULT_ALERT);
            module->AlertRespond(1);
        }
        EXPECT_EQ(module->WebOfferProcess(), c.result);
    }
}

TEST_F(WebOfferModuleTest, TheStartupScriptCarriesTheEntrysTextsAndCodes) {
    // The address is only written into the generated text; no transfer starts in this test.
    configuration->SetString("TOSA_URL", "http://127.0.0.1:1/tos");
    WebOfferScriptInfoManagerConcrete manager;
    auto* info = static_cast<WebOfferScriptInfoConcrete*>(manager.GetScriptInfo(3, true));
    char script[kWebOfferScriptSize];
    ASSERT_TRUE(concrete->GenerateStartupScript(info, configuration, script, sizeof script));
    const std::string text = script;
    for (const char* line : {"%{\n CMD=http\n MESG=\"QUIB_WO_RTRTC\"\n TITLE=\"QUIB_TOC_EATOC\"\n TIME=30\n",
                             " URL-GET=http://127.0.0.1:1/tos\n", " BTN1-GOTO=\"$exit=1633841780\"\n",
                             " SUCCESS-GOTO=\"$home\"\n", "%{QUIBFAILURE\n CMD=alrt\n TITLE=\"QUIB_ERROR\"\n"
                                                          " MESG=\"QUIB_TERMS_RETRIEVE_FAILURE\"\n",
                             "$exit=1717660012", "$exit=1953066341\"\n %}\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;

    GetWebOfferTestSwitches().bServerDown = true;
    concrete->GenerateStartupScript(info, configuration, script, sizeof script);
    EXPECT_NE(std::string(script).find("SUCCESS-GOTO=\"QUIBFAILURE\""), std::string::npos);
    // bServerDown is still on here, so this also shows that the timeout switch wins when both are
    // set.
    GetWebOfferTestSwitches().bServerTimeout = true;
    concrete->GenerateStartupScript(info, configuration, script, sizeof script);
    EXPECT_NE(std::string(script).find("SUCCESS-GOTO=\"QUIBTIMEOUT\""), std::string::npos);

    // A URL cannot add fields of its own to the script.
    configuration->SetString("TOSA_URL", "http://x/a BTN2-GOTO=$exit=0");
    concrete->GenerateStartupScript(info, configuration, script, sizeof script);
    EXPECT_EQ(std::string(script).find("BTN2-GOTO"), std::string::npos);
}

TEST_F(WebOfferModuleTest, MissingURLsFailGracefullyOrFallBackToTheServerErrorScript) {
    // Recent offers may fail gracefully: the instance exists and nothing runs.
    ASSERT_TRUE(module->WebOfferInstigate(&observer, true, 0));
    // Instigating returned true and the instance counts as running, although the empty script
    // gives it nothing to show. A caller cannot take the return value as proof that a screen will
    // follow.
    EXPECT_TRUE(concrete->IsRunning());
    EXPECT_STREQ(concrete->GetLastScript(), "");
    EXPECT_TRUE(facade.debug.Printed("silently passing on by."));
    // Only the lobby API report may appear: either there are no reports, or their number equals
    // the count of that one message.
    EXPECT_TRUE(facade.debug.reports.empty() ||
                facade.debug.Count("LobbyApi isn't available yet!") == int(facade.debug.reports.size()));

    // FAQ may not: the generic server-error alert runs and ends as a failure.
    EXPECT_TRUE(module->WebOfferInstigate(&observer, false, 2));
    // The idle instance from the first part is still there, so the second call reports it and then
    // carries on with the new offer.
    EXPECT_EQ(facade.debug.Count("Web Offer Module already instantiated."), 1);
    EXPECT_EQ(facade.debug.Count("Could not find URL Tag [FAQ_URL]"), 1);
    EXPECT_STREQ(concrete->GetLastScript(), kWebOfferServerErrorScript);
    EXPECT_EQ(module->WebOfferProcess(), WEBOFFER_RESULT_ALERT);
    EXPECT_STREQ(module->GetAlert()->GetBody(), "QUIB_WO_NORES");
    EXPECT_EQ(telemetry.events.back(), "WEBOEXIT:ServerError");
    module->AlertRespond(1);
    EXPECT_EQ(module->WebOfferProcess(), WEBOFFER_RESULT_FAILED);

    EXPECT_FALSE(module->WebOfferInstigate(&observer, false, 7));
    EXPECT_EQ(facade.debug.Count("Instigate: Asked for an illegal weboffer type [7][No Timecheck]"), 1);
}

TEST_F(WebOfferModuleTest, TheDeveloperOverridesRewriteTheFirstOccurrenceOnly) {
    // The text game=TEST occurs twice. The first becomes game=FOOT and the one behind x= stays as
    // it was.
    configuration->SetString("FAQ_URL", "http://127.0.0.1:1/s?game=TEST&platform=PC&x=game=TEST");
    GetWebOfferTestSwitches().pGameNameOverride = "FOOT";
    GetWebOfferTestSwitches().pPlatformOverride = "LINUX";
    ASSERT_TRUE(module->WebOfferInstigate(&observer, false, 2));
    EXPECT_NE(std::string(concrete->GetLastScript()).find("URL-GET=http://127.0.0.1:1/s?game=FOOT&platform=LINUX&x=game=TEST\n"),
              std::string::npos);
}

TEST_F(WebOfferModuleTest, AMissingLocalScriptBecomesAFailureAlert) {
    std::vector<char> local(16);
    GetWebOfferTestSwitches().bUseLocalScript = true;
    GetWebOfferTestSwitches().pLocalScriptBuffer = local.data();
    GetWebOfferTestSwitches().uLocalScriptLength = uint32_t(local.size());
    configuration->SetString("FAQ_URL", "http://127.0.0.1:1/faq");
    ASSERT_TRUE(module->WebOfferInstigate(&observer, false, 2));
    // Cut to the host's buffer, and still terminated.
    EXPECT_EQ(std::string(concrete->GetLastScript()), std::string("%{QUIBFAILURE\n "));
    local.assign(256, 'x');
    GetWebOfferTestSwitches().uLocalScriptLength = uint32_t(local.size());
    // Growing the vector to 256 bytes can move its storage, so the switch needs the new pointer as
    // well as the new length.
    GetWebOfferTestSwitches().pLocalScriptBuffer = local.data();
    ASSERT_TRUE(module->WebOfferInstigate(&observer, false, 2));
    EXPECT_NE(std::string(concrete->GetLastScript()).find("Cannot load file [weboffer.txt]"), std::string::npos);
    // The first step already gives the alert, with no HTTP step before it, because the local text
    // replaces the fetch.
    EXPECT_EQ(module->WebOfferProcess(), WEBOFFER_RESULT_ALERT);
    module->AlertRespond(1);
    EXPECT_EQ(module->WebOfferProcess(), WEBOFFER_RESULT_FAILED);
}

TEST_F(WebOfferModuleTest, TheSetupRecordDescribesUserAndProduct) {
    uint8_t record[kWebOfferSetupSize];
    concrete->BuildSetupRecord(record);
    // The record is a flat block with zero-terminated texts at fixed offsets; this reads one from
    // its offset up to the terminator.
    auto field = [&record](size_t offset) { return std::string(reinterpret_cast<const char*>(record + offset)); };
    EXPECT_EQ(field(0), "Striker");
    EXPECT_EQ(field(20), "-1");  // the test facade's strategy knows no value
    EXPECT_EQ(field(116), "Windows");
    EXPECT_EQ(field(148), "P");
    // The locality 0x656E4742 is split into two texts, "en" for the language and "GB" for the
    // country.
    EXPECT_EQ(field(164), "en");
    EXPECT_EQ(field(168), "GB");
    EXPECT_EQ(field(180), "SLUS-1");
    EXPECT_EQ(field(212), "user text");
    EXPECT_EQ(field(252), "SKU-7");
    EXPECT_EQ(facade.debug.Count("LobbyApi isn't available yet!"), 1);

    environment.hasUser = false;
    GetWebOfferTestSwitches().bUserCantPurchase = true;
    concrete->BuildSetupRecord(record);
    EXPECT_EQ(field(0), "PersonaX");
    EXPECT_EQ(field(20), "-1");
    EXPECT_EQ(field(148), "0");
    // With no user the locality comes from the game parameters, so "frFR" gives "fr" and "FR", and
    // the user text is left empty.
    EXPECT_EQ(field(164), "fr");
    EXPECT_EQ(field(168), "FR");
    EXPECT_EQ(field(212), "");
}

class AnswerTest : public WebOfferModuleTest {
  protected:
    // Runs an offer straight from `script` (no transfer first).
    void RunScript(const std::string& script) {
        // Leaves the module one step before the script's first screen. A failed ASSERT in here
        // returns only from this helper, so the test body continues and needs its own check of the
        // next step.
        ServeOffer("FAQ_URL", script);
        ASSERT_TRUE(module->WebOfferInstigate(&observer, false, 2));
        ASSERT_EQ(module->WebOfferProcess(), WEBOFFER_RESULT_HTTP);
        PumpTransfer();
    }
};

TEST_F(AnswerTest, CreditAnswersAreCheckedAndSent) {
    RunScript("%{\n CMD=card BTN1=buy BTN1-GOTO=$exit=0\n%}\n");
    ASSERT_EQ(module->WebOfferProcess(), WEBOFFER_RESULT_CREDIT);
    WebOfferCredit* credit = module->GetCredit();
    credit->SetFirstName("Ann");
    credit->SetCardNumber("4111");
    EXPECT_EQ(module->CreditRespond(0, credit), WEBOFFER_ERR_NONE);  // no button 0: the screen stays
    EXPECT_EQ(module->CreditRespond(7, credit), 0);
    EXPECT_EQ(facade.debug.Count("WebOfferCreditRespond - Unhandled response!"), 1);
    EXPECT_EQ(module->CreditRespond(30, credit), 0);
    EXPECT_EQ(facade.debug.Count("Invalid response value from the Credit Card screen."), 1);
    // Button 1 is valid, but without the form data the answer is reported and dropped, and the
    // same button works later with the form.
    EXPECT_EQ(module->CreditRespond(1, nullptr), 0);
    EXPECT_EQ(facade.debug.Count("Credit Card form info missing."), 1);
    EXPECT_EQ(module->WebOfferProcess(), WEBOFFER_RESULT_CREDIT);  // still on the form
    EXPECT_EQ(module->CreditRespond(1, credit), 0);
    EXPECT_EQ(module->WebOfferProcess(), WEBOFFER_RESULT_DONE);
}

TEST_F(AnswerTest, FormAndPromotionAnswers) {
    RunScript("%{\n CMD=form FLD1-NAME=a FLD1-STYLE=9 BTN1=ok BTN1-GOTO=P\n%}\n"
              "%{P\n CMD=prom BTN1=ok BTN1-GOTO=$exit=0\n%}\n");
    ASSERT_EQ(module->WebOfferProcess(), WEBOFFER_RESULT_FORM);
    EXPECT_EQ(module->FormRespond(1, nullptr), 0);
    EXPECT_EQ(facade.debug.Count("Web Offer Form information is not present."), 1);
    EXPECT_EQ(module->FormRespond(1, module->GetForm()), 0);
    EXPECT_EQ(facade.debug.Count("Unknown field type - Defaulting to STRING"), 1);
    ASSERT_EQ(module->WebOfferProcess(), WEBOFFER_RESULT_PROMO);
    // A null code is refused without leaving the promotion screen, which lets the next line answer
    // it properly.
    EXPECT_EQ(module->PromoRespond(1, nullptr), 0);
    EXPECT_EQ(facade.debug.Count("Promotion response string missing."), 1);
    EXPECT_EQ(module->PromoRespond(1, "CODE-123"), 0);
    EXPECT_EQ(module->WebOfferProcess(), WEBOFFER_RESULT_DONE);
    // Without an instance nothing reaches the library.
    EXPECT_EQ(module->AlertRespond(1), 0);
    EXPECT_EQ(facade.debug.Count("AlertRespond - Web Offer System is not active at present."), 1);
    EXPECT_EQ(module->PromoRespond(1, "x"), 0);
    EXPECT_EQ(module->MenuRespond(1), 0);
}

TEST_F(AnswerTest, CancellingATransferDropsItsOperation) {
    RunScript("%{\n CMD=http URL-GET=http://127.0.0.1:1/never TIME=30 BTN1=cancel BTN1-GOTO=$exit=1633841780\n%}\n");
    ASSERT_EQ(module->WebOfferProcess(), WEBOFFER_RESULT_HTTP);
    // No frame has been processed since the step that started the transfer, so it is still pending
    // when the cancel arrives.
    EXPECT_TRUE(concrete->HasHTTPOperation());
    module->HTTPRespond(1);
    EXPECT_FALSE(concrete->HasHTTPOperation());
    EXPECT_EQ(telemetry.events.size() >= 18, true);
    EXPECT_EQ(telemetry.events.back(), "TESTFILL:18");
    EXPECT_EQ(module->WebOfferProcess(), WEBOFFER_RESULT_ABORTED);
}

TEST_F(AnswerTest, ImagesAreCachedByNameUpTo32) {
    std::string script = "%{\n CMD=alrt IMAGE=logo\n%}\n";
    // A GIF header is enough for the size.
    const std::string gif = std::string("GIF89a\x02\x00\x03\x00\x00\x00\x00", 13) + std::string("\x2C\x00\x00\x00\x00\x02\x00\x03\x00\x00\x02\x02\x44\x01\x00\x3B", 16);
    char field[256] = "";
    TagFieldSetBinary(field, sizeof field, "DATA", gif.data(), int32_t(gif.size()));
    script += std::string("%{@logo\n ") + field + "\n%}\n%{@text\n DATA=plain\n%}\n";
    RunScript(script);
    ASSERT_EQ(module->WebOfferProcess(), WEBOFFER_RESULT_ALERT);

    Image* logo = module->ResourceFetch("logo");
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->GetWidth(), 2);
    EXPECT_EQ(logo->GetHeight(), 3);
    // The same pointer comes back, so the second request is served from the cache and not decoded
    // again.
    EXPECT_EQ(module->ResourceFetch("logo"), logo);
    EXPECT_EQ(module->ResourceFetch("text"), nullptr);
    EXPECT_EQ(module->ResourceFetch("absent"), nullptr);
    EXPECT_EQ(module->ResourceFindOrCreate(""), nullptr);
    EXPECT_EQ(module->ResourceFindOrCreate(nullptr), nullptr);

    // Names that the library does not hold still take their place in the cache.
    for (int i = 0; i < 32; ++i) module->ResourceFindOrCreate(("n" + std::to_string(i)).c_str());
    // "logo", "text" and "absent" already hold three of the 32 places, so 29 of the new names fit
    // and the last three are reported. The empty and null names took no place.
    EXPECT_EQ(facade.debug.Count("The requested resource name is not in the list, and the list is full"), 3);
    module->ResourceCleanup();
    // Cleaning up empties the cache but not the running script's resources, so "logo" can be
    // loaded again.
    EXPECT_NE(module->ResourceFetch("logo"), nullptr);
    EXPECT_EQ(module->GetResourceList(), nullptr);
}

}  // namespace
