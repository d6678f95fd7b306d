// Invitations between the SDK's user ("Alice") and a second lobby client
// ("Bob") on a real lobby server: the messages each side sees, the
// manager's lists and events, the filters and the failures of requests.
#include <cstdio>
#include <cstdio>
#include <string>
#include <vector>

#include "pellnet/nettick.h"
#include "pellnet/tagfield.h"
#include "quib/core/operation/operation_concrete.h"
#include "quib/lobby/lobby_sort.h"
#include "quib/social/invitation_manager.h"
#include "quib/social/messenger.h"
#include "quib/social/social_links.h"
#include "quib/users/user_manager.h"
#include "tests/quib/login/login_fixture.h"

namespace QuibTest {
namespace {

using namespace Quib;

// The defaulted comparison lets the tests compare whole vectors, which checks the number and the
// order of events along with their content.
struct Event {
    bool incoming;
    int32_t event;
    std::string user;
    bool operator==(const Event&) const = default;
};

class EventRecorder final : public InvitationObserver {
  public:
    void InvitationIncomingEvent(InvitationIncoming* invitation, int32_t event) override {
        // The name is copied at the time of the event, so the record stays good after the
        // invitation has left the manager's lists.
        events.push_back({true, event, invitation->GetUser()->GetName()});
        last = invitation;
    }
    void InvitationOutgoingEvent(InvitationOutgoing* invitation, int32_t event) override {
        events.push_back({false, event, invitation->GetUser()->GetName()});
    }
    std::vector<Event> events;
    InvitationIncoming* last = nullptr;
};

// Collects results in a list, so a request that answers its callback twice is noticed.
class ResultRecorder final : public InvitationResultCallback {
  public:
    void InvitationSucceeded(User*) override { results.push_back(-1); }
    void InvitationFailed(User*, int32_t cause) override { results.push_back(cause); }
    std::vector<int32_t> results;  // -1 success, else the cause
};

// A global, since the session query is a plain function pointer without a context. The value -1
// stands for being in no session, and CurrentSession then returns false.
int32_t g_iSessionId = -1;
bool CurrentSession(int32_t* id) {
    *id = g_iSessionId;
    return g_iSessionId != -1;
}
// Receives the session texts that accepted invitations hand on; SetUp empties it because it
// outlives each test.
std::vector<std::string> g_Sessions;
void TakeSession(const char* session) { g_Sessions.push_back(session); }

class InvitationTest : public LoginTest {
  protected:
    void SetUp() override {
        LoginTest::SetUp();
        g_iSessionId = 42;
        g_Sessions.clear();
        // The session query and the sink are in place before the social modules are installed and
        // the login starts.
        SetCurrentGameSessionQuery(&CurrentSession);
        SetInviteSessionSink(&TakeSession);
        InstallSocialModules();
        StartLogin();
        // The login has to get this far before the manager is fetched and Bob connects.
        ASSERT_TRUE(PumpUntilEvent("WebOffer1"));
        manager = GetInvitationManager();
        ASSERT_NE(manager, nullptr);
        manager->AddObserver(&events);
        ASSERT_TRUE(server.AddAccount("bob", "bobs-pw", "Bob"));
        ASSERT_TRUE(bob.ConnectAndLogin(server.Port(), "bob", "bobs-pw"));
        // Bob's client has no SDK behind it: what he receives is parsed by BobHears, which gets
        // this fixture as its context.
        ASSERT_GT(LobbyApiSetCallback(bob.Lobby(), LOBBYAPI_KIND_LOBBY, &BobHears, this), 0);
    }
    void TearDown() override {
        // The manager is null if SetUp stopped early. The observer is a member of this fixture, so
        // it is taken off before the base teardown runs.
        if (manager != nullptr) manager->RemoveObserver(&events);
        manager = nullptr;
        LoginTest::TearDown();
        // The hooks are cleared last, so they stay answerable while the base teardown ends the
        // session.
        SetCurrentGameSessionQuery(nullptr);
        SetInviteSessionSink(nullptr);
    }

