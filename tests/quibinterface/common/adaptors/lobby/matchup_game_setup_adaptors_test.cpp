// The matchup and game setup adaptors driven from scripts: what reaches the
// service, and what the scripts get back.
#include <string>
#include <vector>

#include "quib/core/state/quib_state.h"
#include "quibinterface/common/adaptors/game_setup_adaptor.h"
#include "quibinterface/common/adaptors/i_game_setup.h"
#include "quibinterface/common/adaptors/i_matchup.h"
#include "quibinterface/common/adaptors/matchup_adaptor.h"
#include "quibinterface/trell_api_helper/data_collections.h"
#include "tests/quibinterface/common/adaptors/lobby/adaptor_script_fixture.h"

namespace bindtest {
namespace {

std::string Quoted(const char* text) { return text != nullptr ? std::string("\"") + text + "\"" : "null"; }

class FakeMatchup final : public IMatchup {
  public:
    void Initialize() override { calls.push_back("Initialize"); }
    void SetMatchupValue(int32_t key, IGetDataValue* value) override {
        calls.push_back("SetMatchupValue " + std::to_string(key) + " " + std::to_string(value->GetInt32()));
    }
    void GetMatchupValue(int32_t, ISetDataValue*) override { calls.push_back("GetMatchupValue"); }
    void ClearMatchupValues() override { calls.push_back("Clear"); }
    void QuickMatch() override { calls.push_back("QuickMatch"); }
    void CancelMatchupOperation() override { calls.push_back("Cancel"); }
    void OptiMatch(int32_t start, int32_t count) override {
        calls.push_back("OptiMatch " + std::to_string(start) + " " + std::to_string(count));
    }
    void CreateSession(const char* password) override { calls.push_back("CreateSession " + Quoted(password)); }
    int32_t GetNumberOfSearchResults() override { return 3; }
    void GetJoinedResult(ISetStringVector* out) override { out->SetString(0, "77"); }
    void GetSearchResult(int32_t row, ISetStringVector* out) override {
        out->SetString(0, std::to_string(row).c_str());
        out->SetString(1, "QUIB_WAITING");
    }
    void GetMatchPopulations(int32_t row, ISetDataCollection* out) override {
        out->SetInt32("current", row);
        out->SetInt32("max", 4);
    }
    bool IsRowEnabled(int32_t row) override { return row == 2; }
    void Sort(int32_t column) override { calls.push_back("Sort " + std::to_string(column)); }
    void JoinSession(int32_t row, const char* password) override {
        calls.push_back("JoinSession " + std::to_string(row) + " " + Quoted(password));
    }
    void JoinUsersSession(const char* name) override { calls.push_back("JoinUsersSession " + Quoted(name)); }
    void Kick(const char* name) override { calls.push_back("Kick " + Quoted(name)); }
    void Mute(const char* name) override { calls.push_back("Mute " + Quoted(name)); }
    void Unmute(const char* name) override { calls.push_back("Unmute " + Quoted(name)); }
    bool IsMuted(const char* name) override { return std::string(name) == "Bob"; }
    void SetCustomValue(const char* name, IGetDataValue* value) override {
        calls.push_back("SetCustomValue " + Quoted(name) + " type " + std::to_string(value->GetType()));
    }
    void GetCustomValue(const char* name, ISetDataValue* out) override { out->SetUTF8String(name); }
    Quib::GameSessionSummary* GetSearchResultSession(int32_t) override { return nullptr; }
    void Terminate() override { calls.push_back("Terminate"); }
    std::vector<std::string> calls;
};

class FakeGameSetup final : public IGameSetup {
  public:
    bool Initialize() override {
        calls.push_back("Initialize");
        return true;
    }
    void SendToPeers(const char* text) override { calls.push_back("SendToPeers " + Quoted(text)); }
    void SendToPeer(const char* peer, const char* text) override {
        calls.push_back("SendToPeer " + Quoted(peer) + " " + Quoted(text));
    }
    void SendChatToPeers(const char* text) override { calls.push_back("Chat " + Quoted(text)); }
    void SendPrivateMessageToPeers(const char* text) override { calls.push_back("Private " + Quoted(text)); }
    void LeaveGame() override { calls.push_back("LeaveGame"); }
    void GetGameInfo(ISetDataCollection* out) override { out->SetInt32("GS0", 3); }
    bool StartGame() override { return false; }
    int32_t GetNumUsers() override { return 2; }
    void GetUser(int32_t index, GameSetupUserRecord* record) override {
        calls.push_back("GetUser " + std::to_string(index));
        snprintf(record->username, sizeof record->username, "Bob");
        record->bIsHost = true;
        record->bIsLocalUser = false;
        record->iHeadset = 2;
    }
    void GetAlert(ISetDataCollection*) override {}
    bool IsInGameSession() override { return true; }
    bool AreAllPeersConnected() override { return false; }
    void LockGame() override { calls.push_back("Lock"); }
    void UnlockGame() override { calls.push_back("Unlock"); }
    void GetPlayerList(ISetDataCollectionVector* out) override { out->SetNumEntries(0); }
    bool IsInChallengeGame() override { return false; }
    bool IsInPrivateGame() override { return true; }
    void LoginController(int32_t controller) override { calls.push_back("Login " + std::to_string(controller)); }
    void AddGuest(const char* name) override { calls.push_back("AddGuest " + Quoted(name)); }
    void RemoveGuest(const char* name) override { calls.push_back("RemoveGuest " + Quoted(name)); }
    int32_t GetControllerState(int32_t controller) override { return controller + 1; }
    void GetControllerLogin(int32_t controller, char* buffer, int32_t size) override {
        calls.push_back("GetControllerLogin " + std::to_string(controller) + " " + std::to_string(size) + " " +
                        Quoted(buffer));
    }
    void StoreUserRecord(const char* record) override { calls.push_back("Store " + Quoted(record)); }
    void ClearParam(int32_t index) override { calls.push_back("ClearParam " + std::to_string(index)); }
    void SetHostController(int32_t controller) override { calls.push_back("Host " + std::to_string(controller)); }
    void RefreshVoiceStatus(bool force) override { calls.push_back(force ? "Refresh true" : "Refresh false"); }
    int32_t GetServerPing() override { return 1; }
    bool IsReadyToGoInGame() override { return false; }
    void Reserved(int32_t) override {}
    void Terminate() override { calls.push_back("Terminate"); }
    std::vector<std::string> calls;
};

class MatchupGameSetupAdaptorsTest : public AdaptorScriptTest {
  protected:
    void SetUp() override {
        AdaptorScriptTest::SetUp();
        matchup = new MatchupAdaptor();
        setup = new GameSetupAdaptor();
        matchup->AddRef();
        setup->AddRef();
        matchup->SetServiceInterface(&matchupService);
        setup->SetServiceInterface(&setupService);
        matchup->UpdateRegistration(Quib::QUIB_STATE_FRONT_END, true);
        setup->UpdateRegistration(Quib::QUIB_STATE_FRONT_END, true);
    }
    void TearDown() override {
        matchup->UpdateRegistration(Quib::QUIB_STATE_NONE, false);
        setup->UpdateRegistration(Quib::QUIB_STATE_NONE, false);
        matchup->ClearServiceInterface();
        setup->ClearServiceInterface();
        matchup->Release();
        setup->Release();
        AdaptorScriptTest::TearDown();
    }
    std::string Matchup(const std::string& method, const std::vector<std::string>& arguments = {}) {
        return Show(Call("QUIB_MatchupAdaptor", method, arguments));
    }
    std::string Setup(const std::string& method, const std::vector<std::string>& arguments = {}) {
        return Show(Call("QUIB_GameSetupAdaptor", method, arguments));
    }

