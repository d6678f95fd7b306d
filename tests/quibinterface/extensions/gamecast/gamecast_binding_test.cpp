// The gamecast's script binding: "QUIB_GamecastAdaptor" over the watcher's
// table of found games. Subscriptions go to a real lobby server; search
// results and updates, which the lobby's messages carry, are handed to the
// service as the SDK half would hand them.
#include <string>
#include <vector>

#include "kiv/script/natives/array/kiv_array.h"
#include "quib/extensions/gamecast/gamecast_facade_concrete.h"
#include "quib/extensions/gamecast/gamecast_game_concrete.h"
#include "quibinterface/extensions/gamecast/quib_gamecast_facade_concrete.h"
#include "tests/quibinterface/extensions/support/extension_script_fixture.h"

namespace {

using namespace Quib;

class FakeGamecastHost final : public GamecastGameFacade {
  public:
    void FillGamecastGameParameters(GamecastGameParameters& p) override { p.m_uNumBroadcastValues = 4; }
};

constexpr const char kGamecastAdaptor[] = "QUIB_GamecastAdaptor";

class GamecastBindingTest : public zqtest::ExtensionScriptTest {
  protected:
    void SetUp() override {
        ExtensionScriptTest::SetUp();
        GamecastFacadeConcrete::CreateFacade();
        QuibGamecastFacadeConcrete::CreateFacade();
        binding->RegisterAdaptors(&target);
        EnterFrontEnd();
        ASSERT_NE(GamecastFacadeConcrete::GetInstance()->GetGamecastManager(), nullptr);
        Call(kGamecastAdaptor, "InitializeAdaptor");
        // Bob and Carol play a started game.
        ASSERT_TRUE(server.AddAccount("bob", "pw", "Bob"));
        ASSERT_TRUE(server.AddAccount("carol", "pw", "Carol"));
        ASSERT_TRUE(bob.ConnectAndLogin(server.Port(), "bob", "pw"));
        ASSERT_TRUE(carol.ConnectAndLogin(server.Port(), "carol", "pw"));
        ASSERT_EQ(Ask(bob.Lobby(), "ghst", "NAME=derby MAXSIZE=2"), 0);
        ident = TagFieldGetNumber(TagFieldFind(lastBody.c_str(), "IDENT"), -1);
        ASSERT_EQ(Ask(carol.Lobby(), "gjon", "IDENT=" + std::to_string(ident)), 0);
        ASSERT_EQ(Ask(bob.Lobby(), "gsta", "IDENT=" + std::to_string(ident)), 0);
        TakeEventsOf(kGamecastAdaptor);
    }
    void TearDown() override {
        QuibGamecastFacadeConcrete::DestroyFacade();
        GamecastFacadeConcrete::DestroyFacade();
        ExtensionScriptTest::TearDown();
    }
    CGamecast& Service() { return QuibGamecastFacadeConcrete::GetInstance()->GetService(); }
    int32_t Ask(LobbyApiRefT* lobby, const char* command, const std::string& text) {
        struct Reply {
            bool done = false;
            int32_t code = -1;
            std::string body;
        } reply;
        LobbyApiRequestCB(
            lobby, PELL_FOURCC(command[0], command[1], command[2], command[3]), text.c_str(),
            [](LobbyApiRefT*, const LobbyMsgT* m, void* c) {
                auto* r = static_cast<Reply*>(c);
                r->done = true;
                r->code = m->iCode;
                r->body = m->pData != nullptr ? m->pData : "";
            },
            &reply);
        if (!PumpUntil([&] { return reply.done; })) return -1;
        lastBody = reply.body;
        return reply.code;
    }
    // The search result the SDK half hands over: the given games.
    void Found(const std::vector<std::string>& messages) {
        RefPtr<List<GamecastGame>> list =
            new (__FILE__, __LINE__, 0, &game.defaultHeap) List<GamecastGame>(uint32_t(messages.size()), &game.defaultHeap);
        for (const std::string& m : messages)
            list->AddElement(AutoRelease(new (__FILE__, __LINE__, 0, &game.defaultHeap) GamecastGameConcrete(m.c_str())));
        Service().SearchSuccess(list);
    }
    std::string Update(int index) { return std::string(kGamecastAdaptor) + "|EVENT_GAMECAST_UPDATE|" + std::to_string(index) + "|-1;"; }
    std::string State(int index) {
        Call(kGamecastAdaptor, "GetGameState", std::to_string(index), 1);
        return Root("r");
    }
    std::string Array(const char* method, int index) {
        Call(kGamecastAdaptor, method, std::to_string(index), 1);
        auto* array = static_cast<KivArray*>(RootValue("r"));
        std::string out;
        if (array == nullptr || array->isUndefined()) return "undefined";
        for (int32_t i = 0; i < array->GetLength(); ++i) out += (i ? "," : "") + Describe(array->GetAt(i));
        return out;
    }

