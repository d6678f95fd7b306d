// The state ladder: which module groups a change builds and tears down, in
// which order, and how changes asked for during a change are handled.
#include <cstdarg>
#include <functional>

#include "quib/core/dictionary/dictionary_concrete.h"
#include "quib/core/state/online_session_reporter.h"
#include "tests/quib/core/facade/facade_fixture.h"

namespace QuibTest {
namespace {

using namespace Quib;

TEST_F(FacadeTest, FromDisconnectedToFrontEndBuildsEachGroupBottomFirst) {
    FacadeConcrete* facade = Create();
    ASSERT_NE(facade, nullptr);
    EXPECT_EQ(facade->GetQuibState(), QUIB_STATE_DISCONNECTED);
    EXPECT_EQ(Events('+'), (std::vector<std::string>{"m_pSilentSigninManager"}));
    gGroupEvents.clear();

    facade->SetQuibState(QUIB_STATE_FRONT_END);
    EXPECT_EQ(facade->GetQuibState(), QUIB_STATE_FRONT_END);
    // Connected to ISP, Suspended (with its persistent step, which creates
    // nothing here), Unsuspending (suspended modules, then its own), Front
    // End (messenger and game setup with its chat streams).
    EXPECT_EQ(Events('+'),
              (std::vector<std::string>{"m_pVoip", "m_pPeerConnectionManager", "m_pProductUpdateManager",
                                        "m_pLobbyPersistent", "m_pUserLocal", "m_pLobby", "m_pUserManager",
                                        "m_pTicker", "m_pGameSessionManager", "m_pInvitationManager",
                                        "m_pLobbySetup", "m_pLobbySettingStorage", "m_pStatsManager",
                                        "m_pResourceManager", "m_pRoomListApi", "m_pMessenger",
                                        "m_pChatStreamManager", "m_pGameSetup"}));
    EXPECT_TRUE(Events('-').empty());
    EXPECT_NE(facade->GetMarketplace(), nullptr);
    EXPECT_NE(facade->GetLobbyApi(), nullptr);
    EXPECT_NE(facade->GetGameManagerApi(), nullptr);
}

TEST_F(FacadeTest, FromFrontEndToConnectedToIspTearsDownTopFirst) {
    FacadeConcrete* facade = Create();
    facade->SetQuibState(QUIB_STATE_FRONT_END);
    gGroupEvents.clear();

    facade->SetQuibState(QUIB_STATE_CONNECTED_TO_ISP);
    EXPECT_EQ(facade->GetQuibState(), QUIB_STATE_CONNECTED_TO_ISP);
    EXPECT_EQ(Events('-'),
              (std::vector<std::string>{"m_pGameSetup", "m_pChatStreamManager", "m_pMessenger",
                                        "m_pInvitationManager", "m_pGameSessionManager", "m_pTicker",
                                        "m_pUserManager", "m_pLobby", "m_pRoomListApi", "m_pResourceManager",
                                        "m_pStatsManager", "m_pLobbySettingStorage", "m_pLobbySetup",
                                        "m_pUserLocal", "m_pLobbyPersistent"}));
    EXPECT_TRUE(Events('+').empty());
    EXPECT_EQ(facade->GetGameManagerApi(), nullptr);
    EXPECT_NE(facade->GetLobbyApi(), nullptr);
}

TEST_F(FacadeTest, PersistentLobbyModulesSurviveSuspendSuspendedOnesDoNot) {
    struct Case {
        int32_t persistence;
        size_t removedGoingToSuspended;
    };
    for (Case c : {Case{MODULE_PERSISTENT, 0}, Case{MODULE_SUSPENDED, 8}}) {
        game.modulePersistence = c.persistence;
        FacadeConcrete* facade = Create();
        facade->SetQuibState(QUIB_STATE_FRONT_END);
        gGroupEvents.clear();
        facade->SetQuibState(QUIB_STATE_SUSPENDED);
        size_t removed = 0;
        for (const std::string& e : Events('-'))
            removed += e != "m_pLobbySetup" && e != "m_pLobbySettingStorage" && e != "m_pStatsManager" &&
                       e != "m_pResourceManager" && e != "m_pRoomListApi";
        // Seven modules, and the chat streams that go with the game setup.
        EXPECT_EQ(removed, c.removedGoingToSuspended) << c.persistence;
        EXPECT_EQ(facade->IsLobbyAvailable(), c.persistence == MODULE_PERSISTENT);
        Facade::DestroyFacade();
    }
}

TEST_F(FacadeTest, PersistentStepRunsTwiceButCreatesOnce) {
    game.modulePersistence = MODULE_PERSISTENT;
    FacadeConcrete* facade = Create();
    facade->SetQuibState(QUIB_STATE_UNSUSPENDING);
    int lobbies = 0;
    for (const std::string& e : Events('+')) lobbies += e == "m_pLobby";
    EXPECT_EQ(lobbies, 1);
}

class StateLog final : public QuibStateChangeObserver {
  public:
    void StateChanging(int32_t o, int32_t n) override {
        log.push_back("changing " + std::to_string(o) + ">" + std::to_string(n));
        if (onChanging) onChanging(o, n);
    }
    void StateChanged(int32_t o, int32_t n) override {
        log.push_back("changed " + std::to_string(o) + ">" + std::to_string(n));
    }
    std::vector<std::string> log;
    std::function<void(int32_t, int32_t)> onChanging;
};

TEST_F(FacadeTest, ChangesAskedForDuringAChangeAreQueuedWhenLowerAndIgnoredOtherwise) {
    FacadeConcrete* facade = Create();
    StateLog observer;
    facade->AddStateObserver(&observer);
    observer.onChanging = [facade](int32_t, int32_t n) {
        if (n != QUIB_STATE_FRONT_END) return;
        facade->SetQuibState(QUIB_STATE_FRONT_END);  // ignored
        facade->SetQuibState(QUIB_STATE_PASSIVE);    // replaced by the next
        facade->SetQuibState(QUIB_STATE_SUSPENDED);  // queued
    };
    facade->SetQuibState(QUIB_STATE_FRONT_END);
    EXPECT_EQ(facade->GetQuibState(), QUIB_STATE_SUSPENDED);
    EXPECT_EQ(observer.log, (std::vector<std::string>{"changing 1>8", "changed 1>8", "changing 8>5", "changed 8>5"}));
    EXPECT_TRUE(game.debug.Printed("Ignoring recursive state change [Disconnected] -> [Front End] -> [Front End]"));
    EXPECT_TRUE(game.debug.Printed("Performing queued state change"));
    facade->RemoveStateObserver(&observer);
}

// Observers that come and go during a pass, heap objects so that a call to
// one that has gone is a use after free: the first frees itself and the
// second (which never removes itself), and takes the third off the list;
// the last one stays. No pass reaches the three again, in this change or
// the next, and an observer left on the list outlives the state machine.
TEST_F(FacadeTest, AnObserverFreedOrRemovedDuringAPassIsNeverCalledAgain) {
    struct Observer final : QuibStateChangeObserver {
        Observer(std::string n, std::vector<std::string>* l) : name(std::move(n)), log(l) {}
        void StateChanging(int32_t, int32_t) override {
            log->push_back(name + " changing");
            if (onChanging) onChanging();
        }
        void StateChanged(int32_t, int32_t) override { log->push_back(name + " changed"); }
        std::string name;
        std::vector<std::string>* log;
        std::function<void()> onChanging;
    };
    FacadeConcrete* facade = Create();
    std::vector<std::string> log;
    auto* freesAll = new Observer("first", &log);
    auto* freed = new Observer("second", &log);
    auto* removed = new Observer("third", &log);
    auto* stays = new Observer("last", &log);
    for (Observer* o : {freesAll, freed, removed, stays}) facade->AddStateObserver(o);
    freesAll->onChanging = [&] {
        delete freed;
        facade->RemoveStateObserver(removed);
        delete freesAll;
    };
    facade->SetQuibState(QUIB_STATE_CONNECTED_TO_ISP);
    facade->SetQuibState(QUIB_STATE_CONNECTED_TO_LOBBY);
    EXPECT_EQ(log, (std::vector<std::string>{"first changing", "last changing", "last changed", "last changing",
                                             "last changed"}));
    delete removed;
    Facade::DestroyFacade();
    delete stays;
}

TEST_F(FacadeTest, ChangeToTheCurrentStateOnlyTellsTheObservers) {
    FacadeConcrete* facade = Create();
    facade->SetQuibState(QUIB_STATE_CONNECTED_TO_LOBBY);
    StateLog observer;
    facade->AddStateObserver(&observer);
    gGroupEvents.clear();
    facade->SetQuibState(QUIB_STATE_CONNECTED_TO_LOBBY);
    EXPECT_TRUE(gGroupEvents.empty());
    EXPECT_EQ(observer.log, (std::vector<std::string>{"changing 4>4", "changed 4>4"}));
    facade->RemoveStateObserver(&observer);
}

TEST_F(FacadeTest, AModuleHeldElsewhereIsReportedAndOutlivesItsGroup) {
    FacadeConcrete* facade = Create();
    facade->SetQuibState(QUIB_STATE_SUSPENDED);
    RefPtr<Module> kept = facade->GetLobbyPersistent();
    facade->SetQuibState(QUIB_STATE_CONNECTED_TO_LOBBY);
    EXPECT_EQ(game.debug.Count("Someone else has a reference to m_pLobbyPersistent."), 1);
    EXPECT_EQ(kept->GetReferenceCount(), 1u);
    kept = nullptr;
    EXPECT_EQ(Events('-').back(), "m_pLobbyPersistent");
}

TEST_F(FacadeTest, LeavingTheLobbyDisconnectsPeersAndTheLocalUserGetsTheLobbyKey) {
    static std::vector<std::string> hooks;
    hooks.clear();
    GroupModuleFactory peers{&CreateRecorded<GroupModuleId::PeerConnectionManager>};
    peers.disconnectPeers = [](Module*, int32_t cause) { hooks.push_back("disconnect " + std::to_string(cause)); };
    SetGroupModuleFactory(GroupModuleId::PeerConnectionManager, peers);
    GroupModuleFactory user{&CreateRecorded<GroupModuleId::UserLocal>};
    user.setLobbyKey = [](Module*, const char* key, int32_t last) {
        hooks.push_back(std::string("key ") + key + " " + std::to_string(last));
    };
    SetGroupModuleFactory(GroupModuleId::UserLocal, user);

    FacadeConcrete* facade = Create();
    facade->SetQuibState(QUIB_STATE_CONNECTED_TO_LOBBY);
    facade->SetLobbyConfiguration(DictionaryConcrete::CreateFromText(64, "LKEY=abc LAST=7", nullptr));
    facade->SetQuibState(QUIB_STATE_SUSPENDED);
    facade->SetQuibState(QUIB_STATE_CONNECTED_TO_ISP);
    EXPECT_EQ(hooks, (std::vector<std::string>{"key abc 7", "disconnect 0"}));
}

class SessionLog final : public OnlineSessionReporter {
  public:
    void Output(const char* format, ...) override {
        char text[256];
        va_list args;
        va_start(args, format);
        vsnprintf(text, sizeof text, format, args);
        va_end(args);
        lines.push_back(text);
    }
    void SessionStart(const char* address, int32_t port, int32_t, const char*, int32_t, int32_t) override {
        lines.push_back(std::string("start ") + address + ":" + std::to_string(port));
    }
    void SessionEnd() override { lines.push_back("end"); }
    std::vector<std::string> lines;
};

TEST_F(FacadeTest, TheOnlineSessionReporterHearsOfChangesAndSessions) {
    SessionLog log;
    SetOnlineSessionReporter(&log);
    FacadeConcrete* facade = Create();
    facade->SetLobbyServerInfo(3659, "127.0.0.1", "lobby");
    facade->SetQuibState(QUIB_STATE_UNSUSPENDING);
    facade->SetQuibState(QUIB_STATE_CONNECTED_TO_ISP);
    ASSERT_EQ(log.lines.size(), 7u);
    EXPECT_EQ(log.lines[0], "QUIB state changed to Disconnected\n");
    EXPECT_EQ(log.lines[1], "QUIB state changed to Unsuspended\n");
    EXPECT_EQ(log.lines[2].find("\n::: OnlineSession Started :::\nServerName: 127.0.0.1, port: 1, persona: "), 0u);
    EXPECT_EQ(log.lines[3], "start 127.0.0.1:1");
    EXPECT_EQ(log.lines[4], "QUIB state changed to Connected to ISP\n");
    EXPECT_EQ(log.lines[5], "\n::: OnlineSession Ended :::\n");
    EXPECT_EQ(log.lines[6], "end");
    Facade::DestroyFacade();
    SetOnlineSessionReporter(nullptr);
}

TEST_F(FacadeTest, StateNamesAndUnknownStates) {
    EXPECT_STREQ(QuibState::GetName(QUIB_STATE_CONNECTING_TO_LOBBY), "Connecting to Lobby");
    EXPECT_STREQ(QuibState::GetName(QUIB_STATE_FRONT_END), "Front End");
    EXPECT_STREQ(QuibState::GetName(9), "Unknown");
    EXPECT_EQ(game.debug.Count("Unknown state [9]"), 1);
}

}  // namespace
}  // namespace QuibTest
