// The invite service against a real lobby server: an accepted invitation
// carried to a joined game (or to a failure), the flow's reset after either,
// and the invitation manager's events as the scripts hear them.
#include "kiv/script/runtime/kiv_runtime.h"
#include "kiv/script/value/kiv_delayed_release.h"
#include "quib/login/login_slot_abstract.h"
#include "quib/social/invitation_manager.h"
#include "quibinterface/common/adaptors/invite_adaptor.h"
#include "quibinterface/common/c_invite.h"
#include "tests/quib/lobby/games/games_fixture.h"
#include "tests/quibinterface/common/lobby/lobby_service_fixture.h"

namespace bindtest {
namespace {

// Drives the invite service through the calls its observers would make, with an event log for what
// the scripts get. The service is initialised in SetUp, so each test begins with an idle flow.
class InviteServiceTest : public QuibTest::LobbyGamesTest {
  protected:
    void InstallMoreModules() override { Quib::InstallInvitationManager(); }
    void SetUp() override {
        LobbyGamesTest::SetUp();
        ASSERT_NE(KivInitializeAllocator(256 * 1024, 256 * 1024, 256 * 1024, 256 * 1024), nullptr);
        adaptor = new InviteAdaptor();
        adaptor->SetServiceInterface(&service);
        service.Initialize();
    }
    void TearDown() override {
        // The service ends before the adaptor lets go of it, and queued script values are flushed
        // while the allocator that holds them is still there.
        service.Terminate();
        adaptor->ClearServiceInterface();
        KivDelayedRelease::Flush();
        KivShutdownAllocator();
        LobbyGamesTest::TearDown();
    }
    // The login slot tells its observers that the user accepted `text`.
    void Accept(const std::string& text, bool sameConsole = false) {
        // Calls the service directly with login slot 0, so no system invitation is needed to start
        // the flow.
        service.InviteAccepted(Quib::GetLoginSlotAbstract(0), text.c_str(), sameConsole);
    }
    bool PumpUntilEvent(const std::string& event) {
        return PumpUntil([&] { return log.Saw(event); });
    }