    FakeGamecastHost gamecastHost;
    pellnet::testing::TestClient bob;
    pellnet::testing::TestClient carol;
    int32_t ident = -1;
    std::string lastBody;
};

TEST_F(GamecastBindingTest, AFoundGameIsSubscribedUpdatedAndEndsWithItsFinalUpdate) {
    Found({"IDENT=" + std::to_string(ident) + " COUNT=2 OPPO0=Bob OPPO1=Carol"});
    EXPECT_EQ(TakeEventsOf(kGamecastAdaptor), std::string(kGamecastAdaptor) + "|EVENT_GAMECAST_SEARCH_SUCCESS||-1;");
    Call(kGamecastAdaptor, "GetNumGames");
    EXPECT_EQ(Root("r"), "i:1");
    EXPECT_EQ(State(0), "i:1");
    EXPECT_EQ(Array("GetGamePlayers", 0), "s:Bob,s:Carol");
    EXPECT_EQ(Array("GetGameStats", 0), "i:0,i:0,i:0,i:0");
    Call(kGamecastAdaptor, "GameHasStats", "0", 1);
    EXPECT_EQ(Root("r"), "b:false");

    Call(kGamecastAdaptor, "Subscribe", "0", 1);
    EXPECT_EQ(State(0), "i:3");
    std::string events;
    ASSERT_TRUE(WaitForEvent(kGamecastAdaptor, "UPDATE", &events));
    EXPECT_EQ(events, Update(0));
    EXPECT_EQ(State(0), "i:5");

    const int32_t values[4] = {3, 1, -2, 9};
    Service().GamecastIncomingEvent(ident, false, values, 4);
    EXPECT_EQ(TakeEventsOf(kGamecastAdaptor), Update(0));
    EXPECT_EQ(State(0), "i:6");
    EXPECT_EQ(Array("GetGameStats", 0), "i:3,i:1,i:-2,i:9");
    Call(kGamecastAdaptor, "GameHasStats", "0", 1);
    EXPECT_EQ(Root("r"), "b:true");

    // The final update ends the subscription; its reply leaves the row final.
    Service().GamecastIncomingEvent(ident, true, nullptr, 4);
    EXPECT_EQ(State(0), "i:8");
    events.clear();
    ASSERT_TRUE(WaitForEvent(kGamecastAdaptor, Update(0) + Update(0), &events));
    EXPECT_EQ(State(0), "i:8");
    // Subscribing a finished game only repeats its event.
    Call(kGamecastAdaptor, "Subscribe", "0", 1);
    EXPECT_EQ(TakeEventsOf(kGamecastAdaptor), Update(0));
    PumpFor(20);
    EXPECT_EQ(TakeEventsOf(kGamecastAdaptor), "");
    // An update of a game not in the table is dropped.
    Service().GamecastIncomingEvent(ident + 50, false, values, 4);
    EXPECT_EQ(game.debug.Count("Received gamecast for unknown game."), 1);
}

TEST_F(GamecastBindingTest, LeavingAPendingSubscriptionEndsUnsubscribedAfterAnIntermediateEvent) {
    Found({"IDENT=" + std::to_string(ident) + " COUNT=2 OPPO0=Bob OPPO1=Carol"});
    TakeEventsOf(kGamecastAdaptor);
    Control("CMD=gcsu DELAY=300");
    Call(kGamecastAdaptor, "Subscribe", "0", 1);
    Call(kGamecastAdaptor, "Unsubscribe", "0", 1);
    EXPECT_EQ(TakeEventsOf(kGamecastAdaptor), Update(0));
    EXPECT_EQ(State(0), "i:2");
    PumpFor(400);
    EXPECT_EQ(TakeEventsOf(kGamecastAdaptor), "");
    EXPECT_EQ(State(0), "i:2");
}

TEST_F(GamecastBindingTest, AFailedSearchKeepsTheCountWithEmptyRows) {
    Found({"IDENT=" + std::to_string(ident) + " COUNT=2 OPPO0=Bob OPPO1=Carol", "IDENT=999 COUNT=1 OPPO0=Zed"});
    TakeEventsOf(kGamecastAdaptor);
    Control("CMD=gcse CODE=maut");
    Call(kGamecastAdaptor, "Search", "1", 1);
    std::string events;
    ASSERT_TRUE(WaitForEvent(kGamecastAdaptor, "SEARCH", &events));
    EXPECT_EQ(events, std::string(kGamecastAdaptor) + "|EVENT_GAMECAST_SEARCH_FAILURE||-1;");
    Call(kGamecastAdaptor, "GetNumGames");
    EXPECT_EQ(Root("r"), "i:2");
    EXPECT_EQ(State(1), "i:1");
    Array("GetGamePlayers", 1);
    EXPECT_EQ(game.debug.Count("Gamecast game summary does not exist for search result."), 1);
    // The configuration's missing keys fall back with warnings.
    EXPECT_EQ(game.debug.Count("QUIB_GCAST_FRIEND_SEARCH not found."), 1);
    EXPECT_EQ(game.debug.Count("QUIB_GCAST_CUSTOM_FLAGS not found."), 1);
}

TEST_F(GamecastBindingTest, ASecondSearchWhilePendingOnlyClearsTheTable) {
    Control("CMD=gcse DELAY=200");
    Call(kGamecastAdaptor, "Search", "2", 1);
    Call(kGamecastAdaptor, "Search", "2", 1);
    std::string events;
    ASSERT_TRUE(WaitForEvent(kGamecastAdaptor, "SEARCH", &events));
    PumpFor(300);
    events += TakeEventsOf(kGamecastAdaptor);
    // One request, one answer: no game was found.
    EXPECT_EQ(events, std::string(kGamecastAdaptor) + "|EVENT_GAMECAST_SEARCH_FAILURE||-1;");
}

TEST_F(GamecastBindingTest, BadArgumentsAreReported) {
    Call(kGamecastAdaptor, "Search", "3", 1);
    EXPECT_EQ(game.debug.Count("Invalid gamecast search type [3]"), 1);
    Call(kGamecastAdaptor, "GetGameState", "0", 1);
    EXPECT_EQ(game.debug.Count("Gamecast game index out of search result range"), 1);
    Call(kGamecastAdaptor, "Search", "0", 1);
    EXPECT_EQ(game.debug.Count("QUIB_GCAST_RANK_SEARCH not found."), 1);
    EXPECT_TRUE(game.debug.Printed("[Gamecast][Impl] View = [PS2]"));
    EXPECT_TRUE(game.debug.Printed("[Gamecast][Impl] Range = [100]"));
}

TEST_F(GamecastBindingTest, TerminatingStopsTheRowsAndLeavingFrontEndTerminates) {
    Found({"IDENT=" + std::to_string(ident) + " COUNT=2 OPPO0=Bob OPPO1=Carol"});
    Call(kGamecastAdaptor, "Subscribe", "0", 1);
    std::string events;
    ASSERT_TRUE(WaitForEvent(kGamecastAdaptor, "UPDATE", &events));
    Call(kGamecastAdaptor, "TerminateAdaptor");
    EXPECT_FALSE(Service().IsInitialized());
    // Terminated rows have no values: their stats read as zeros.
    EXPECT_EQ(Array("GetGameStats", 0), "i:0,i:0,i:0,i:0");
    Call(kGamecastAdaptor, "InitializeAdaptor");
    EXPECT_TRUE(Service().IsInitialized());
    SetState(QUIB_STATE_PASSIVE);
    EXPECT_FALSE(Service().IsInitialized());
}

}  // namespace