    static void BobHears(LobbyApiRefT*, int32_t, const LobbyMsgT* message, void* context) {
        if (message->uKind != PELL_FOURCC('p', 'r', 'i', 'v')) return;
        auto* test = static_cast<InvitationTest*>(context);
        // The buffer is sized from the message and ends with this call, so the sender and the
        // parameters are copied into strings of the fixture.
        std::vector<char> buffer(InvitationMessageBufferSize(message->pData));
        InvitationMessage parsed;
        if (!ParseInvitationMessage(message->pData, buffer.data(), uint32_t(buffer.size()), &parsed)) return;
        // Kept as the text of the message, such as "[SEND]", which is what the tests compare.
        test->bobHeard.push_back(InvitationMessageText(parsed.iKind));
        test->bobSender = parsed.strSender;
        test->bobParameters = parsed.pParameters;
    }
    // Bob sends an invitation message of `kind` to Alice.
    void BobSends(int32_t kind, const std::string& parameters = "") {
        // The message is nested: TYPE, MESG and PARM form the inner text, which then travels as
        // the single TEXT field of the outer request. Only a SEND carries parameters, so the
        // argument is ignored for other kinds.
        char inner[640] = {};
        TagFieldSetNumber(inner, sizeof inner, "TYPE", int32_t(kInvitationTypeGame));
        TagFieldSetString(inner, sizeof inner, "MESG", InvitationMessageText(kind));
        if (kind == INVITATION_MESSAGE_SEND) TagFieldSetString(inner, sizeof inner, "PARM", parameters.c_str());
        char outer[768] = {};
        TagFieldSetFlags(outer, sizeof outer, "ATTR", 0x01004020);
        TagFieldSetString(outer, sizeof outer, "PRIV", "Alice");
        TagFieldSetString(outer, sizeof outer, "TEXT", inner);
        // Both fields are reused by every message, so they are reset before the request; otherwise
        // the wait would end on the answer to the previous one.
        bobSendCode = 0;
        bobAnswered = false;
        ASSERT_GT(LobbyApiRequestCB(bob.Lobby(), PELL_FOURCC('m', 'e', 's', 'g'), outer,
                                    [](LobbyApiRefT*, const LobbyMsgT* answer, void* context) {
                                        auto* test = static_cast<InvitationTest*>(context);
                                        // The code is stored and not checked here, because a
                                        // refusal is an expected answer in the test of the blocked
                                        // sender.
                                        test->bobSendCode = answer->iCode;
                                        test->bobAnswered = true;
                                    },
                                    this),
                  0);
        ASSERT_TRUE(PumpUntil([&] { return bobAnswered; }));
        // Alice's frames take the message in.
        for (int i = 0; i < 20; ++i) Frame();
    }
    // A 'priv' lobby message pushed to everybody (or to `to`), as from `sender`.
    void PushFrom(const std::string& sender, uint32_t flags, const char* kind, const char* to = nullptr) {
        // Builds the invitation as a receiving client sees it and has the server push it, so the
        // sender needs neither an account nor a connection. Its parameters are fixed to ID=7.
        char inner[256] = {};
        TagFieldSetNumber(inner, sizeof inner, "TYPE", int32_t(kInvitationTypeGame));
        TagFieldSetString(inner, sizeof inner, "MESG", kind);
        TagFieldSetString(inner, sizeof inner, "PARM", "ID=7");
        char body[512] = {};
        TagFieldSetFlags(body, sizeof body, "F", flags);
        TagFieldSetString(body, sizeof body, "N", sender.c_str());
        TagFieldSetString(body, sizeof body, "T", inner);
        char text[1024] = {};
        TagFieldSetString(text, sizeof text, "PUSH", "priv");
        TagFieldSetString(text, sizeof text, "BODY", body);
        if (to != nullptr) TagFieldSetString(text, sizeof text, "TO", to);
        Script(text);
        // A push has no answer to wait for, so a fixed number of frames lets Alice's side take it
        // in.
        for (int i = 0; i < 20; ++i) Frame();
    }
    uint32_t Incoming() { return manager->GetIncomingList(kInvitationTypeGame)->GetNumberOfElements(); }
    uint32_t Outgoing() { return manager->GetOutgoingList(kInvitationTypeGame)->GetNumberOfElements(); }
    User* Bob() { return GetUserManager()->GetUser("Bob"); }

