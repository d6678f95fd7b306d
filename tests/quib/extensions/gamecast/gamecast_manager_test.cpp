// The gamecast SDK half against a real lobby server: searches that find the
// started games of other clients, subscriptions whose updates reach the
// observers, and Alice's own broadcasts while somebody watches her game.
#include <string>
#include <vector>

#include "quib/extensions/gamecast/gamecast_game_concrete.h"
#include "tests/quib/extensions/gamecast/gamecast_fixture.h"

namespace QuibTest {
namespace {

using namespace Quib;

// Drives the gamecast manager through searches, subscriptions and broadcasts, with recorders that
// keep what the callbacks and observers are told. A test starts an operation, pumps until its
// recorder has heard the outcome, then compares codes, prints and telemetry. In the watching tests
// the SDK's user follows a game between Bob and Carol; in the broadcasting tests she plays in
// Bob's game while Wally watches. Recorders are declared before the operations that use them, so
// they are destroyed later. The last test needs no lobby and builds game records straight from
// message text.
class SearchRecorder final : public GamecastSearchCallback {
  public:
    void SearchSuccess(List<GamecastGame>* found) override {
        ++successes;
        games.clear();
        // Taken into RefPtrs, so the games stay valid after the callback's list is gone.
        for (uint32_t i = 0; i < found->GetNumberOfElements(); ++i) games.push_back(found->GetElementAt(i));
    }
    void SearchFailure(int32_t code) override { failures.push_back(code); }
    // Either outcome ends the wait; otherwise a failed search would pump until the time limit.
    bool Done() const { return successes + failures.size() > 0; }
    int successes = 0;
    std::vector<RefPtr<GamecastGame>> games;
    std::vector<int32_t> failures;
};

// Writes both kinds of answer into one list, which keeps their order. For game 7, "sub+7" is a
// success and "sub-7/6" a failure with code 6.
class SubscriptionRecorder final : public GamecastSubscribeCallback, public GamecastUnsubscribeCallback {
  public:
    void SubscribeSuccess(int32_t ident) override { events.push_back("sub+" + std::to_string(ident)); }
    void SubscribeFailure(int32_t ident, int32_t code) override {
        events.push_back("sub-" + std::to_string(ident) + "/" + std::to_string(code));
    }
    void UnsubscribeSuccess(int32_t ident) override { events.push_back("unsub+" + std::to_string(ident)); }
    void UnsubscribeFailure(int32_t ident, int32_t code) override {
        events.push_back("unsub-" + std::to_string(ident) + "/" + std::to_string(code));
    }
    std::vector<std::string> events;
};

class UpdateRecorder final : public GamecastObserver {
  public:
    // Writes an update as one line, such as "7 n=20 4 -5 6", showing at most the first three
    // values.
    void GamecastIncomingEvent(int32_t ident, bool final, const int32_t* values, uint32_t count) override {
        std::string text = std::to_string(ident) + (final ? " final" : "") + " n=" + std::to_string(count);
        // A final update can arrive with a count of 20 and no values at all, so the pointer
        // decides, not the count.
        if (values == nullptr) text += " none";
        else for (uint32_t i = 0; i < 3 && i < count; ++i) text += " " + std::to_string(values[i]);
        updates.push_back(text);
    }
    std::vector<std::string> updates;
};

class GamecastManagerTest : public GamecastTest {
  protected:
    // Takes the search as a function pointer so a table of cases can name it. The reference keeps
    // the operation while pumping, and returning the failures lets a success be checked as an
    // empty list. The recorder must be fresh, as one that is already done ends the wait at once.
    std::vector<int32_t> Search(Operation* (*start)(GamecastManager*, GamecastSearchCallback*), SearchRecorder& r) {
        RefPtr<Operation> op = start(Manager(), &r);
        EXPECT_TRUE(PumpUntil([&] { return r.Done(); }));
        return r.failures;
    }
    // Bob hosts a started game with Carol; Alice's friends list names Bob.
    int32_t BobAndCarolPlay() {
        // Bob has to join first: tests fetch him as clients[0].
        LobbyClient& bob = Join("Bob");
        LobbyClient& carol = Join("Carol");
        EXPECT_EQ(Ask(GetLobbyHandle(), "fupd", "TAG=FRIENDS SET=Bob"), 0);
        return StartedGame(bob, carol.client.Lobby(), "derby");
    }
};

Operation* Friends(GamecastManager* m, GamecastSearchCallback* c) { return m->SearchUserRecord("FRIENDS", 0, 0, c); }
Operation* Opponents(GamecastManager* m, GamecastSearchCallback* c) { return m->SearchRecentOpponents(0, 0, c); }
// The board 4, 0, 0 and the hundred rows from 0 match the list that the ranking test stores under
// BOARD=4.0.0. Without such a list the search ends in GAMECAST_FAILURE_NONE_OR_FULL.
Operation* Top(GamecastManager* m, GamecastSearchCallback* c) {
    return m->SearchRankingList("PS2", 4, 0, 0, 0, 100, 0, 0, c);
}

TEST_F(GamecastManagerTest, AWatcherFindsAFriendsGameSubscribesAndHearsItsUpdates) {
    const int32_t ident = BobAndCarolPlay();
    LobbyClient& bob = *clients[0];
    SearchRecorder search;
    EXPECT_TRUE(Search(&Friends, search).empty());
    ASSERT_EQ(search.games.size(), 1u);
    GamecastGame* game = search.games[0];
    EXPECT_EQ(game->GetIdent(), ident);
    ASSERT_EQ(game->GetNumPlayers(), 2u);
    EXPECT_STREQ(game->GetPlayerName(0), "Bob");
    EXPECT_STREQ(game->GetPlayerName(1), "Carol");
    // The number after "FRI." is the count of games found; a failed search puts 0 or a negative
    // number there.
    EXPECT_EQ(telemetry.events.back(), "GMST/SRCH/FRI.1");

    UpdateRecorder updates;
    Manager()->AddObserver(&updates);
    SubscriptionRecorder subscription;
    RefPtr<Operation> op = Manager()->Subscribe(ident, &subscription);
    ASSERT_TRUE(PumpUntil([&] { return !subscription.events.empty(); }));
    EXPECT_EQ(subscription.events[0], "sub+" + std::to_string(ident));
    // The first watcher lets the players broadcast.
    ASSERT_TRUE(PumpUntil([&] { return !bob.Texts("$sup").empty(); }));

    // Sends three values, yet the observer is told 20, the full row length.
    EXPECT_EQ(Ask(bob, "gcno", "UPDATE=4,-5,6"), 0);
    EXPECT_EQ(Ask(bob, "gcno", "FINAL=1"), 0);
    ASSERT_TRUE(PumpUntil([&] { return updates.updates.size() == 2; }));
    EXPECT_EQ(updates.updates[0], std::to_string(ident) + " n=20 4 -5 6");
    EXPECT_EQ(updates.updates[1], std::to_string(ident) + " final n=20 none");
    // A final update ends the watching.
    EXPECT_FALSE(bob.Texts("$nup").empty());
    // The recorder is a local, so it must be removed before the test returns.
    Manager()->RemoveObserver(&updates);
}

TEST_F(GamecastManagerTest, SearchFailuresCarryTheirCodesAndTelemetry) {
    struct Case {
        const char* script;  // a scripted answer, or empty
        Operation* (*search)(GamecastManager*, GamecastSearchCallback*);
        int32_t code;
        const char* telemetry;
        const char* report;
    };
    // Finding no game is a failure here, not a success with an empty list. Each known code has its
    // own failure, while the unknown "oops" becomes the general error and is the only one that is
    // also reported.
    for (const Case& c : {Case{"", &Opponents, GAMECAST_FAILURE_NONE_OR_FULL, "GMST/SRCH/OPP.0", nullptr},
                          Case{"", &Top, GAMECAST_FAILURE_NONE_OR_FULL, "GMST/SRCH/TOP.0", nullptr},
                          Case{"CMD=gcse CODE=maut", &Friends, GAMECAST_FAILURE_NOT_AUTHORISED, "GMST/SRCH/FRI.-2", nullptr},
                          Case{"CMD=gcse CODE=uusr", &Top, GAMECAST_FAILURE_UNKNOWN_USER, "GMST/SRCH/TOP.-3", nullptr},
                          Case{"CMD=gcse CODE=oops", &Opponents, GAMECAST_FAILURE_ERROR, "GMST/SRCH/OPP.-1",
                               "Gamecast search error code oops unexpected."}}) {
        // Scripts the answer to the coming search; a case without a script gets the server's own
        // answer.
        if (*c.script) Script(c.script);
        SearchRecorder search;
        EXPECT_EQ(Search(c.search, search), std::vector<int32_t>{c.code}) << c.telemetry;
        EXPECT_EQ(telemetry.events.back(), c.telemetry);
        if (c.report != nullptr) {
            EXPECT_EQ(Reports(c.report), 1);
        }
    }
    // A cancelled search fails at once.
    SearchRecorder search;
    RefPtr<Operation> op = Manager()->SearchRecentOpponents(0, 0, &search);
    op->Cancel();
    // Nothing is pumped after Cancel, so the callback must have run inside it.
    EXPECT_EQ(search.failures, std::vector<int32_t>{GAMECAST_FAILURE_ERROR});
}

TEST_F(GamecastManagerTest, RecentOpponentsAndRankingListsFindTheGamesOfTheirPlayers) {
    const int32_t ident = BobAndCarolPlay();
    LobbyClient& bob = *clients[0];
    // Alice played Dave, who now plays Bob's friend Erin.
    LobbyClient& dave = Join("Dave");
    LobbyClient& erin = Join("Erin");
    const int32_t ours = StartedGame(dave, GetLobbyHandle(), "ours");
    EXPECT_EQ(Ask(dave, "gcno", "UPDATE=1"), Code("novw"));  // remembered as opponents even without watchers
    // Both players leave, so Dave is free to start another game. The search then has to find him
    // by memory of the earlier match, and must answer "theirs" rather than "ours".
    EXPECT_EQ(Ask(dave, "glev", "IDENT=" + std::to_string(ours)), 0);
    EXPECT_EQ(Ask(GetLobbyHandle(), "glev", "IDENT=" + std::to_string(ours)), 0);
    const int32_t theirs = StartedGame(dave, erin.client.Lobby(), "theirs");

    SearchRecorder opponents;
    EXPECT_TRUE(Search(&Opponents, opponents).empty());
    ASSERT_EQ(opponents.games.size(), 1u);
    EXPECT_EQ(opponents.games[0]->GetIdent(), theirs);

    // The ranking view "PS2", board 4.0.0, rows 0 to 99: Carol ranks first.
    EXPECT_EQ(Ask(bob, "lset", "SET=PS2 BOARD=4.0.0 ROWS=\"1,Carol,900\""), 0);
    SearchRecorder top;
    EXPECT_TRUE(Search(&Top, top).empty());
    ASSERT_EQ(top.games.size(), 1u);
    EXPECT_EQ(top.games[0]->GetIdent(), ident);
}

TEST_F(GamecastManagerTest, SubscriptionAnswersCarryTheirCodes) {
    const int32_t ident = BobAndCarolPlay();
    SubscriptionRecorder r;
    std::vector<RefPtr<Operation>> ops;
    // Waits for a running total of events, not for new ones; hence the arguments 1, 3, 5 and 6.
    auto wait = [&](size_t n) { return PumpUntil([&] { return r.events.size() >= n; }); };
    // An ident 100 above the real one names no game, which gives code 6.
    ops.push_back(Manager()->Subscribe(ident + 100, &r));
    ASSERT_TRUE(wait(1));
    EXPECT_EQ(r.events.back(), "sub-" + std::to_string(ident + 100) + "/6");

    ops.push_back(Manager()->Subscribe(ident, &r));
    // Started before the first has been answered. The duplicate is reported, but its callback
    // still hears a success.
    ops.push_back(Manager()->Subscribe(ident, &r));
    ASSERT_TRUE(wait(3));
    EXPECT_EQ(r.events[2], "sub+" + std::to_string(ident));
    EXPECT_EQ(Reports("Already subscribed to game with IDENT=[" + std::to_string(ident) + "]"), 1);

    ops.push_back(Manager()->Unsubscribe(ident, &r));
    // Unlike the double subscription, the second unsubscription fails, with code 6, besides being
    // reported.
    ops.push_back(Manager()->Unsubscribe(ident, &r));
    ASSERT_TRUE(wait(5));
    EXPECT_EQ(r.events[3], "unsub+" + std::to_string(ident));
    EXPECT_EQ(r.events[4], "unsub-" + std::to_string(ident) + "/6");
    EXPECT_EQ(Reports("Trying to unsubscribe but not subscribed to game with IDENT=[" + std::to_string(ident) + "]"), 1);

    // Stands in for a game with no room for another watcher: the code "mxvw" arrives as 7 and
    // leaves its own telemetry event.
    Script("CMD=gcsu CODE=mxvw");
    ops.push_back(Manager()->Subscribe(ident, &r));
    ASSERT_TRUE(wait(6));
    EXPECT_EQ(r.events[5], "sub-" + std::to_string(ident) + "/7");
    EXPECT_EQ(telemetry.events.back(), "GMST/EROR/GamecastFull");

    ops.push_back(Manager()->Subscribe(ident, &r));
    // The failure comes inside Cancel, with code 0, before anything is pumped.
    ops.back()->Cancel();
    EXPECT_EQ(r.events.back(), "sub-" + std::to_string(ident) + "/0");
}

TEST_F(GamecastManagerTest, ABroadcasterSendsOnlyWhileWatchedAndNotTooOften) {
    LobbyClient& bob = Join("Bob");
    const int32_t ident = StartedGame(bob, GetLobbyHandle(), "alices");
    GamecastManagerConcrete* manager = Manager();
    // Recorded before anyone watches, and kept: index 3 is the fourth value, so the first
    // broadcast reads "UPDATE=0,0,0,7,0".
    manager->RecordStat(3, 7);
    manager->AllowBroadcast();
    EXPECT_TRUE(Printed("[Gamecast][Manager] AllowBroadcast - $sup not received yet"));
    manager->ForceBroadcast();
    EXPECT_TRUE(Printed("[Gamecast][Manager] ForceBroadcast - $sup not received yet"));

    LobbyClient& watcher = Join("Wally");
    EXPECT_EQ(Ask(watcher, "gcsu", "IDENT=" + std::to_string(ident)), 0);
    ASSERT_TRUE(PumpUntil([&] { return manager->IsBroadcastEnabled(); }));
    manager->AllowBroadcast();
    ASSERT_TRUE(PumpUntil([&] { return watcher.Texts("$cas").size() == 1; }));
    EXPECT_NE(watcher.Texts("$cas")[0].find("UPDATE=0,0,0,7,0"), std::string::npos);
    // Waits for the manager's own answer too, so that this print can't arrive after the Clear
    // below.
    ASSERT_TRUE(PumpUntil([&] { return Printed("[Gamecast][Manager] Broadcast successful."); }));

    // Nothing new: nothing sent; something new within the interval: nothing either.
    game.debug.Clear();
    manager->AllowBroadcast();
    // An unchanged row gives the same print as a missing $sup, so this text alone doesn't tell
    // which of the two held the broadcast back.
    EXPECT_TRUE(Printed("[Gamecast][Manager] AllowBroadcast - $sup not received yet"));
    // Makes the row new again; otherwise the call below would stop at the unchanged row and never
    // get to the interval.
    manager->RecordStat(0, 1);
    manager->AllowBroadcast();
    EXPECT_TRUE(Printed("[Gamecast][Manager] AllowBroadcast - Hasn't been long enough since the last broadcast"));
    // A forced one goes anyway, then the final one ends broadcasting.
    manager->ForceBroadcast();
    manager->ForceFinalBroadcast();
    // Holds without pumping: the final broadcast switches broadcasting off itself and doesn't wait
    // for the server.
    EXPECT_FALSE(manager->IsBroadcastEnabled());
    // Three in all: the allowed one, the forced one and the final one. Only the last carries
    // FINAL=1.
    ASSERT_TRUE(PumpUntil([&] { return watcher.Texts("$cas").size() == 3; }));
    EXPECT_EQ(watcher.Texts("$cas")[1].find("FINAL=1"), std::string::npos);
    EXPECT_NE(watcher.Texts("$cas")[2].find("FINAL=1"), std::string::npos);
    manager->ForceBroadcast();
    EXPECT_TRUE(Printed("[Gamecast][Manager] ForceBroadcast - $sup not received yet"));
}

TEST_F(GamecastManagerTest, AnUnwatchedBroadcastSwitchesBroadcastingOff) {
    LobbyClient& bob = Join("Bob");
    const int32_t ident = StartedGame(bob, GetLobbyHandle(), "alices");
    LobbyClient& watcher = Join("Wally");
    EXPECT_EQ(Ask(watcher, "gcsu", "IDENT=" + std::to_string(ident)), 0);
    ASSERT_TRUE(PumpUntil([&] { return Manager()->IsBroadcastEnabled(); }));
    // '$nup' comes after the last watcher leaves; a broadcast sent before it
    // arrives is refused.
    EXPECT_EQ(Ask(watcher, "gcun", "IDENT=" + std::to_string(ident)), 0);
    Manager()->ForceBroadcast();
    ASSERT_TRUE(PumpUntil([&] { return !Manager()->IsBroadcastEnabled(); }));
    PumpFor(20);
    // Either message may win the race, the refusal of the broadcast or the $nup, so one of the two
    // prints is enough.
    EXPECT_TRUE(Printed("[Gamecast][Manager] Server didn't want our broadcast.") ||
                Printed("[Gamecast][Manager] Received $nup"));
}

TEST_F(GamecastManagerTest, RecordStatOutsideTheRowIsReportedAndIgnored) {
    // A row of 20 values has the indexes 0 to 19, which makes 20 the first one outside.
    Manager()->RecordStat(20, 9);
    EXPECT_EQ(Reports("Broadcast stat index [20] is greater than max index [20]."), 1);
    Manager()->DoBroadcast();
    EXPECT_EQ(Reports("DoBroadcast() is deprecated and does nothing."), 1);
}

TEST_F(GamecastManagerTest, TheManagerLivesFromSuspendedUntilTheSdkFallsBelowConnectedToIsp) {
    EXPECT_EQ(Manager()->GetMinBroadcastInterval(), GamecastManagerConcrete::kDefaultMinBroadcastInterval);
    char line[96];
    // The 20 comes from the fixture's host, so this line also shows that the game's value reached
    // the manager's parameters.
    snprintf(line, sizeof line, "\t %-50s = [%u]", "m_uNumBroadcastValues", 20u);
    EXPECT_TRUE(Printed(line));
    // Kept to show that going down to Connected to Lobby leaves the very same manager in place,
    // not a new one.
    GamecastManager* manager = Manager();
    facade->SetQuibState(QUIB_STATE_CONNECTED_TO_LOBBY);
    EXPECT_EQ(Manager(), manager);
    // No game session: falling to Suspended sends nothing.
    EXPECT_FALSE(Printed("[Gamecast][Facade] Turning ASYNC back on for SUSPENDED state."));
    facade->SetQuibState(QUIB_STATE_DISCONNECTED);
    EXPECT_EQ(GamecastFacadeConcrete::GetInstance()->GetGamecastManager(), nullptr);
    EXPECT_TRUE(Printed("[Gamecast][QUIB Facade] Destroying manager"));
}

// Each entry starts with a space, so the text can follow a COUNT field directly: Players(2) gives
// " OPPO0=P0 OPPO1=P1".
std::string Players(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += " OPPO" + std::to_string(i) + "=P" + std::to_string(i);
    return text;
}

TEST(GamecastGameRecord, PlayersAreReadWithinTheRecord) {
    struct Case {
        std::string message;
        uint32_t players;
        const char* last;
        const char* report;
    };
    TestGameFacade game;
    RecordingDebugStrategy& debug = game.debug;
    // The count in the message is only an upper bound. Of 40 players the record keeps 32, so the
    // last is P31; a count of 2147483647 stops after Ann because no second name follows.
    // "ThirteenChars" has 13 characters and is cut to 12.
    for (const Case& c : {Case{"IDENT=7 COUNT=2 OPPO0=Ann OPPO1=Ben", 2, "Ben", nullptr},
                          Case{"IDENT=7 COUNT=0", 0, nullptr, "Invalid gamecast player count received."},
                          Case{"IDENT=7 COUNT=1 OPPO0=ThirteenChars", 1, "ThirteenChar",
                               "Gamecast player name buffer too small"},
                          // More than the record holds, and more than follow.
                          Case{"IDENT=7 COUNT=40" + Players(40), 32, "P31", nullptr},
                          Case{"IDENT=7 COUNT=2147483647 OPPO0=Ann", 1, "Ann", nullptr}}) {
        // Cleared for each case, so the counts of exactly one report below hold per record.
        debug.Clear();
        RefPtr<GamecastGameConcrete> record = new (__FILE__, __LINE__, 0, &game.defaultHeap) GamecastGameConcrete(c.message.c_str());
        EXPECT_EQ(record->GetIdent(), 7);
        EXPECT_EQ(record->GetNumPlayers(), c.players) << c.message;
        // The empty record is left out, since the unsigned 0 - 1 would wrap to a huge index.
        if (c.last != nullptr) {
            EXPECT_STREQ(record->GetPlayerName(c.players - 1), c.last);
        }
        // The number of players is the first index past the end; it must give an empty name and
        // one report, also for the full record of 32.
        EXPECT_STREQ(record->GetPlayerName(c.players), "");
        EXPECT_EQ(debug.Count("Gamecast game player index out of range"), 1);
        if (c.report != nullptr) {
            EXPECT_EQ(debug.Count(c.report), 1) << c.message;
        }
    }
}

}  // namespace
}  // namespace QuibTest
