// The game setup service against a real lobby server and a peer: the users
// of Bob's game, peer and chat messages, the game settings, user records,
// the guest queue, leaving, locking and starting, and what it answers
// outside a game.
#include "pellnet/tagfield.h"
#include "quib/core/dictionary/dictionary.h"
#include "quib/game/session/game_session.h"
#include "tests/quibinterface/common/gamesetup/game_setup_fixture.h"

namespace bindtest {
namespace {

using Quib::RefPtr;

// These rules are static and need neither a server nor a session, so this is a plain TEST without
// the fixture.
TEST(GameSetupRules, PingGradesAndGuestNames) {
    // The pairs sit on both sides of each limit: 0 to 100 gives grade 2, 101 to 200 gives 1, and
    // anything above gives 0. A latency of -1 also gives 0, so a negative value does not pass for
    // a fast one.
    const struct {
        int32_t latency;
        int32_t grade;
    } pings[] = {{-1, 0}, {0, 2}, {100, 2}, {101, 1}, {200, 1}, {201, 0}};
    for (const auto& p : pings) EXPECT_EQ(CGameSetup::PingGrade(p.latency), p.grade) << p.latency;

    char name[CGameSetup::kGuestNameSize];
    // The index counts from zero while the name shows it from one, so index 1 gives "(2)".
    CGameSetup::GuestName("playerone", 1, name);
    EXPECT_STREQ(name, "playerone(2)");
    // A long name is cut so that the suffix still fits: "averyverylongname" keeps its first nine
    // characters, and with "(1)" the result is twelve long, the same as "playerone(2)".
    CGameSetup::GuestName("averyverylongname", 0, name);
    EXPECT_STREQ(name, "averyvery(1)");
    // The numbered suffix is what makes a guest name; a plain user name and an empty string both
    // fail the test.
    EXPECT_TRUE(CGameSetup::IsGuestName("playerone(2)"));
    EXPECT_FALSE(CGameSetup::IsGuestName("playerone"));
    EXPECT_FALSE(CGameSetup::IsGuestName(""));
}

TEST_F(GameSetupServiceTest, OutsideAGameRequestsSucceedAtOnceAndQuestionsAnswerNothing) {
    // False means there is no game session to set up, yet the service is initialised all the same,
    // as the second call below shows.
    EXPECT_FALSE(service.Initialize());
    // The module raises its no-game alert; the scripts read it.
    ASSERT_TRUE(log.Saw("EVENT_GAME_SESSION_ALERT|"));
    RecordingObject alert;
    service.GetAlert(&alert);
    // Checks only that a body is supplied, not its wording.
    EXPECT_EQ(alert.fields.count("alertBody"), 1u);
    EXPECT_FALSE(service.Initialize());  // already: nothing twice
    EXPECT_EQ(log.Count("EVENT_GAME_SESSION_ALERT|"), 1);

    EXPECT_FALSE(service.IsInGameSession());
    EXPECT_EQ(service.GetNumUsers(), 0);
    EXPECT_FALSE(service.StartGame());
    EXPECT_FALSE(service.IsInPrivateGame());
    EXPECT_FALSE(service.IsInChallengeGame());
    EXPECT_EQ(service.GetServerPing(), 0);
    EXPECT_EQ(service.GetControllerState(0), 0);
    // Without a session the object is left without a single field, rather than filled with
    // defaults.
    RecordingObject info;
    service.GetGameInfo(&info);
    EXPECT_TRUE(info.fields.empty());
    RecordingObjects players;
    service.GetPlayerList(&players);
    EXPECT_EQ(players.count, 0);

    // With no game there is nothing to wait for, so both successes are already in the log without
    // any frame being pumped.
    service.LockGame();
    service.UnlockGame();
    EXPECT_TRUE(log.Saw("EVENT_LOCK_GAME_SUCCESS|"));
    EXPECT_TRUE(log.Saw("EVENT_UNLOCK_GAME_SUCCESS|"));
    // Sending without a local user is harmless: the text is dropped and a warning is printed.
    service.SendToPeers("hello");
    EXPECT_TRUE(game.debug.Printed(
        "gamesetup_impl.cpp: CGameSetup::SendToPeers --> Warning: GameSetupLocalUser is NULL! Not sending."));

    // This succeeds at once too, but it still marks the service as leaving, and that mark is what
    // the next steps test.
    service.LeaveGame();
    EXPECT_TRUE(log.Saw("EVENT_LEAVE_GAME_SUCCESS|"));
    EXPECT_TRUE(telemetry.Saw("EXIT:On"));
    // Leaving silences the module's exit and alerts until the service ends.
    service.GameSetupExit();
    EXPECT_FALSE(log.Saw("EVENT_GAME_EXIT|"));
    // Terminate resets the leaving mark, so the same GameSetupExit call that was swallowed above
    // now reaches the scripts.
    service.Terminate();
    EXPECT_FALSE(service.IsLeaving());
    service.GameSetupExit();
    EXPECT_TRUE(log.Saw("EVENT_GAME_EXIT|"));
}

TEST_F(GameSetupServiceTest, InBobsGameTheUsersAndSettingsShow) {
    JoinBobsGame();
    EXPECT_TRUE(service.Initialize());
    EXPECT_TRUE(log.Saw("EVENT_GAME_SESSION_CHANGED|"));
    // An assertion rather than an expectation, because the checks below read individual users.
    ASSERT_EQ(service.GetNumUsers(), 2);
    EXPECT_TRUE(service.IsInGameSession());

    RecordingObjects players;
    service.GetPlayerList(&players);
    ASSERT_EQ(players.count, 2);
    EXPECT_EQ(players.faults, 0);
    // Recorded values carry their type in front, "s:" for a string and "i:" for an integer. Bob
    // hosts and Alice is local, so in this game the two flags are opposites.
    for (const Record& player : players.entries) {
        const bool isBob = player.at("username") == "s:Bob";
        EXPECT_EQ(player.at("bIsHost"), Bool(isBob));
        EXPECT_EQ(player.at("bIsLocalUser"), Bool(!isBob));
        EXPECT_EQ(player.at("iNumGuests"), "i:0");
    }
    // The order of the users is not fixed, so either name is accepted for index 0 and the host
    // flag is then checked against the name that came back.
    GameSetupUserRecord record{};
    service.GetUser(0, &record);
    EXPECT_TRUE(std::string(record.username) == "Bob" || std::string(record.username) == "Alice");
    EXPECT_EQ(record.bIsHost, std::string(record.username) == "Bob");
    // Only the host starts.
    EXPECT_FALSE(service.StartGame());

    // The settings up to the first missing one, which shows as -1: the
    // session holds the sixteen the server keeps.
    Quib::GameSession* session = sessions->GetCurrentGameSession();
    ASSERT_NE(session, nullptr);
    // Writes GS0 to GS3 as 10 to 13 straight into the session's parameters, so the reads below
    // have values that differ from 0 and -1.
    for (int i = 0; i < 4; ++i) session->GetParameters()->SetInteger(("GS" + std::to_string(i)).c_str(), 10 + i);
    RecordingObject info;
    service.GetGameInfo(&info);
    EXPECT_EQ(info.fields["GS0"], "i:10");
    EXPECT_EQ(info.fields["GS3"], "i:13");
    // GS15 was not written above and reads 0. GS16 does not exist, so it is reported as -1 and
    // ends the list, which is why GS17 has no entry at all.
    EXPECT_EQ(info.fields["GS15"], "i:0");
    EXPECT_EQ(info.fields["GS16"], "i:-1");
    EXPECT_EQ(info.fields.count("GS17"), 0u);
    EXPECT_EQ(info.fields["MATCH_TYPE"], "i:1");
    // This is the MAXSIZE=2 of Bob's create string.
    EXPECT_EQ(info.fields["iMaxUsers"], "i:2");
    // Settings that are 0 or -1 are not cleared on the server; others are.
    service.ClearParam(5);
    service.ClearParam(16);
    // Parameter 5 was left unset and parameter 16 is missing, so neither call may have started an
    // update.
    EXPECT_FALSE(service.IsParameterUpdateRunning());
    // GS2 holds 12, which is worth clearing, so a request goes out. It stays marked as running
    // until frames have been pumped and the answer is in.
    service.ClearParam(2);
    EXPECT_TRUE(service.IsParameterUpdateRunning());
    EXPECT_TRUE(PumpUntil([&] { return !service.IsParameterUpdateRunning(); }));
}

// After the start the set-up is terminated while the game still stands: a
// read of its players then builds nothing (the match takes the heap a list
// would sit in) and answers empty, as often as it is asked.
TEST_F(GameSetupServiceTest, ATerminatedSetUpAnswersEmptyWhileTheGameStands) {
    JoinBobsGame();
    ASSERT_TRUE(service.Initialize());
    ASSERT_EQ(service.GetNumUsers(), 2);
    service.Terminate();
    // The second pass shows that the first read did not bring anything back to life behind the
    // terminated service.
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(service.GetNumUsers(), 0);
        RecordingObjects players;
        service.GetPlayerList(&players);
        EXPECT_EQ(players.count, 0);
        GameSetupUserRecord record{};
        service.GetUser(0, &record);
        EXPECT_STREQ(record.username, "");
    }
    // Terminating is not final: while the game stands, a new Initialize finds both users again.
    EXPECT_TRUE(service.Initialize());
    EXPECT_EQ(service.GetNumUsers(), 2);
}

TEST_F(GameSetupServiceTest, PeerMessagesReachTheScriptsFromKnownSendersOnly) {
    JoinBobsGame();
    ASSERT_TRUE(service.Initialize());
    int32_t bobIndex = -1;
    // The position of Bob in the user list is not fixed, so it is looked up; the expected events
    // carry it.
    for (int32_t i = 0; i < service.GetNumUsers(); ++i) {
        GameSetupUserRecord record{};
        service.GetUser(i, &record);
        if (std::string(record.username) == "Bob") bobIndex = i;
    }
    ASSERT_GE(bobIndex, 0);
    const std::string bob = std::to_string(bobIndex);
    // With two users at indices 0 and 1, the one that is not Bob's must be Alice's.
    const std::string alice = std::to_string(1 - bobIndex);
    const int32_t ctrl = CGameSetup::kControlMessage;
    // Longer than an event parameter can be. The sender "Bob", the local flag and three separators
    // take 7 characters and the index takes 1, so 255 - 7 - 1 leaves 247 characters of the text.
    const std::string longText(300, 'z');
    const struct {
        const char* sender;
        int32_t type;
        std::string text;
        std::string expected;  // "" : no event
    } cases[] = {
        {"Bob", ctrl, "pass", "EVENT_NEW_CONTROL_MESSAGE|Bob|0|" + bob + "|pass"},
        {"bob", ctrl, "any case", "EVENT_NEW_CONTROL_MESSAGE|bob|0|" + bob + "|any case"},
        // A tilde marks the local user's own text, whoever relayed it.
        {"Bob", ctrl, "~mine", "EVENT_NEW_CONTROL_MESSAGE|Alice|1|" + alice + "|mine"},
        {"Carol", ctrl, "stranger", ""},
        {"Bob", 7, "other kind", ""},
        // At most the parameter's 255 characters.
        {"Bob", ctrl, longText,
         "EVENT_NEW_CONTROL_MESSAGE|Bob|0|" + bob + "|" + longText.substr(0, 255 - 7 - bob.size())},
    };
    for (const auto& c : cases) {
        // Clearing before each case lets the checks compare the whole log, so an extra event fails
        // as surely as a missing one.
        log.Clear();
        // The text goes in with an explicit length, as data from the network would.
        service.GameSetupMessageReceived(c.sender, c.type, c.text.data(), uint32_t(c.text.size()));
        if (c.expected.empty())
            EXPECT_TRUE(log.events.empty()) << c.text;
        else
            EXPECT_EQ(log.events, std::vector<std::string>{c.expected}) << c.text;
    }

    // The game's chat arrives through the setup's chat stream.
    log.Clear();
    char push[256] = {};
    TagFieldSetString(push, sizeof push, "PUSH", "chat");
    TagFieldSetString(push, sizeof push, "BODY", "N=Bob T=well-played F=0x80");
    Script(push);
    // The voice status may be refreshed meanwhile (on a slow machine): only
    // the chat events count here.
    const auto chats = [&] {
        std::vector<std::string> found;
        // A find that starts at position 0 and must match there is a prefix test, so chat events
        // are collected whatever their parameters are.
        for (const std::string& e : log.events)
            if (e.rfind("EVENT_NEW_CHAT_MESSAGE", 0) == 0) found.push_back(e);
        return found;
    };
    ASSERT_TRUE(PumpUntil([&] { return !chats().empty(); }));
    EXPECT_EQ(chats(), std::vector<std::string>{"EVENT_NEW_CHAT_MESSAGE|Bob|0|" + bob + "|well-played"});

    // A control message goes out on the setup's stream.
    OpenBobsStream();
    service.SendToPeers("kick-off");
    // An assertion, since the next line indexes into `heard`. The payload matches without a
    // trailing zero byte, so the terminator is not part of the message.
    ASSERT_TRUE(BobHears(1));
    EXPECT_EQ(heard[0], std::to_string(ctrl) + " Alice|kick-off");
}

TEST_F(GameSetupServiceTest, UserRecordsGoToTheNamedUserOnly) {
    JoinBobsGame();
    ASSERT_TRUE(service.Initialize());
    // NAME picks the user and the remaining fields, split at the bars, become that user's
    // parameters. BARE has no equals sign and still has to create a key.
    service.StoreUserRecord("NAME=Bob|COLOUR=red|BARE");
    // Nobody called Carol is in the game, so this record must vanish without touching the others;
    // the last loop checks both users for it.
    service.StoreUserRecord("NAME=Carol|COLOUR=blue");
    Quib::GameUser* bobUser = nullptr;
    Quib::List<Quib::GameUser>* users = sessions->GetCurrentGameSession()->GetUserList();
    for (uint32_t i = 0; i < users->GetNumberOfElements(); ++i)
        if (std::string(users->GetElementAt(i)->GetName()) == "Bob") bobUser = users->GetElementAt(i);
    ASSERT_NE(bobUser, nullptr);
    char text[16] = {};
    // The empty default makes a missing key differ from "red", so the comparison cannot pass by
    // accident.
    bobUser->GetUserParameters()->GetString("COLOUR", "", text, sizeof text);
    EXPECT_STREQ(text, "red");
    EXPECT_TRUE(bobUser->GetUserParameters()->KeyExists("BARE"));
    for (uint32_t i = 0; i < users->GetNumberOfElements(); ++i) {
        users->GetElementAt(i)->GetUserParameters()->GetString("COLOUR", "", text, sizeof text);
        EXPECT_STRNE(text, "blue");
    }
}

TEST_F(GameSetupServiceTest, GuestRequestsRunOneAfterAnother) {
    JoinBobsGame();
    ASSERT_TRUE(service.Initialize());
    // Initialising inside a game sends EVENT_GAME_SESSION_CHANGED as well. Left in the log, it
    // would end the wait below before any guest request had finished.
    log.Clear();
    // A guest needs a numbered name such as "Alice(2)". This one is refused before it takes a
    // slot, so slot 0 stays free for the next request.
    service.AddGuest("kid");
    EXPECT_TRUE(game.debug.Printed("CGameSetup::AddGuest: kid is not a guest, not adding"));
    EXPECT_FALSE(service.IsGuestSlotPending(0));

    service.AddGuest("Alice(2)");
    EXPECT_TRUE(service.IsGuestSlotRunning(0));  // started at once
    service.AddGuest("Alice(3)");
    // Removing a guest uses the same queue as adding one. It has to wait behind both additions, or
    // it would try to remove a guest who has not joined yet.
    service.RemoveGuest("Alice(2)");
    EXPECT_TRUE(service.IsGuestSlotPending(1));
    EXPECT_TRUE(service.IsGuestSlotPending(2));
    EXPECT_FALSE(service.IsGuestSlotRunning(1));
    // The change event comes once, after the whole queue has run, and so marks the end of all
    // three requests.
    ASSERT_TRUE(PumpUntil([&] { return log.Saw("EVENT_GAME_SESSION_CHANGED|"); }));
    std::vector<std::string> results;
    // Other events may be mixed into the log, so only the guest results and the change event are
    // kept, in the order they were sent.
    for (const std::string& e : log.events)
        if (e.rfind("EVENT_GUEST_", 0) == 0 || e == "EVENT_GAME_SESSION_CHANGED|") results.push_back(e);
    ASSERT_EQ(results.size(), 4u) << ::testing::PrintToString(log.events);
    // The prefix matches whether a join succeeded or failed: the test is about the order, add,
    // add, remove and then one change event, not about the outcomes.
    EXPECT_EQ(results[0].rfind("EVENT_GUEST_JOIN_GAME_", 0), 0u);
    EXPECT_EQ(results[1].rfind("EVENT_GUEST_JOIN_GAME_", 0), 0u);
    EXPECT_EQ(results[2].rfind("EVENT_GUEST_LEAVE_", 0), 0u);
    EXPECT_EQ(results[3], "EVENT_GAME_SESSION_CHANGED|");
}

TEST_F(GameSetupServiceTest, LeavingBobsGameSilencesItsExit) {
    JoinBobsGame();
    ASSERT_TRUE(service.Initialize());
    service.LeaveGame();
    // Unlike leaving outside a game, this needs an answer from the lobby, so the success arrives
    // some frames later.
    ASSERT_TRUE(PumpUntilSent("EVENT_LEAVE_GAME_SUCCESS|"));
    EXPECT_EQ(sessions->GetCurrentGameSession(), nullptr);
    // Extra frames give a late exit or alert the chance to show up before the log is checked for
    // their absence.
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_FALSE(log.Saw("EVENT_GAME_EXIT|"));
    EXPECT_FALSE(log.Saw("EVENT_GAME_SESSION_ALERT|"));
}

TEST_F(GameSetupServiceTest, TheHostLocksAndStarts) {
    // Alice hosts through the facade's own game manager, which makes her the host. MINSIZE=1 lets
    // her start without a second player.
    ASSERT_GT(GameManagerHostCb(facade->GetGameManagerApi(), "NAME=Home MINSIZE=1 MAXSIZE=2",
                                [](GameManagerRefT*, const LobbyMsgT*, void*) {}, nullptr),
              0);
    ASSERT_TRUE(PumpUntil([&] { return sessions->GetCurrentGameSession() != nullptr; }));
    ASSERT_TRUE(service.Initialize());
    service.LockGame();
    // No frame has run since the first request, so it is still open; the second is turned away
    // with a debug line.
    service.LockGame();
    EXPECT_EQ(game.debug.Count("Lock/Unlock operation already in progress"), 1);
    // Waiting for either outcome ends the test quickly on a failure, and the next check then
    // prints the events.
    ASSERT_TRUE(PumpUntil([&] { return log.Saw("EVENT_LOCK_GAME_SUCCESS|") || log.Saw("EVENT_LOCK_GAME_FAILURE|"); }));
    EXPECT_TRUE(log.Saw("EVENT_LOCK_GAME_SUCCESS|")) << ::testing::PrintToString(log.events);
    EXPECT_TRUE(service.StartGame());
    // A repeated start also answers true, but the single debug line shows that it found the first
    // one still running and did not begin another.
    EXPECT_TRUE(service.StartGame());
    EXPECT_EQ(game.debug.Count("Operation in progress"), 1);
}

}  // namespace
}  // namespace bindtest