    InvitationManagerConcrete* manager = nullptr;
    EventRecorder events;
    bool bobAnswered = false;
    int32_t bobSendCode = 0;  // the server's answer to Bob's last message
    pellnet::testing::TestClient bob;
    std::vector<std::string> bobHeard;
    std::string bobSender;
    std::string bobParameters;
};

TEST_F(InvitationTest, SentInvitationCarriesTheGameAndWaitsForTheAnswer) {
    ResultRecorder sent;
    // A writable array, since the dictionary is built on the caller's own buffer and not on a
    // literal.
    char text[64] = "MAP=3";
    DictionaryConcrete parameters(text, nullptr);
    ASSERT_NE(manager->SendGameInvitation(Bob(), &parameters, &sent), nullptr);
    // The SENT event comes from within the call, before anything is pumped; the result callback
    // has to wait for the server.
    EXPECT_EQ(events.events, (std::vector<Event>{{false, INVITATION_EVENT_SENT, "Bob"}}));
    ASSERT_TRUE(PumpUntil([&] { return !bobHeard.empty() && !sent.results.empty(); }));
    EXPECT_EQ(bobHeard, (std::vector<std::string>{"[SEND]"}));
    EXPECT_EQ(bobSender, "Alice");
    DictionaryConcrete heard(bobParameters.data(), nullptr);
    // The caller supplied only MAP. The ID is the session number 42 from the query, added to the
    // parameters on the way out.
    EXPECT_EQ(heard.GetInteger("ID", -1), 42);
    EXPECT_EQ(heard.GetInteger("MAP", -1), 3);
    EXPECT_EQ(sent.results, std::vector<int32_t>{-1});
    // A sent invitation stays for its answer.
    for (int i = 0; i < 10; ++i) Frame();
    ASSERT_EQ(Outgoing(), 1u);
    InvitationAbstract* invitation = manager->GetOutgoingList(kInvitationTypeGame)->GetElementAt(0);
    EXPECT_EQ(invitation->GetId(), 42);
    // The answer takes the invitation off the list, so a reference is kept to read its final
    // state.
    RefPtr<InvitationAbstract> kept = invitation;

    events.events.clear();
    BobSends(INVITATION_MESSAGE_ACCEPT);
    // The removal is reported before the answer that caused it, so an observer finds the list
    // already updated when ACCEPTED arrives.
    EXPECT_EQ(events.events, (std::vector<Event>{{false, INVITATION_EVENT_REMOVED, "Bob"},
                                                 {false, INVITATION_EVENT_ACCEPTED, "Bob"}}));
    EXPECT_EQ(kept->GetState(), INVITATION_STATE_ACCEPTED);
    EXPECT_EQ(Outgoing(), 0u);
}

TEST_F(InvitationTest, AnswersOfTheRecipientEndTheOutgoingInvitation) {
    // A decline changes the state, but a busy answer leaves it at OUTGOING: there the event alone
    // tells what happened.
    struct Case {
        int32_t kind;
        int32_t event;
        int32_t state;
    } cases[] = {
        {INVITATION_MESSAGE_DECLINE, INVITATION_EVENT_DECLINED, INVITATION_STATE_DECLINED},
        {INVITATION_MESSAGE_BUSY, INVITATION_EVENT_BUSY, INVITATION_STATE_OUTGOING},
    };
    for (const Case& c : cases) {
        ResultRecorder sent;
        // The second round can invite Bob again because the first answer emptied the list. The
        // parameters may be null.
        manager->SendGameInvitation(Bob(), nullptr, &sent);
        ASSERT_TRUE(PumpUntil([&] { return !sent.results.empty(); }));
        RefPtr<InvitationAbstract> kept = manager->GetOutgoingList(kInvitationTypeGame)->GetElementAt(0);
        events.events.clear();
        BobSends(c.kind);
        EXPECT_EQ(events.events, (std::vector<Event>{{false, INVITATION_EVENT_REMOVED, "Bob"}, {false, c.event, "Bob"}}))
            << c.kind;
        EXPECT_EQ(kept->GetState(), c.state);
        EXPECT_EQ(Outgoing(), 0u);
    }
}

TEST_F(InvitationTest, InvitingAnUnknownUserFailsAndTheInvitationLeaves) {
    ResultRecorder sent;
    // The user manager gives a user object even for a name without an account, so the error only
    // comes from the server.
    manager->SendGameInvitation(GetUserManager()->GetUser("nobody"), nullptr, &sent);
    ASSERT_TRUE(PumpUntil([&] { return !sent.results.empty(); }));
    EXPECT_EQ(sent.results, std::vector<int32_t>{INVITATION_UNKNOWN_USER});
    // The failure is reported before the invitation leaves the list, so the removal is waited for
    // separately.
    ASSERT_TRUE(PumpUntil([&] { return Outgoing() == 0; }));
    EXPECT_EQ(events.events.back(), (Event{false, INVITATION_EVENT_REMOVED, "nobody"}));
}

TEST_F(InvitationTest, InvitingOutsideAGameSessionIsReported) {
    // Overrides the 42 of SetUp, so the query answers that there is no session.
    g_iSessionId = -1;
    ResultRecorder sent;
    manager->SendGameInvitation(Bob(), nullptr, &sent);
    EXPECT_EQ(game.debug.Count("You can only invite if you are part of a game session already."), 1);
}

TEST_F(InvitationTest, ASecondInvitationFromTheSameSenderReplacesTheFirst) {
    BobSends(INVITATION_MESSAGE_SEND, "ID=5");
    ASSERT_EQ(Incoming(), 1u);
    InvitationIncoming* first = manager->GetOldestInvitation(kInvitationTypeGame);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetId(), 5);
    BobSends(INVITATION_MESSAGE_SEND, "ID=6");
    // The old invitation is removed before the new one is announced, and the list holds one entry
    // per sender, here the one with ID=6.
    EXPECT_EQ(events.events, (std::vector<Event>{{true, INVITATION_EVENT_RECEIVED, "Bob"},
                                                 {true, INVITATION_EVENT_REMOVED, "Bob"},
                                                 {true, INVITATION_EVENT_RECEIVED, "Bob"}}));
    ASSERT_EQ(Incoming(), 1u);
    EXPECT_EQ(manager->GetOldestInvitation(kInvitationTypeGame)->GetId(), 6);

