// The facade: its life, credentials, frame step, disconnect check, suspend
// and unsuspend.
#include "pellnet/tagfield.h"
#include "quib/core/dictionary/dictionary_concrete.h"
#include "quib/core/facade/module_groups.h"
#include "tests/quib/core/facade/facade_fixture.h"

namespace QuibTest {
namespace {

using namespace Quib;

TEST_F(FacadeTest, ExistsFromCreateToDestroyAndOnlyOnce) {
    EXPECT_FALSE(Facade::IsQuibAvailable());
    Facade::DestroyFacade();
    EXPECT_EQ(game.debug.Count("Can't destroy an instance that doesn't exist."), 1);

    Create();
    EXPECT_TRUE(Facade::IsQuibAvailable());
    Facade::CreateFacade();
    EXPECT_EQ(game.debug.Count("Can't create an instance when one exists."), 1);

    Facade::DestroyFacade();
    EXPECT_FALSE(Facade::IsQuibAvailable());
    // A filled game facade leaves nothing to report.
    EXPECT_EQ(game.debug.reports.size(), 2u);
}

TEST_F(FacadeTest, RegistersTheServerConfigurationFiles) {
    FacadeConcrete* facade = Create();
    auto* config = static_cast<NewsFileRecord*>(facade->GetConfigFileCollection());
    auto* ticker = static_cast<NewsFileRecord*>(facade->GetTickerFileCollection());
    EXPECT_STREQ(config->FindFile(PELL_FOURCC('c', 'o', 'r', 'e')), "quib_core.cfg");
    EXPECT_STREQ(config->FindFile(PELL_FOURCC('k', 'o', 'v', 'a')), "quib_kernova.cfg");
    EXPECT_STREQ(config->FindFile(PELL_FOURCC('w', 'e', 'b', 'o')), "quib_weboffer.cfg");
    EXPECT_STREQ(ticker->FindFile(PELL_FOURCC('t', 'i', 'c', 'k')), "quib_ticker.cfg");
}

// A name or password that does not fit its buffer whole is never cut (a
// cut one could sign in to another account): it is kept empty and marked,
// and the sign-in refuses it. One that fits to the last byte is kept.
TEST_F(FacadeTest, CredentialsThatDoNotFitAreRefusedNeverCut) {
    FacadeConcrete* facade = Create();
    const std::string fits(FacadeConcrete::kUserNameSize - 1, 'n');
    const std::string tooLong(FacadeConcrete::kUserNameSize, 'n');
    // Nine two-byte letters and the first byte of a tenth: the game cut it.
    std::string cutLetter;
    for (int i = 0; i < 9; ++i) cutLetter += "\xC3\xA9";
    cutLetter += "\xC3";
    const struct {
        std::string name, password;
        bool nameRefused, passwordRefused;
    } cases[] = {
        {fits, fits, false, false},
        {tooLong, "secret", true, false},
        {"alice", tooLong, false, true},
        {cutLetter, "secret", true, false},
        {"\xC3\xA9t\xC3\xA9", "\xE2\x82\xAC", false, false},
    };
    for (const auto& c : cases) {
        facade->SetUserNamePasswordPersona(c.name.c_str(), c.password.c_str(), "persona", "NA");
        EXPECT_EQ(facade->IsUserNameRefused(), c.nameRefused) << c.name;
        EXPECT_EQ(facade->IsPasswordRefused(), c.passwordRefused) << c.password;
        EXPECT_EQ(facade->GetUserName(), c.nameRefused ? std::string() : c.name);
        EXPECT_EQ(facade->GetUserPassword(), c.passwordRefused ? std::string() : c.password);
    }
}

TEST_F(FacadeTest, CredentialsAreKeptAndNullsReported) {
    FacadeConcrete* facade = Create();
    facade->SetUserNamePasswordPersona("a-user-name", "secret", "persona", "NA");
    EXPECT_STREQ(facade->GetUserName(), "a-user-name");
    EXPECT_STREQ(facade->GetUserPassword(), "secret");
    EXPECT_STREQ(facade->GetUserPersona(), "persona");
    EXPECT_STREQ(facade->GetUserLocality(), "NA");
    facade->SetUserNamePasswordPersona(nullptr, nullptr, "p", "l");
    EXPECT_EQ(game.debug.Count("SetUserNamePasswordPersona: Name is NULL."), 1);
    EXPECT_EQ(game.debug.Count("SetUserNamePasswordPersona: Password is NULL."), 1);
    EXPECT_STREQ(facade->GetUserPassword(), "secret");
    for (const std::string& p : game.debug.prints) EXPECT_EQ(p.find("secret"), std::string::npos) << p;
}

TEST_F(FacadeTest, LobbyServerInfoWithNullNameIsDecidedByTheAddress) {
    FacadeConcrete* facade = Create();
    EXPECT_FALSE(facade->HasLobbyServerInfo());
    facade->SetLobbyServerInfo(3659, "127.0.0.1", nullptr);
    EXPECT_TRUE(facade->HasLobbyServerInfo());
    facade->SetLobbyServerInfo(3659, "", "name");
    EXPECT_FALSE(facade->HasLobbyServerInfo());
}

TEST_F(FacadeTest, GettersOfAbsentGroupsReportAndAnswerNull) {
    FacadeConcrete* facade = Create();
    game.debug.Clear();
    EXPECT_FALSE(facade->IsTickerAvailable());
    for (const Report& r : game.debug.reports) ADD_FAILURE() << r.message;
    EXPECT_EQ(facade->GetTicker(), nullptr);
    EXPECT_EQ(game.debug.Count("Attempt to use m_pSuspendedModules from m_pTicker while either is NULL."), 1);
    EXPECT_EQ(facade->GetLobbyLoginSlot(), nullptr);
    EXPECT_EQ(game.debug.Count("Calling GetLobbyLoginSlot when we aren't connected to the lobby yet."), 1);
    EXPECT_NE(facade->GetActivityManager(), nullptr);
    EXPECT_NE(facade->GetOperationManager(), nullptr);
    EXPECT_NE(facade->GetLoginSlot(0), nullptr);
    EXPECT_EQ(facade->GetLoginSlot(1), nullptr);
}

TEST_F(FacadeTest, LoginTextSendsTheLocalityOrTheSlotsLanguageInLowerCase) {
    struct Case {
        const char* locality;
        const char* slotLocale;
        const char* expected;
    };
    for (Case c : {Case{"NA", "FRca", "frUS"}, Case{"NA", "de", "deUS"}, Case{"esMX", "FRca", "esMX"}}) {
        FacadeConcrete* facade = Create();
        gLoginSlot->locale = c.slotLocale;
        facade->SetLoginSlotInProgress(gLoginSlot);
        facade->SetUserNamePasswordPersona("n", "p", "q", c.locality);
        char text[256];
        BuildLobbyLoginText(text, sizeof text);
        char loc[8] = {};
        TagFieldGetString(TagFieldFind(text, "LOC"), loc, sizeof loc, "");
        EXPECT_STREQ(loc, c.expected) << c.locality << " " << c.slotLocale;
        EXPECT_NE(TagFieldFind(text, "MID"), nullptr);
        char sku[16] = {};
        TagFieldGetString(TagFieldFind(text, "SKU"), sku, sizeof sku, "");
        EXPECT_STREQ(sku, "Windows");
        Facade::DestroyFacade();
    }
}

class ProcessRecorder final : public ProcessObserver {
  public:
    void ProcessComplete() override { ++frames; }
    int frames = 0;
};

TEST_F(FacadeTest, ProcessRunsTheListenersEachFrame) {
    FacadeConcrete* facade = Create();
    ProcessRecorder listener;
    facade->GetProcessObservers().AddObserver(&listener);
    EXPECT_EQ(facade->Process(), 1);
    EXPECT_EQ(facade->Process(), 1);
    EXPECT_EQ(listener.frames, 2);
    facade->GetProcessObservers().RemoveObserver(&listener);
}

// Brings the SDK to Connected to Lobby with the login slot logged in; the
// lobby handle itself never connects, so its 'logn' status is 0.
FacadeConcrete* ToLobby(FacadeConcrete* facade) {
    facade->SetLoginSlotInProgress(gLoginSlot);
    facade->SetQuibState(QUIB_STATE_CONNECTED_TO_LOBBY);
    facade->SetLobbyLoginSlotIndex(0);
    return facade;
}

TEST_F(FacadeTest, LobbyLoginGoneDropsToConnectedToIspWithCauses0And2) {
    FacadeConcrete* facade = ToLobby(Create());
    DisconnectRecorder recorder;
    facade->GetActivityManager()->AddDisconnectObserver(&recorder);
    facade->Process();
    EXPECT_EQ(facade->GetQuibState(), QUIB_STATE_CONNECTED_TO_ISP);
    EXPECT_EQ(recorder.causes, (std::vector<int32_t>{0, 2}));
    facade->GetActivityManager()->RemoveDisconnectObserver(&recorder);
}

TEST_F(FacadeTest, LoginSlotLoggedOutDropsToDisconnectedWithCause3) {
    FacadeConcrete* facade = ToLobby(Create());
    gLoginSlot->loginState = 0;
    DisconnectRecorder recorder;
    facade->GetActivityManager()->AddDisconnectObserver(&recorder);
    facade->Process();
    EXPECT_EQ(facade->GetQuibState(), QUIB_STATE_DISCONNECTED);
    // The Disconnected group survives the drop, so the observer stays.
    EXPECT_EQ(recorder.causes, (std::vector<int32_t>{0, 3}));
    facade->GetActivityManager()->RemoveDisconnectObserver(&recorder);
}

TEST_F(FacadeTest, DisabledChecksNeverDetectALoss) {
    FacadeConcrete* facade = ToLobby(Create());
    facade->DisableDisconnectChecks();
    facade->DisableDisconnectChecks();
    EXPECT_EQ(game.debug.Count("Disconnect Checks already disabled"), 1);
    EXPECT_EQ(facade->Process(), 1);
    EXPECT_EQ(facade->GetQuibState(), QUIB_STATE_CONNECTED_TO_LOBBY);
    facade->EnableDisconnectChecks();
    EXPECT_EQ(facade->Process(), 0) << "the loss ends the frame early";
    EXPECT_EQ(facade->GetQuibState(), QUIB_STATE_CONNECTED_TO_ISP);
}

TEST_F(FacadeTest, IgnoringStateChangesStillNotifiesALoss) {
    FacadeConcrete* facade = ToLobby(Create());
    DisconnectRecorder recorder;
    facade->GetActivityManager()->AddDisconnectObserver(&recorder);
    facade->SetIgnoreStateChanges(true);
    facade->Process();
    EXPECT_EQ(facade->GetQuibState(), QUIB_STATE_CONNECTED_TO_LOBBY);
    EXPECT_EQ(recorder.causes, (std::vector<int32_t>{0, 2}));
    facade->GetActivityManager()->RemoveDisconnectObserver(&recorder);
    // The destructor's own change is ignored too; the state machine still
    // tears everything down.
    Facade::DestroyFacade();
}

TEST_F(FacadeTest, ClosingTheHudWithAnotherUserSignedInIsALoss) {
    struct Case {
        const char* nameAfter;
        std::vector<int32_t> causes;
        int32_t state;
    };
    for (const Case& c : {Case{"bob", {0, 4}, QUIB_STATE_DISCONNECTED}, Case{"", {0, 3}, QUIB_STATE_DISCONNECTED},
                          Case{"ALICE", {}, QUIB_STATE_CONNECTED_TO_ISP}}) {
        FacadeConcrete* facade = Create();
        facade->SetLoginSlotInProgress(gLoginSlot);
        facade->SetQuibState(QUIB_STATE_CONNECTED_TO_ISP);
        DisconnectRecorder recorder;
        facade->GetActivityManager()->AddDisconnectObserver(&recorder);
        ASSERT_NE(gHud->observer, nullptr);
        gHud->observer->HudOpened();
        gLoginSlot->loginName = c.nameAfter;
        gHud->observer->HudClosed();
        facade->Process();
        EXPECT_EQ(recorder.causes, c.causes) << c.nameAfter;
        EXPECT_EQ(facade->GetQuibState(), c.state) << c.nameAfter;
        facade->GetActivityManager()->RemoveDisconnectObserver(&recorder);
        Facade::DestroyFacade();
    }
}

TEST_F(FacadeTest, SuspendOnlyWhenActiveUnsuspendAlwaysAsks) {
    FacadeConcrete* facade = ToLobby(Create());
    facade->DisableDisconnectChecks();
    facade->Suspend();
    EXPECT_EQ(game.debug.Count("Attempt to suspend when not active."), 1);
    EXPECT_EQ(facade->GetQuibState(), QUIB_STATE_CONNECTED_TO_LOBBY);

    EXPECT_EQ(facade->Unsuspend(nullptr), 7);
    EXPECT_EQ(game.debug.Count("Attempt to unsuspend from a non-suspended state."), 1);
    EXPECT_EQ(facade->GetQuibState(), QUIB_STATE_UNSUSPENDING);

    facade->Suspend();
    EXPECT_TRUE(facade->IsSuspended());
}

TEST_F(FacadeTest, ASuccessfulLobbySetupEntersTheLoginTargetState) {
    FacadeConcrete* facade = ToLobby(Create());
    facade->DisableDisconnectChecks();
    facade->SetQuibState(QUIB_STATE_SUSPENDED);
    facade->SetLoginTargetState(QUIB_STATE_FRONT_END);
    facade->Unsuspend(nullptr);
    ASSERT_NE(gLobbySetup, nullptr);
    ASSERT_NE(gLobbySetup->observer, nullptr);
    gLobbySetup->observer->LobbySetupComplete(false);
    EXPECT_EQ(facade->GetQuibState(), QUIB_STATE_UNSUSPENDING);
    gLobbySetup->observer->LobbySetupComplete(true);
    EXPECT_EQ(facade->GetQuibState(), QUIB_STATE_FRONT_END);
}

TEST_F(FacadeTest, LeavingTheLobbyEmptiesTheConfigurationCollection) {
    FacadeConcrete* facade = ToLobby(Create());
    facade->DisableDisconnectChecks();
    auto* collection = static_cast<DictionaryCollection*>(facade->GetDictionaryCollection());
    RefPtr<DictionaryConcrete> core = DictionaryConcrete::CreateFromText(64, "KEY=1", nullptr);
    collection->SetDictionary(PELL_FOURCC('c', 'o', 'r', 'e'), core);
    EXPECT_TRUE(collection->KeyExists("KEY"));
    facade->SetQuibState(QUIB_STATE_CONNECTED_TO_ISP);
    EXPECT_FALSE(collection->KeyExists("KEY"));
}

TEST_F(FacadeTest, UnsuspendingBringsTheSettingManagerWithItsDefaultsAndParticipants) {
    FacadeConcrete* facade = ToLobby(Create());
    facade->DisableDisconnectChecks();
    EXPECT_FALSE(facade->IsSettingManagerAvailable());
    facade->SetQuibState(QUIB_STATE_UNSUSPENDING);
    ASSERT_TRUE(facade->IsSettingManagerAvailable());
    EXPECT_NE(facade->GetSettingManager()->GetSetting("EMAIL"), nullptr);
    ASSERT_NE(gLobbySetup, nullptr);
    EXPECT_EQ(gLobbySetup->participants.size(), 2u);
    facade->SetQuibState(QUIB_STATE_SUSPENDED);
    EXPECT_EQ(facade->GetSettingManager(), nullptr);
    EXPECT_EQ(game.debug.Count("Setting manager still has settings inside it!"), 0);
}

TEST_F(FacadeTest, TheDisconnectedGroupHoldsTheCoreModules) {
    FacadeConcrete* facade = Create();
    EXPECT_NE(facade->GetTextFilter(), nullptr);
    EXPECT_NE(facade->GetLogger(), nullptr);
    EXPECT_NE(facade->GetDebugManager(), nullptr);
    EXPECT_EQ(facade->GetTextLocalize(), nullptr);
    facade->SetQuibState(QUIB_STATE_CONNECTED_TO_ISP);
    EXPECT_NE(facade->GetTextLocalize(), nullptr);
}

}  // namespace
}  // namespace QuibTest
