// The lobby against a real lobby server: its messages, population, sort
// rules and the users of the current room, with a second client in the room.
#include "quib/core/base/garbage_collector.h"
#include "quib/lobby/lobby_sort.h"
#include "quib/social/invitation_manager.h"
#include "quib/social/message_chat.h"
#include "quib/users/user.h"
#include "tests/quib/lobby/lobby_fixture.h"

namespace QuibTest {
namespace {

using namespace Quib;

// One object listens on three interfaces, and each test registers it only where it needs to. It
// lives on the test's stack, so the test has to remove it before returning. Chat text is copied
// into a string when it arrives, so nothing depends on how long the message lives.
class LobbyEvents final : public LobbyObserver, public LobbyRoomObserver, public LobbyCategoryObserver {
  public:
    void LobbyPopulationChanged(int32_t count, int32_t population) override {
        populations.push_back({count, population});
    }
    void LobbyRoomPopulationChanged(LobbyRoom*) override { ++roomChanges; }
    void LobbyRoomMessageReceived(LobbyRoom*, MessageChat* message) override { chats.push_back(message->GetText()); }
    void LobbyRoomLocalUserRemoved() override { ++removals; }
    void LobbyCategoryRoomListChanged() override { ++roomListChanges; }
    std::vector<std::pair<int32_t, int32_t>> populations;
    std::vector<std::string> chats;
    int roomChanges = 0;
    int removals = 0;
    int roomListChanges = 0;
};

// Takes the answers of entering, creating and leaving in one string, such as "created:USR.Friday".
// The prefix tells which callback came, and an empty string means none has yet.
class EnterRecorder final : public LobbyEnterRoomCallback, public LobbyCreateRoomCallback, public LobbyRoomLeaveCallback {
  public:
    void LobbyEnterRoomSuccess(LobbyRoom* room) override { outcome = "joined:" + std::to_string(room->GetId()); }
    void LobbyEnterRoomFailure(int32_t code) override { outcome = "join failed:" + std::to_string(code); }
    void LobbyCreateRoomSuccess(LobbyRoom* room) override { outcome = "created:" + std::string(room->GetName()); }
    void LobbyCreateRoomFailure(int32_t code) override { outcome = "create failed:" + std::to_string(code); }
    void LobbyRoomLeaveSuccess() override { outcome = "left"; }
    void LobbyRoomLeaveFailure(int32_t code) override { outcome = "leave failed:" + std::to_string(code); }
    std::string outcome;
};

// The first two characters become lower case and the next two upper case, so "FRfr" gives
// 'f','r','F','R'. Missing characters count as zero, and a character that is not a letter stays as
// it is: "de-x" gives 'd','e','-','X'.
TEST(LobbyLocality, LettersAreNormalisedBeforeTheCodeIsBuilt) {
    struct Case {
        const char* text;
        uint32_t code;
    };
    const Case cases[] = {
        {"enUS", PELL_FOURCC('e', 'n', 'U', 'S')}, {"ENus", PELL_FOURCC('e', 'n', 'U', 'S')},
        {"FRfr", PELL_FOURCC('f', 'r', 'F', 'R')}, {"en", PELL_FOURCC('e', 'n', 0, 0)},
        {"", 0},                                   {"de-x", PELL_FOURCC('d', 'e', '-', 'X')},
    };
    for (const Case& c : cases) EXPECT_EQ(LobbyConcrete::LocalityCode(c.text), c.code) << c.text;
}

TEST_F(LobbyTest, WithoutAConfiguredLocaleTheLobbyUsesEnUS) {
    EXPECT_EQ(lobby->GetLocality(), PELL_FOURCC('e', 'n', 'U', 'S'));
}

TEST_F(LobbyTest, AStatMessageReportsOnlyChangedCounts) {
    LobbyEvents events;
    lobby->AddLobbyObserver(&events);
    Push("stat", "");
    ASSERT_TRUE(PumpUntil([&] { return !events.populations.empty(); }));
    // The first report carries the counts the lobby now holds, so the getter and the observer must
    // agree.
    EXPECT_EQ(events.populations[0].second, lobby->GetServerPopulation());
    Push("stat", "");
    // The second message brings the same counts. Pumping to the limit gives a wrong second report
    // time to show up.
    PumpUntil([] { return false; }, 150);
    EXPECT_EQ(events.populations.size(), 1u);
    // Bob logs in: the lobby announces one more user.
    pellnet::testing::TestClient bob;
    ASSERT_TRUE(bob.ConnectAndLogin(server.Port(), "bob", "bobs-pw"));
    // The user count rises before the next 'stat' is pushed. Without this wait the message could
    // find the old count, report nothing, and leave the pump below waiting in vain.
    ASSERT_TRUE(PumpUntil([&] { return lobby->GetLobbyUserCount() == events.populations[0].first + 1; }));
    Push("stat", "");
    ASSERT_TRUE(PumpUntil([&] { return events.populations.size() == 2; }));
    EXPECT_EQ(events.populations[1].first, events.populations[0].first + 1);
    lobby->RemoveLobbyObserver(&events);
}

TEST_F(LobbyTest, SortRulesCycleBothWaysAndTheListHoldsSixteen) {
    EXPECT_STREQ(lobby->GetSortLabel(), "QUIB_LOB_SBG");
    // The first rule is current at the start, so one step back wraps round to the last one.
    lobby->CycleSortCriteria(-1);
    // Invitations go through the invitation manager: its rule is the fourth.
    EXPECT_STREQ(lobby->GetSortLabel(), "QUIB_LOB_SBI");
    lobby->CycleSortCriteria(1);
    lobby->CycleSortCriteria(1);
    EXPECT_STREQ(lobby->GetSortLabel(), "QUIB_LOB_SBP");
    // Seven steps on from the second of four rules would wrap to the first. The label and the
    // direction both stay as they were, so a step of this size is ignored.
    lobby->CycleSortCriteria(7);
    EXPECT_STREQ(lobby->GetSortLabel(), "QUIB_LOB_SBP");
    EXPECT_TRUE(lobby->GetSortAscending());
    // A step of zero keeps the rule and turns its direction round; a second one turns it back.
    lobby->CycleSortCriteria(0);
    EXPECT_FALSE(lobby->GetSortAscending());
    lobby->CycleSortCriteria(0);
    EXPECT_TRUE(lobby->GetSortAscending());
    int added = 0;
    // The loop ends at the first refusal. The lobby brings four rules of its own, so twelve more
    // fill the sixteen places, and adding the same kind of rule repeatedly is allowed.
    while (lobby->AddSortCriteria(AutoRelease(new (__FILE__, __LINE__, 0, GetDefaultMemoryStrategy()) LobbySortByName())))
        ++added;
    EXPECT_EQ(added, 12);
    EXPECT_FALSE(lobby->AddSortCriteria(AutoRelease(new (__FILE__, __LINE__, 0, GetDefaultMemoryStrategy()) LobbySortByName())));
}

// With invitations through the game manager (the developer option off) the
// lobby has no invitation rule: skill level is the last of three.
class LobbyWithoutInvitationManagerTest : public LobbyTest {
  protected:
    void SetUp() override {
        // The switch has to be set before the base SetUp, because the lobby is already there,
        // rules included, when that returns.
        Quib::SetUsingInvitationManager(false);
        LobbyTest::SetUp();
    }
    void TearDown() override {
        LobbyTest::TearDown();
        // The switch is global and would otherwise stay off for later tests, which count on four
        // rules.
        Quib::SetUsingInvitationManager(true);
    }
};

TEST_F(LobbyWithoutInvitationManagerTest, TheInvitationRuleIsLeftOut) {
    // One step back from the first rule lands on the last, so this label shows which rule closes
    // the list.
    lobby->CycleSortCriteria(-1);
    EXPECT_STREQ(lobby->GetSortLabel(), "QUIB_LOB_SBSL");
}

TEST(LobbySortRules, LatencyAndNameOrderWithTheirTieBreaks) {
    LobbyUserT a = {}, b = {};
    snprintf(a.strPersona, sizeof a.strPersona, "anna");
    snprintf(b.strPersona, sizeof b.strPersona, "Bert");
    snprintf(a.strLatency, sizeof a.strLatency, "80");
    snprintf(b.strLatency, sizeof b.strLatency, "40");
    LobbySortByName byName;
    LobbySortByLatency byLatency;
    // Case is ignored: by plain character codes 'B' (66) would come before 'a' (97), and "Bert"
    // would sort ahead of "anna".
    EXPECT_LT(byName.Compare(true, &a, &b), 0);
    EXPECT_GT(byName.Compare(false, &a, &b), 0);
    // 80 against 40 puts a after b when ascending, although a comes first by name; the descending
    // call turns the sign round.
    EXPECT_GT(byLatency.Compare(true, &a, &b), 0);
    EXPECT_LT(byLatency.Compare(false, &a, &b), 0);
    snprintf(b.strLatency, sizeof b.strLatency, "80");
    EXPECT_LT(byLatency.Compare(true, &a, &b), 0);  // equal: by name
}

TEST_F(LobbyTest, OutsideARoomChatIsDroppedAndTheUsersAreTheLocalUserAlone) {
    LobbyEvents events;
    lobby->AddRoomObserver(&events);
    Push("chat", "N=Bob T=hello");
    // Runs to its limit, so that a chat message wrongly passed on would have arrived before the
    // check.
    PumpUntil([] { return false; }, 150);
    EXPECT_TRUE(events.chats.empty());
    // The user is in no room, yet asking for one by name still gives a list, holding just the
    // local user.
    RefPtr<List<User>> users = lobby->GetSortedRoomUsers("PUB.Main");
    ASSERT_NE(users.Get(), nullptr);
    ASSERT_EQ(users->GetNumberOfElements(), 1u);
    EXPECT_STREQ(users->GetElementAt(0)->GetName(), "Alice");
    EXPECT_EQ(lobby->GetCurrentRoom(), nullptr);
    lobby->RemoveRoomObserver(&events);
}

TEST_F(LobbyTest, TwoUsersInOneRoomSeeEachOtherAndTheirChat) {
    ASSERT_TRUE(DownloadCategories());
    LobbyEvents events;
    lobby->AddRoomObserver(&events);
    lobby->AddCategoryObserver(&events);
    EnterRecorder created;
    CreateRoomParameters parameters;
    parameters.strName = "Friday";
    RefPtr<Operation> operation = lobby->CreateRoom(&parameters, &created);
    ASSERT_TRUE(PumpUntil([&] { return !created.outcome.empty(); }));
    EXPECT_EQ(created.outcome, "created:USR.Friday");
    // The success callback alone is not relied on: the test also waits until the lobby has a
    // current room that is valid before it goes on.
    ASSERT_TRUE(PumpUntil([&] {
        RefPtr<LobbyRoom> room = lobby->GetCurrentRoom();
        return room != nullptr && room->IsValid();
    }));
    EXPECT_GT(events.roomListChanges, 0);

    // Bob follows the room list and walks in by name.
    pellnet::testing::TestClient bob;
    ASSERT_TRUE(bob.ConnectAndLogin(server.Port(), "bob", "bobs-pw"));
    EXPECT_EQ(Ask(bob, "move", "NAME=USR.Friday"), 0);
    // Bob's answer and the change on Alice's side travel over different connections, so the new
    // population is waited for rather than expected at once.
    ASSERT_TRUE(PumpUntil([&] {
        RefPtr<LobbyRoom> room = lobby->GetCurrentRoom();
        return room != nullptr && room->GetPopulation() == 2;
    }));
    EXPECT_GT(events.roomChanges, 0);
    RefPtr<LobbyRoom> room = lobby->GetCurrentRoom();
    // The full name carries the "USR." prefix that the caller did not give, and the display name
    // leaves it out.
    EXPECT_STREQ(room->GetName(), "USR.Friday");
    EXPECT_STREQ(room->GetDisplayName(), "Friday");
    EXPECT_STREQ(room->GetRoomText(), "Alice");
    RefPtr<List<User>> users = room->GetUsers();
    ASSERT_EQ(users->GetNumberOfElements(), 2u);
    // By name, ascending: Alice, then Bob; the local user is listed once.
    EXPECT_STREQ(users->GetElementAt(0)->GetName(), "Alice");
    EXPECT_STREQ(users->GetElementAt(1)->GetName(), "Bob");
    lobby->CycleSortCriteria(0);
    // The list is asked for again after the direction changes, and the descending order puts Bob
    // first.
    users = room->GetUsers();
    EXPECT_STREQ(users->GetElementAt(0)->GetName(), "Bob");

    // Chat of the room reaches the room observers, unless flagged away.
    Push("chat", "N=Bob T=hello");
    Push("chat", "N=Bob T=hidden F=0x01000000");
    Push("chat", "N=Bob T=again");
    // Waiting for two messages is not enough, since a hidden one might still follow. The extra
    // frames and the comparison of the whole vector show that just the unflagged ones came
    // through, in order.
    ASSERT_TRUE(PumpUntil([&] { return events.chats.size() >= 2; }));
    PumpUntil([] { return false; }, 50);
    EXPECT_EQ(events.chats, (std::vector<std::string>{"hello", "again"}));

    // A 'move' counts only with status 0 and no text.
    Push("move", "IDENT=3");
    Push("move", "");
    // "IDENT=3" has text and is passed over, while the empty body counts, so one removal is
    // expected. The pushed message does not take Alice out of the room on the server, which is why
    // the steps below can go on in it.
    ASSERT_TRUE(PumpUntil([&] { return events.removals > 0; }));
    PumpUntil([] { return false; }, 50);
    EXPECT_EQ(events.removals, 1);

    // Bob leaves: the room shrinks and the room list hears of it.
    EXPECT_EQ(Ask(bob, "move", "IDENT=0"), 0);
    // The current room is checked for null on each pass, because the condition runs while updates
    // are still coming in.
    ASSERT_TRUE(PumpUntil([&] { return lobby->GetCurrentRoom() != nullptr && lobby->GetCurrentRoom()->GetPopulation() == 1; }));
    users = room->GetUsers();
    EXPECT_EQ(users->GetNumberOfElements(), 1u);

    // Alice leaves; the user room goes away with its last member.
    EnterRecorder left;
    // Room was fetched earlier and is still held, so the same object can be questioned after the
    // room itself has gone.
    operation = room->Leave(&left);
    ASSERT_TRUE(PumpUntil([&] { return !left.outcome.empty(); }));
    EXPECT_EQ(left.outcome, "left");
    EXPECT_EQ(lobby->GetLastCreatedRoom(), LobbyConcrete::kNoRoom);
    // The answer to the leave request and the end of the room are waited for separately, as the
    // object may stay valid for a while after "left".
    ASSERT_TRUE(PumpUntil([&] { return !room->IsValid(); }));
    game.debug.Clear();
    // Each getter on a dead room gives a harmless value, -1 or an empty string, and prints one
    // line. With the log cleared just before, three calls give a count of three.
    EXPECT_EQ(room->GetId(), -1);
    EXPECT_STREQ(room->GetName(), "");
    EXPECT_STREQ(room->GetDescription(), "");
    EXPECT_EQ(game.debug.Count("LobbyRoom is invalid. Call IsValid() first to verify room exists."), 3);
    EXPECT_EQ(lobby->GetCurrentRoom(), nullptr);
    lobby->RemoveRoomObserver(&events);
    lobby->RemoveCategoryObserver(&events);
}

}  // namespace
}  // namespace QuibTest