    events.events.clear();
    BobSends(INVITATION_MESSAGE_REVOKE);
    // As with answers to outgoing invitations, the removal comes first and its reason second.
    EXPECT_EQ(events.events, (std::vector<Event>{{true, INVITATION_EVENT_REMOVED, "Bob"},
                                                 {true, INVITATION_EVENT_REVOKED, "Bob"}}));
    EXPECT_EQ(Incoming(), 0u);
}

TEST_F(InvitationTest, FiltersAnswerRefusedInvitationsAtOnce) {
    // Busy for games: "[BUSY]", nothing reported.
    manager->SetBusy(kInvitationTypeGame);
    // The repeated call is the one that gets noted; the first is silent.
    manager->SetBusy(kInvitationTypeGame);
    EXPECT_EQ(game.debug.Count("Attempt to set busy when already busy."), 1);
    BobSends(INVITATION_MESSAGE_SEND);
    ASSERT_TRUE(PumpUntil([&] { return !bobHeard.empty(); }));
    EXPECT_EQ(bobHeard, (std::vector<std::string>{"[BUSY]"}));
    // Without this the pushed invitations below would be refused as busy and the list would never
    // fill.
    manager->SetAvailable(kInvitationTypeGame);

    // A full incoming list: "[BUSY]" as well.
    for (int i = 0; i < int(InvitationManagerConcrete::kGameIncomingCapacity); ++i)
        PushFrom("user" + std::to_string(i), 0x01000000, "[SEND]");
    ASSERT_EQ(Incoming(), InvitationManagerConcrete::kGameIncomingCapacity);
    // The pushes went to everybody, Bob's client included, so what he has heard so far is dropped
    // before his own attempt.
    bobHeard.clear();
    BobSends(INVITATION_MESSAGE_SEND);
    ASSERT_TRUE(PumpUntil([&] { return !bobHeard.empty(); }));
    EXPECT_EQ(bobHeard, (std::vector<std::string>{"[BUSY]"}));
    EXPECT_EQ(manager->FindIncoming(Bob(), kInvitationTypeGame), nullptr);
}

// Alice blocks Bob: the server refuses his invitation ('perm'), and one
// that reaches her anyway (pushed as from him) her client declines.
TEST_F(InvitationTest, ABlockedSenderIsRefusedAtTheServerAndDeclined) {
    bool answered = false;
    ASSERT_GT(LobbyApiRequestCB(facade->GetLobbyApi(), PELL_FOURCC('f', 'u', 'p', 'd'), "TAG=BLOCK SET=Bob",
                                [](LobbyApiRefT*, const LobbyMsgT*, void* done) { *static_cast<bool*>(done) = true; },
                                &answered),
              0);
    // Two things are awaited: the server's answer to the update, and Alice's own client seeing Bob
    // as blocked, which the second half of the test needs.
    ASSERT_TRUE(PumpUntil([&] { return answered && Bob()->IsBlocked(); }));
    BobSends(INVITATION_MESSAGE_SEND);
    EXPECT_EQ(bobSendCode, int32_t(PELL_FOURCC('p', 'e', 'r', 'm')));
    // Addressed to Alice alone, so Bob doesn't hear the push itself and her "[DECL]" is the only
    // message he gets.
    PushFrom("Bob", 0x01000000, "[SEND]", "Alice");
    ASSERT_TRUE(PumpUntil([&] { return !bobHeard.empty(); }));
    EXPECT_EQ(bobHeard, (std::vector<std::string>{"[DECL]"}));
    EXPECT_TRUE(events.events.empty());
    EXPECT_EQ(Incoming(), 0u);
}

TEST_F(InvitationTest, MessagesWithoutTheInvitationFlagAreIgnored) {
    PushFrom("carl", 0x80, "[SEND]");
    EXPECT_TRUE(events.events.empty());
    // The flag is right this time but the kind is unknown, and that is enough to drop the message.
    PushFrom("carl", 0x01000000, "[HUH?]");
    EXPECT_TRUE(events.events.empty());
    // The same sender with the flag and a known kind gets through, which shows that the earlier
    // pushes failed for the stated reasons and not on the way.
    PushFrom("carl", 0x01000000, "[SEND]");
    EXPECT_EQ(events.events, (std::vector<Event>{{true, INVITATION_EVENT_RECEIVED, "carl"}}));
}

TEST_F(InvitationTest, AcceptingHandsTheSessionOnAndEndsTheInvitation) {
    BobSends(INVITATION_MESSAGE_SEND, "ID=77");
    InvitationIncoming* invitation = manager->GetOldestInvitation(kInvitationTypeGame);
    ASSERT_NE(invitation, nullptr);
    ResultRecorder accepted;
    ASSERT_NE(invitation->Accept(&accepted), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return !bobHeard.empty() && !accepted.results.empty(); }));
    EXPECT_EQ(bobHeard, (std::vector<std::string>{"[ACPT]"}));
    EXPECT_EQ(accepted.results, std::vector<int32_t>{-1});
    // The sink gets the ID of the invitation's parameters as text: ID=77 becomes "77".
    EXPECT_EQ(g_Sessions, std::vector<std::string>{"77"});
    // The result comes first and the invitation leaves the list afterwards, hence the second wait.
    ASSERT_TRUE(PumpUntil([&] { return Incoming() == 0; }));
    EXPECT_EQ(events.events.back(), (Event{true, INVITATION_EVENT_REMOVED, "Bob"}));
}