    zqtest::KivHost host;
    EventLog log;
    CInvite service;
    InviteAdaptor* adaptor = nullptr;
};

TEST_F(InviteServiceTest, AnAcceptedInvitationIsAnnouncedWithItsController) {
    Accept("1234");
    // The zero is the controller of the accepting user. The comparison takes in the whole log, so
    // nothing else may be sent at this stage.
    EXPECT_EQ(log.events, std::vector<std::string>{"EVENT_INVITE_ACCEPT|0"});
    EXPECT_EQ(service.GetAcceptedControllerId(), 0);
    EXPECT_STREQ(service.GetAcceptedUserName(), "Alice");
    // On the same console the event carries the session name in place of the controller.
    Accept("a-session-name-of-the-other-console", true);
    EXPECT_EQ(log.events.back(), "EVENT_INVITE_ACCEPT_SAME_CONSOLE|a-session-name-of-the-other-console");
}

TEST_F(InviteServiceTest, TheInvitedGameIsFoundAndJoinedAndTheFlowStartsAfresh) {
    // The result is the game's identifier in the lobby; a value of zero or below means hosting
    // failed.
    const int32_t game = Hosts("Bob");
    ASSERT_GT(game, 0);
    // The invitation's text is the game's number in decimal, which the service then searches for.
    Accept(std::to_string(game));
    service.JoinGameSession();
    ASSERT_TRUE(PumpUntilEvent("EVENT_INVITE_GAME_JOIN_SUCCESS|0")) << ::testing::PrintToString(log.events);
    ASSERT_NE(sessions->GetCurrentGameSession(), nullptr);
    // Once an outcome has been sent, the accepted user is forgotten: -1 and an empty name are the
    // idle state, ready for another invitation.
    EXPECT_EQ(service.GetAcceptedControllerId(), -1);
    EXPECT_STREQ(service.GetAcceptedUserName(), "");

    // Accepting the game the user is already in succeeds at once when the
    // lobby login slot holds its session; otherwise the user leaves it first.
    log.Clear();
    Accept(std::to_string(game));
    service.JoinGameSession();
    // Waits for whatever event follows the acceptance, so a failed join shows up as a wrong event
    // below and not as a timeout.
    ASSERT_TRUE(PumpUntil([&] { return !log.events.empty() && log.events.back() != "EVENT_INVITE_ACCEPT|0"; }));
    EXPECT_EQ(log.events.back(), "EVENT_INVITE_GAME_JOIN_SUCCESS|0");
}

TEST_F(InviteServiceTest, AGameThatCannotBeFoundFailsTheJoin) {
    // One text is a number that no game here has, the other is not a number at all. Both must end
    // in the same failure.
    for (const char* text : {"999", "a-session-nobody-has"}) {
        // Without this, the failure from the first round would satisfy the second round's wait.
        log.Clear();
        Accept(text);
        service.JoinGameSession();
        ASSERT_TRUE(PumpUntilEvent("EVENT_INVITE_GAME_JOIN_FAILED|QUIB_GAME_UNAVAILABLE")) << text;
        EXPECT_EQ(service.GetAcceptedControllerId(), -1);
    }
}

TEST_F(InviteServiceTest, AGameWithGuestsWaitsForTheirSignInWhichThisPlatformNeverGives) {
    Accept("77");
    // The search's answer, as the lobby gives it for a game that expects
    // one guest from this console.
    char text[256] = "IDENT=77 HOST=Bob MAXSIZE=4";
    // Sets the nested PARAMS field through the tag field helper, so that its own equals sign is
    // encoded as part of the value.
    TagFieldSetString(text, sizeof text, "PARAMS", "GUESTS=1");
    Quib::MemoryStrategy* memory = Quib::GetDefaultMemoryStrategy();
    Quib::RefPtr<Quib::List<Quib::GameSessionSummary>> games =
        Quib::AutoRelease(new (__FILE__, __LINE__, 0, memory) Quib::List<Quib::GameSessionSummary>(1, memory));
    Quib::RefPtr<Quib::GameSessionSummary> summary =
        Quib::AutoRelease(new (__FILE__, __LINE__, 0, memory) Quib::GameSessionSummaryConcrete(text));
    games->AddElement(summary);
    // The result is handed over directly, so the test does not depend on a lobby search or on a
    // real game with guests.
    service.LobbySearchGameResult(games);
    EXPECT_EQ(service.GetGuestCount(), 1u);
    EXPECT_TRUE(service.IsGuestSignInPending());
    EXPECT_EQ(log.events.size(), 1u);  // only the acceptance so far
    // Closing the sign-in screen with no guest signed in ends the wait as a failure, and the
    // pending mark has to go with it.
    service.HudClosed();
    EXPECT_EQ(log.events.back(), "EVENT_INVITE_GAME_JOIN_FAILED|QUIB_INSUFFICIENT_GUESTS");
    EXPECT_FALSE(service.IsGuestSignInPending());
}

TEST_F(InviteServiceTest, CancellingTheJoinSendsNothing) {
    const int32_t game = Hosts("Bob");
    ASSERT_GT(game, 0);
    Accept(std::to_string(game));
    // Drops the acceptance event, so that an empty log at the end speaks for the join alone.
    log.Clear();
    service.JoinGameSession();
    service.CancelJoinGameSession();
    // The condition is never true, so this pumps for the whole limit and gives a cancelled search
    // or join time to report if it still could.
    PumpUntil([] { return false; }, 200);
    EXPECT_TRUE(log.events.empty());
    EXPECT_EQ(service.GetAcceptedControllerId(), -1);
}

TEST_F(InviteServiceTest, InvitationEventsMapToTheirScriptEvents) {
    // The same kind can mean different things by direction: kind 1 is a revocation when incoming
    // and sends nothing when outgoing. Kind 5 has no event here either.
    struct Case {
        bool incoming;
        int32_t kind;
        const char* event;  // "" sends nothing
    };
    const Case cases[] = {
        {true, 0, "EVENT_GAME_INVITE_RECEIVED|"}, {true, 1, "EVENT_GAME_INVITE_REVOKED|"},
        {false, 2, "EVENT_GAME_INVITE_DECLINED|"}, {false, 3, "EVENT_GAME_INVITE_ACCEPTED|"},
        {false, 4, "EVENT_GAME_INVITE_BUSY|"},     {false, 1, ""},
        {true, 5, ""},
    };
    // The invitation passed is null, so the mapping must rest on the direction and the kind alone.
    for (const Case& c : cases) {
        log.Clear();
        if (c.incoming)
            service.InvitationIncomingEvent(nullptr, c.kind);
        else
            service.InvitationOutgoingEvent(nullptr, c.kind);
        // An empty expected string turns into an empty list, which demands that nothing was sent.
        EXPECT_EQ(log.events, *c.event ? std::vector<std::string>{c.event} : std::vector<std::string>{})
            << c.incoming << " " << c.kind;
    }
}

TEST_F(InviteServiceTest, TheManagerSwitchesAreForwardedWhileItExists) {
    EXPECT_TRUE(service.IsUsingInvitationManager());
    service.SetBusy();
    // Asks the manager itself, to show that the call went through the service and was not just
    // remembered there.
    EXPECT_TRUE(Quib::GetInvitationManager()->IsBusy(Quib::kInvitationTypeGame));
    service.SetAvailable();
    EXPECT_FALSE(Quib::GetInvitationManager()->IsBusy(Quib::kInvitationTypeGame));
    // No invitation has come in, so the sender is an empty string; declining and revoking with
    // nothing to act on must simply return.
    EXPECT_STREQ(service.GetOldestInvitationSender(), "");
    service.DeclineAndRevokeInvitations();
}

}  // namespace
}  // namespace bindtest