    FakeMatchup matchupService;
    FakeGameSetup setupService;
    MatchupAdaptor* matchup = nullptr;
    GameSetupAdaptor* setup = nullptr;
};

TEST_F(MatchupGameSetupAdaptorsTest, MatchupMethodsReachTheServiceAndAnswerTheScripts) {
    matchupService.calls.clear();
    EXPECT_EQ(Matchup("InitializeAdaptor"), "undefined");
    EXPECT_EQ(Matchup("GetNumberOfSearchResults"), "i:3");
    EXPECT_EQ(Matchup("GetSearchResult", {"1"}), "[s:1, s:QUIB_WAITING]");
    EXPECT_EQ(Matchup("GetJoinedResult"), "[s:77]");
    KivValue* population = Call("QUIB_MatchupAdaptor", "GetMatchPopulations", {"-1"});
    EXPECT_EQ(Member(population, "current"), "i:-1");
    EXPECT_EQ(Member(population, "max"), "i:4");
    EXPECT_EQ(Matchup("IsRowEnabled", {"2"}), "b:true");
    EXPECT_EQ(Matchup("IsMuted", {"\"Bob\""}), "b:true");
    EXPECT_EQ(Matchup("GetCustomValue", {"\"PITCH\""}), "s:PITCH");
    // Both setters answer "" whatever the service does.
    EXPECT_EQ(Matchup("SetMatchupValue", {"101", "-1"}), "s:");
    EXPECT_EQ(Matchup("SetCustomValue", {"\"PITCH\"", "\"north\""}), "s:");
    Matchup("OptiMatch", {"0", "10"});
    Matchup("JoinSession", {"3", "\"pw\""});
    Matchup("Kick", {"\"Bob\""});
    Matchup("Sort", {"2"});
    Matchup("QuickMatch");
    Matchup("CancelMatchupOperation");
    Matchup("TerminateAdaptor");
    EXPECT_EQ(matchupService.calls,
              (std::vector<std::string>{"Initialize", "SetMatchupValue 101 -1", "SetCustomValue \"PITCH\" type 3",
                                        "OptiMatch 0 10", "JoinSession 3 \"pw\"", "Kick \"Bob\"", "Sort 2",
                                        "QuickMatch", "Cancel", "Terminate"}));
}

TEST_F(MatchupGameSetupAdaptorsTest, GetUserAnswersUndefinedOutsideTheUserCount) {
    setupService.calls.clear();
    EXPECT_EQ(Setup("GetUser", {"2"}), "undefined");
    EXPECT_EQ(Setup("GetUser", {"-1"}), "undefined");
    EXPECT_TRUE(setupService.calls.empty());
    KivValue* user = Call("QUIB_GameSetupAdaptor", "GetUser", {"1"});
    EXPECT_EQ(Member(user, "username"), "s:Bob");
    EXPECT_EQ(Member(user, "bIsHost"), "b:true");
    EXPECT_EQ(Member(user, "bIsLocalUser"), "b:false");
    EXPECT_EQ(Member(user, "iHeadset"), "i:2");
    EXPECT_EQ(setupService.calls, std::vector<std::string>{"GetUser 1"});
}

TEST_F(MatchupGameSetupAdaptorsTest, GameSetupMethodsReachTheServiceAndAnswerTheScripts) {
    setupService.calls.clear();
    EXPECT_EQ(Setup("InitializeAdaptor"), "b:true");
    EXPECT_EQ(Setup("GetNumUsers"), "i:2");
    EXPECT_EQ(Setup("IsInPrivateGame"), "b:true");
    EXPECT_EQ(Setup("GetServerPing"), "i:1");
    EXPECT_EQ(Setup("GetControllerState", {"2"}), "i:3");
    EXPECT_EQ(Member(Call("QUIB_GameSetupAdaptor", "GetGameInfo"), "GS0"), "i:3");
    EXPECT_EQ(Setup("GetPlayerList"), "[]");
    // The login buffer goes out empty with its size and comes back as it was.
    EXPECT_EQ(Setup("GetControllerLogin", {"1"}), "s:");
    Setup("SendToPeer", {"\"Bob\"", "\"hi\""});
    Setup("RefreshVoiceStatus");
    Setup("AddGuest", {"\"Alice(2)\""});
    Setup("ClearParam", {"4"});
    Setup("SetHostController", {"1"});
    EXPECT_EQ(setupService.calls,
              (std::vector<std::string>{"Initialize", "GetControllerLogin 1 32 \"\"", "SendToPeer \"Bob\" \"hi\"",
                                        "Refresh true", "AddGuest \"Alice(2)\"", "ClearParam 4", "Host 1"}));

    // Terminating without a service is reported.
    setup->ClearServiceInterface();
    Setup("TerminateAdaptor");
    EXPECT_EQ(Reports("s_pInstance->m_pIGameSetup != NULL"), 1);
}

}  // namespace
}  // namespace bindtest