TEST_F(InvitationTest, LeavingTheGameRevokesTheOutgoingInvitationsAndTheUserSeesThem) {
    ResultRecorder sent;
    manager->SendGameInvitation(Bob(), nullptr, &sent);
    // A revoke takes invitations whose send has ended, its operation included
    // (the answer comes a frame before the operation ends).
    ASSERT_TRUE(PumpUntil([&] {
        InvitationAbstract* outgoing = manager->FindOutgoing(Bob(), kInvitationTypeGame);
        return !sent.results.empty() && outgoing != nullptr && outgoing->IsIdle();
    }));
    EXPECT_TRUE(Bob()->IAmInvitingToGame());
    EXPECT_FALSE(Bob()->IsInvitingMeToGame());
    // Drops the "[SEND]" Bob heard earlier, so that the wait below ends on the revocation.
    bobHeard.clear();
    manager->RevokeOutgoing(kInvitationTypeGame);
    ASSERT_TRUE(PumpUntil([&] { return !bobHeard.empty() && Outgoing() == 0; }));
    EXPECT_EQ(bobHeard, (std::vector<std::string>{"[REVK]"}));
    EXPECT_FALSE(Bob()->IAmInvitingToGame());

    // Bob's own invitation is the user's incoming one.
    BobSends(INVITATION_MESSAGE_SEND, "ID=5");
    EXPECT_TRUE(Bob()->IsInvitingMeToGame());
    EXPECT_EQ(Bob()->GetIncomingGameInvitation()->GetParameters()->GetInteger("ID", -1), 5);
}

TEST_F(InvitationTest, MisusedRequestsFailAtOnce) {
    BobSends(INVITATION_MESSAGE_SEND);
    InvitationAbstract* incoming = manager->FindIncoming(Bob(), kInvitationTypeGame);
    ASSERT_NE(incoming, nullptr);
    ResultRecorder first, second;
    // Sending belongs to outgoing invitations. The call returns null and leaves a debug note, and
    // `first` gets no result from it, as the single entry checked below shows.
    EXPECT_EQ(incoming->Send(&first), nullptr);
    EXPECT_EQ(game.debug.Count("Invalid operation for current context."), 1);
    ASSERT_NE(incoming->Decline(false, &first), nullptr);
    // The decline is still under way, so the second request is turned down within the call: no
    // operation, and INVITATION_PENDING for its own callback. The first request isn't disturbed.
    EXPECT_EQ(incoming->Accept(&second), nullptr);
    EXPECT_EQ(second.results, std::vector<int32_t>{INVITATION_PENDING});
    ASSERT_TRUE(PumpUntil([&] { return !first.results.empty(); }));
    EXPECT_EQ(first.results, std::vector<int32_t>{-1});
    ASSERT_TRUE(PumpUntil([&] { return !bobHeard.empty(); }));
    EXPECT_EQ(bobHeard, (std::vector<std::string>{"[DECL]"}));
}

TEST_F(InvitationTest, AnUnansweredRequestTimesOutAfterTwentySeconds) {
    BobSends(INVITATION_MESSAGE_SEND);
    InvitationIncoming* invitation = manager->GetOldestInvitation(kInvitationTypeGame);
    ASSERT_NE(invitation, nullptr);
    ResultRecorder accepted;
    Operation* operation = invitation->Accept(&accepted);
    ASSERT_NE(operation, nullptr);
    auto* concrete = static_cast<OperationConcrete*>(operation);
    // The unsigned difference is read as a signed one, so it stays right when the millisecond
    // counter wraps. The range allows for up to a second passing since the request was made.
    const int32_t left = int32_t(concrete->GetDeadline() - uint32_t(NetConnElapsed()));
    EXPECT_GT(left, 19000);
    EXPECT_LE(left, 20000);
    // The deadline passes before the server's answer is read.
    concrete->GetStrategy()->OperationTimeout(operation);
    EXPECT_EQ(accepted.results, std::vector<int32_t>{INVITATION_TIMED_OUT});
    operation->Cancel();
    // These frames let the late answer arrive. It must neither report a second result nor hand on
    // the session.
    for (int i = 0; i < 50; ++i) Frame();
    EXPECT_EQ(accepted.results, std::vector<int32_t>{INVITATION_TIMED_OUT});
    EXPECT_TRUE(g_Sessions.empty());
    EXPECT_EQ(Incoming(), 0u);
}

TEST_F(InvitationTest, TheOldestSkipsHeldAndBusyInvitations) {
    PushFrom("carl", 0x01000000, "[SEND]");
    PushFrom("dora", 0x01000000, "[SEND]");
    PushFrom("emil", 0x01000000, "[SEND]");
    InvitationIncoming* carl = manager->GetOldestInvitation(kInvitationTypeGame);
    ASSERT_NE(carl, nullptr);
    EXPECT_STREQ(carl->GetUser()->GetName(), "carl");
    // A held invitation stays in the list, but the search for the oldest passes over it.
    carl->SetHeld();
    InvitationIncoming* dora = manager->GetOldestInvitation(kInvitationTypeGame);
    EXPECT_STREQ(dora->GetUser()->GetName(), "dora");
    // The result callback is optional. With an answer under way Dora's invitation is passed over
    // too, which leaves Emil's.
    ASSERT_NE(dora->Accept(nullptr), nullptr);
    EXPECT_STREQ(manager->GetOldestInvitation(kInvitationTypeGame)->GetUser()->GetName(), "emil");

    // Declining everything leaves the held one alone.
    manager->DeclineAndRevokeAll(kInvitationTypeGame, false);
    // Null although the list isn't empty: Carl's invitation is held and the other two are still
    // being answered.
    EXPECT_EQ(manager->GetOldestInvitation(kInvitationTypeGame), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return Incoming() == 1; }));
    EXPECT_EQ(manager->FindIncoming(GetUserManager()->GetUser("carl"), kInvitationTypeGame), carl);
    carl->ClearHeld();
    // Clearing the hold makes the same invitation eligible again; it kept its place meanwhile.
    EXPECT_EQ(manager->GetOldestInvitation(kInvitationTypeGame), carl);
}

// The lobby's invitation rule puts the users who invite the local user to
// a game before the others, whatever their names; ties go by name.
TEST_F(InvitationTest, TheLobbysInvitationRuleOrdersInvitingUsersFirst) {
    // This local `bob` hides the fixture's client of the same name; BobSends still uses the
    // member.
    LobbyUserT anna = {}, bob = {};
    snprintf(anna.strPersona, sizeof anna.strPersona, "Anna");
    snprintf(bob.strPersona, sizeof bob.strPersona, "Bob");
    LobbySortByInvitation rule;
    EXPECT_STREQ(rule.GetLabel(), "QUIB_LOB_SBI");
    // Nobody is inviting yet, so the names decide and Anna comes before Bob.
    EXPECT_LT(rule.Compare(true, &anna, &bob), 0);
    BobSends(INVITATION_MESSAGE_SEND, "ID=7");
    ASSERT_TRUE(Bob()->IsInvitingMeToGame());
    // The same pair turns round once Bob's invitation has arrived, and the swapped arguments below
    // must give the opposite sign.
    EXPECT_GT(rule.Compare(true, &anna, &bob), 0);
    EXPECT_LT(rule.Compare(true, &bob, &anna), 0);
    // With false as the first argument the order is reversed, so the inviting user goes behind the
    // other.
    EXPECT_LT(rule.Compare(false, &anna, &bob), 0);
}

}  // namespace
}  // namespace QuibTest
