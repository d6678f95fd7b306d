// The user service over the SDK's user manager and the lobby server: user
// slots, attributes by name or statistic, lookups of the local user, the
// invite-sender check, and game invitations through the invitation manager
// or, with it switched off, through the network library's game manager.
#include "quibinterface/common/c_user.h"

#include <functional>
#include "pellnet/gamemanager.h"
#include "pellnet/lobbyapi.h"
#include "pellnet/tagfield.h"
#include "quib/lobby/lobby_install.h"
#include "quib/social/invitation_game.h"
#include "quib/social/invitation_manager.h"
#include "quib/social/social_links.h"
#include "quib/users/user_concrete.h"
#include "quib/users/user_manager_concrete.h"
#include "tests/quibinterface/common/account/front_end_fixture.h"

namespace QuibTest {
namespace {

using namespace Quib;

// The fixture runs the service for the local user, Alice, while bob is a second client on the same
// server who can send invitations and hear the answers. Tests that need only a user's data fill in
// the record directly through Known, and the others let requests travel through the server and
// pump until the event or state appears.
class UserServiceTest : public FrontEndTest {
  protected:
    // Users fetch their records through the lobby; its setup completes at once.
    void InstallMoreModules() override {
        Quib::InstallLobbyModules();
        // Set after InstallLobbyModules, so that this factory is the one left in place for the
        // lobby setup.
        Quib::SetGroupModuleFactory(Quib::GroupModuleId::LobbySetup, Quib::GroupModuleFactory{&CreateLobbySetup});
    }
    void SetUp() override {
        FrontEndTest::SetUp();
        // The account must exist before bob logs in, and both need the server that the base SetUp
        // has prepared. The service is initialized last, with the log already attached.
        ASSERT_TRUE(server.AddAccount("bob@example.org", "pw", "bob"));
        ASSERT_TRUE(bob.ConnectAndLogin(server.Port(), "bob@example.org", "pw"));
        log.Attach(service);
        service.Initialize();
    }
    void TearDown() override {
        service.Terminate();
        service.ClearAdaptor();
        FrontEndTest::TearDown();
    }
    // Gives a user a complete record without asking the server. The text is built as the lobby
    // would send it, for example "UID=7 PERS=frank REP=42", parsed into a LobbyUserT and stored on
    // the user. Every user made here shares UID 7, so tests must tell them apart by name.
    UserConcrete* Known(const char* name, const std::string& extra) {
        auto* manager = static_cast<UserManagerConcrete*>(GetUserManager());
        UserConcrete* user = manager->GetUser(name, true);
        const std::string text = std::string("UID=7 PERS=") + name + " " + extra;
        LobbyUserT record;
        LobbyApiExtractUserRecord(&record, text.c_str());
        user->SetLobbyUserInfo(&record);
        return user;
    }
    // Returns the value with its type prefix, or an empty string when the service sets nothing.
    // The attribute is taken by value so that a temporary can be passed and still have an address
    // to hand on.
    std::string Attribute(const char* user, GivenValue attribute) {
        RecordingValue out;
        service.GetAttribute(user, &attribute, &out);
        return out.value;
    }

    pellnet::testing::TestClient bob;
    EventLog log;
    CUser service;
};

TEST_F(UserServiceTest, AttributesAreAnsweredByNameInAnyCase) {
    // LOCL packs two letters into one number, the first in the higher byte: 'D' is 0x44 and 'E' is
    // 0x45, which gives 0x4445, or 17477. The service must turn this back into "DE".
    UserConcrete* frank = Known("frank", "COLR=0x102030 LOCL=" + std::to_string(('D' << 8) | 'E') + " REP=42 GID=9");
    struct Case {
        const char* attribute;
        std::string expected;
    };
    // The stored REP=42 comes back as a float and GID=9 as the integer GAME. A rank that the
    // record does not hold is answered with a dash, whereas an unknown attribute leaves the value
    // unset. Colour, level and ping are compared with the user's own getters, so the test does not
    // fix their numbers.
    for (const Case& c : {Case{"COUNTRY", "s:DE"}, Case{"country", "s:DE"}, Case{"REP", "f:42"}, Case{"GAME", "i:9"},
                          Case{"RANK", "s:-"}, Case{"rank", "s:-"}, Case{"Rank", "s:-"},
                          Case{"USERCOLOR", Typed(frank->GetUserColour())}, Case{"LEVEL", Typed(frank->GetLevel())},
                          Case{"PING", Typed(frank->GetLatencyCategory())}, Case{"NOSUCH", ""}}) {
        EXPECT_EQ(Attribute("frank", GivenValue::Text(c.attribute)), c.expected) << c.attribute;
    }
}

TEST_F(UserServiceTest, AnEmptyNameIsTheLocalUser) {
    RecordingValue byName, local;
    GivenValue country = GivenValue::Text("COUNTRY");
    service.GetAttribute("Alice", &country, &byName);
    service.GetAttribute(nullptr, &country, &local);
    EXPECT_EQ(local.value, byName.value);
    // The value must be written exactly once, so a default followed by the real answer would fail
    // here.
    EXPECT_EQ(local.sets, 1);
    EXPECT_EQ(service.GetCommunicationLevel(), CUser::kLevelAllowed);
    EXPECT_EQ(service.GetMultiPlayerGameLevel(), CUser::kLevelAllowed);
}

TEST_F(UserServiceTest, NineSlotLoadsFillEightSlotsAndTheNinthIsRefused) {
    const char* names[] = {"u0", "u1", "u2", "u3", "u4", "u5", "u6", "u7", "u8"};
    for (uint32_t i = 0; i < 8; ++i) {
        Known(names[i], "LOCL=" + std::to_string(('D' << 8) | 'E') + " REP=1");
        // Slots are handed out in ascending order, so the user at index i lands in slot i.
        EXPECT_EQ(service.LoadUserAttributesSlot(names[i]), i);
    }
    game.debug.Clear();
    // A full table is signalled by returning kMaxSlots, one past the last valid slot, along with
    // one report. Callers must check for it before using the result as a slot index.
    EXPECT_EQ(service.LoadUserAttributesSlot(names[8]), IUser::kMaxSlots);
    EXPECT_EQ(game.debug.Count("No user slots free"), 1);
    for (uint32_t i = 0; i < 8; ++i) EXPECT_STREQ(service.GetSlotUser(i)->GetName(), names[i]);
    // Users with their information loaded report success with their slot at once.
    EXPECT_EQ(log.events.front(), "EVENT_USER_LOAD_SUCCESS:0");
    EXPECT_EQ(log.events.back(), "EVENT_USER_LOAD_SUCCESS:7");

    service.ReleaseSlot(3);
    // A slot can be freed by its index or by its user's name; u5 sits in slot 5, so both ways are
    // covered.
    service.TerminateUser("u5");
    EXPECT_EQ(service.GetSlotUser(3), nullptr);
    EXPECT_EQ(service.GetSlotUser(5), nullptr);
    // Slots 3 and 5 are both free now, and the lower one is taken.
    EXPECT_EQ(service.LoadUserAttributesSlot("u8"), 3u);
}

TEST_F(UserServiceTest, AnEmptySlotAnswersADash) {
    // Slots 0 and 7 are the ends of the valid range and merely empty, while 8 and -1 lie outside
    // it. All four get the same dash, so an index out of range is handled like an empty slot.
    for (int32_t slot : {0, 7, 8, -1}) {
        RecordingValue out;
        GivenValue level = GivenValue::Text("LEVEL");
        service.GetAttributeSlot(slot, &level, &out);
        EXPECT_EQ(out.value, "s:-") << slot;
    }
}

TEST_F(UserServiceTest, AUserWithoutInformationIsFetchedIntoItsSlot) {
    auto* manager = static_cast<UserManagerConcrete*>(GetUserManager());
    // Dropping the cached record forces the load to go to the server. Without this the user might
    // already have its information and report success at once instead of the caching event.
    manager->GetUser("bob", true)->Uncache();
    const uint32_t slot = service.LoadUserAttributesSlot("bob");
    EXPECT_EQ(log.events, std::vector<std::string>{"EVENT_USER_CACHING:" + std::to_string(slot)});
    ASSERT_TRUE(PumpUntil([&] { return static_cast<UserConcrete*>(service.GetSlotUser(slot))->HasLobbyUserInfo(); }));
    // The slot is assigned before the outcome is known, so the failure event that follows can name
    // it.
    const uint32_t missing = service.LoadUserAttributesSlot("nobody");
    ASSERT_TRUE(PumpUntilSent(log, "EVENT_USER_LOAD_FAILURE:" + std::to_string(missing)));
}

TEST_F(UserServiceTest, TheInviteSenderCheckReportsTheName) {
    bool stored = false;
    // Puts carol on the local user's block list on the server. The flag becomes true only for a
    // reply with code 0, so a refused update ends in a failed wait rather than in a misleading
    // check below.
    ASSERT_GT(LobbyApiRequestCB(facade->GetLobbyApi(), PELL_FOURCC('f', 'u', 'p', 'd'), "TAG=BLOCK SET=carol",
                                [](LobbyApiRefT*, const LobbyMsgT* m, void* c) { *static_cast<bool*>(c) = m->iCode == 0; },
                                &stored),
              0);
    ASSERT_TRUE(PumpUntil([&] { return stored; }));
    service.CheckInviteSender("bob");
    ASSERT_TRUE(PumpUntilSent(log, "EVENT_USER_INVITE_CHECK_SUCCESS:bob"));
    service.CheckInviteSender("carol");
    ASSERT_TRUE(PumpUntilSent(log, "EVENT_USER_INVITE_CHECK_FAILURE:carol"));
    // A second check while one runs is reported.
    game.debug.Clear();
    service.CheckInviteSender("bob");
    service.CheckInviteSender("bob");
    EXPECT_EQ(game.debug.Count("Can't start a 2nd operation while the first is in progress..."), 1);
    // The log is not cleared in this test, so the three events are one from the first check of bob
    // and one from each of the two calls above. The second call is reported, but it still gets its
    // answer.
    ASSERT_TRUE(PumpUntil([&] { return log.Count("EVENT_USER_INVITE_CHECK_SUCCESS:bob") == 3; }));
}

TEST_F(UserServiceTest, WithoutAnInvitationOrAGameEveryInvitationRequestFails) {
    struct Case {
        void (*call)(CUser&);
        const char* event;
    };
    // Inviting needs a game session to invite to; answering needs an invitation.
    for (Case c : {Case{[](CUser& s) { s.SendGameInvite("bob", "hi", nullptr, nullptr); }, "EVENT_USER_INVITE_FAILURE"},
                   Case{[](CUser& s) { s.RevokeGameInvite("bob"); }, "EVENT_USER_INVITE_REVOKE_FAILURE"},
                   Case{[](CUser& s) { s.AcceptGameInvite("bob"); }, "EVENT_USER_INVITE_ACCEPT_FAILURE"},
                   Case{[](CUser& s) { s.DeclineGameInvite("bob"); }, "EVENT_USER_INVITE_DECLINE_FAILURE"}}) {
        log.Clear();
        game.debug.Clear();
        c.call(service);
        EXPECT_EQ(log.events, std::vector<std::string>{c.event});
    }
    // Sent again because the loop cleared the reports after its own send; only this call's report
    // is counted.
    service.SendGameInvite("bob", "hi", nullptr, nullptr);
    EXPECT_EQ(game.debug.Count("You can only invite if you are part of a game session already."), 1);
    EXPECT_FALSE(service.IsInvitingMeToGame("bob"));
    EXPECT_FALSE(service.IAmInvitingToGame("bob"));
    RecordingObject invitation;
    service.GetGameInvitation("bob", &invitation, nullptr);
    // Without an invitation only VALID is written, as false. The null tag list is accepted too.
    EXPECT_EQ(invitation.fields, (Record{{"VALID", "b:0"}}));
}

TEST_F(UserServiceTest, AnIncomingInvitationIsSeenReadAndDeclined) {
    std::vector<std::string> bobHeard;
    ASSERT_GT(LobbyApiSetCallback(
                  bob.Lobby(), LOBBYAPI_KIND_LOBBY,
                  [](LobbyApiRefT*, int32_t, const LobbyMsgT* message, void* heard) {
                      // Other kinds of lobby message reach this callback as well and are skipped.
                      // For a private message the buffer is sized from the message itself before
                      // parsing, and only the text of its kind is kept, such as "[DECL]".
                      if (message->uKind != PELL_FOURCC('p', 'r', 'i', 'v')) return;
                      std::vector<char> buffer(InvitationMessageBufferSize(message->pData));
                      InvitationMessage parsed;
                      if (ParseInvitationMessage(message->pData, buffer.data(), uint32_t(buffer.size()), &parsed))
                          static_cast<std::vector<std::string>*>(heard)->push_back(InvitationMessageText(parsed.iKind));
                  },
                  &bobHeard),
              0);
    // Bob invites Alice to his ranked game with two settings and a map.
    char inner[640] = {};
    // The invitation is nested: its type, kind and parameters are written as fields of the inner
    // text, which then travels as the single TEXT field of the outer message to Alice. The outer
    // buffer is larger because it holds the inner text and its own fields.
    TagFieldSetNumber(inner, sizeof inner, "TYPE", int32_t(kInvitationTypeGame));
    TagFieldSetString(inner, sizeof inner, "MESG", InvitationMessageText(INVITATION_MESSAGE_SEND));
    TagFieldSetString(inner, sizeof inner, "PARM", "ID=5 RK=1 GS=3,4 MAP=north");
    char outer[768] = {};
    TagFieldSetFlags(outer, sizeof outer, "ATTR", 0x01004020);
    TagFieldSetString(outer, sizeof outer, "PRIV", "Alice");
    TagFieldSetString(outer, sizeof outer, "TEXT", inner);
    ASSERT_GT(LobbyApiRequestCB(bob.Lobby(), PELL_FOURCC('m', 'e', 's', 'g'), outer, nullptr, nullptr), 0);
    // The request has no callback, so arrival is noticed by polling the service. The check after
    // it makes sure the direction is kept apart: an invitation from bob is not one sent to him.
    ASSERT_TRUE(PumpUntil([&] { return service.IsInvitingMeToGame("bob"); }));
    EXPECT_FALSE(service.IAmInvitingToGame("bob"));

    RecordingObject invitation;
    // MAP is among the parameters bob sent and NONE is not. A tag that is asked for but absent is
    // still written, as an empty text.
    GivenStrings tags({"MAP", "NONE"});
    service.GetGameInvitation("bob", &invitation, &tags);
    Record expected{{"RANKED", "i:1"}, {"MAP", "s:north"}, {"NONE", "s:"}, {"VALID", "b:1"}};
    // All sixteen game settings are written whatever the number sent. From "GS=3,4" come GS0 = 3
    // and GS1 = 4, and GS2 to GS15 are filled with 0.
    for (int i = 0; i < 16; ++i) expected["GS" + std::to_string(i)] = i == 0 ? "i:3" : i == 1 ? "i:4" : "i:0";
    EXPECT_EQ(invitation.fields, expected);

    log.Clear();
    service.DeclineGameInvite("bob");
    ASSERT_TRUE(PumpUntilSent(log, "EVENT_USER_INVITE_DECLINE_SUCCESS"));
    // The success event does not prove that bob has heard the answer, so the test waits for his
    // message and for the invitation to disappear on this side.
    ASSERT_TRUE(PumpUntil([&] { return !bobHeard.empty() && !service.IsInvitingMeToGame("bob"); }));
    EXPECT_EQ(bobHeard, std::vector<std::string>{"[DECL]"});
}

TEST_F(UserServiceTest, FriendshipAndChangesComeFromTheUserManager) {
    EXPECT_FALSE(service.IsFriend("bob"));
    game.debug.Clear();
    EXPECT_FALSE(service.IsFriend(nullptr));
    EXPECT_EQ(game.debug.Count("User is not available"), 1);
    User* user = GetUserManager()->GetUser("bob");
    // The callback is called directly, as the user manager would do, and its event carries the
    // user's name.
    service.UserChanged(user);
    EXPECT_EQ(log.events, std::vector<std::string>{"EVENT_USER_CHANGED:bob"});
    service.Terminate();
    // After Terminate a late callback must be ignored, so the count stays at the one event from
    // before.
    service.UserChanged(user);
    EXPECT_EQ(log.events.size(), 1u);
}

// A host with its own HUD in place of the SDK's, installed as an
// application does after the SDK's modules.
class UserServiceHudTest : public UserServiceTest {
  protected:
    void InstallHostModules() override { SetGroupModuleFactory(GroupModuleId::Hud, GroupModuleFactory{&CreateHud}); }
};

// The HUD's screen operation: counts its cancels.
class HudScreen final : public Operation {
  public:
    // The count lets a test see whether the service cancelled an operation it still held or had
    // already let go of it.
    void Cancel() override { ++cancels; }
    int cancels = 0;
};

// The overlay's screens open on the host's HUD for the lobby's login slot;
// the composer's and the profile's answers become the service's events.
TEST_F(UserServiceHudTest, TheOverlaysScreensOpenOnTheHudForTheLobbysLoginSlot) {
    ASSERT_NE(gHud, nullptr);
    LoginSlot* slot = facade->GetLobbyLoginSlot();
    ASSERT_NE(slot, nullptr);
    service.ShowSendMessage("bob");
    service.ShowProfile("carol");
    service.ShowFriendsList();
    service.ShowGameInvite();
    using Shown = std::vector<std::pair<LoginSlot*, std::string>>;
    // Each screen must be opened exactly once and with the lobby's login slot; the message and
    // profile screens also pass on the user's name.
    EXPECT_EQ(gHud->messagesShown, (Shown{{slot, "bob"}}));
    EXPECT_EQ(gHud->profilesShown, (Shown{{slot, "carol"}}));
    EXPECT_EQ(gHud->friendsListsShown, std::vector<LoginSlot*>{slot});
    EXPECT_EQ(gHud->gameInvitesShown, std::vector<LoginSlot*>{slot});
    // The service hands itself over as the callback. The casts convert its address to each
    // callback base, which is the pointer the HUD stores.
    ASSERT_EQ(gHud->messageCallback, static_cast<HudMessageCallback*>(&service));
    ASSERT_EQ(gHud->profileCallback, static_cast<HudProfileCallback*>(&service));

    // The test now plays the HUD and answers through the stored callbacks. Known status codes
    // become a word in the event, and a code without one, here 7, becomes UNDEFINED.
    gHud->messageCallback->HudMessageSent();
    gHud->messageCallback->HudMessageFailed(Hud::kStatusCancelled);
    gHud->profileCallback->HudProfileShown();
    gHud->profileCallback->HudProfileFailed(Hud::kStatusUnknownUser);
    gHud->profileCallback->HudProfileFailed(7);
    EXPECT_EQ(log.events, (std::vector<std::string>{"EVENT_USER_MESSAGE_SUCCESS", "EVENT_USER_MESSAGE_FAILURE:CANCELLED",
                                                    "EVENT_USER_PROFILE_SUCCESS",
                                                    "EVENT_USER_PROFILE_FAILURE:UNKNOWN_USER",
                                                    "EVENT_USER_PROFILE_FAILURE:UNDEFINED"}));
}

// The screen's operation is the service's one operation until it answers;
// one that answered while it opened is not kept.
TEST_F(UserServiceHudTest, TheScreensOperationIsKeptUntilItAnswers) {
    ASSERT_NE(gHud, nullptr);
    // The test keeps its own reference, so the cancel count can still be read after the service
    // has dropped the operation.
    RefPtr<HudScreen> screen = AutoRelease(new (__FILE__, __LINE__, 0, &game.defaultHeap) HudScreen());
    gHud->operation = screen.Get();
    // The HUD now answers while the screen is still being opened, before the service has received
    // the operation. If the service stored it afterwards, the next screen would be reported as a
    // second operation.
    gHud->answerAtOnce = true;
    service.ShowSendMessage("bob");
    service.ShowProfile("bob");
    EXPECT_EQ(game.debug.Count("Can't start a 2nd operation while the first is in progress..."), 0);
    EXPECT_EQ(log.events, (std::vector<std::string>{"EVENT_USER_MESSAGE_SUCCESS", "EVENT_USER_PROFILE_SUCCESS"}));
    service.Terminate();
    // Nothing was kept, so Terminate has nothing to cancel.
    EXPECT_EQ(screen->cancels, 0);

    gHud->answerAtOnce = false;
    service.Initialize();
    service.ShowProfile("bob");
    service.Terminate();  // the screen still open is cancelled
    EXPECT_EQ(screen->cancels, 1);
    // The HUD lets go of the operation before the local reference ends, as TearDown still runs
    // after this.
    gHud->operation = nullptr;
}

// This platform's HUD opens none of them and answers nothing.
TEST_F(UserServiceTest, ThisPlatformsHudOpensNoScreen) {
    game.debug.Clear();
    service.ShowSendMessage("bob");
    service.ShowProfile("bob");
    service.ShowFriendsList();
    service.ShowGameInvite();
    // The calls return without a report and without an event, so a caller must not wait for an
    // answer on this platform.
    EXPECT_TRUE(game.debug.reports.empty());
    EXPECT_TRUE(log.events.empty());
}

// With the invitation manager switched off, invitations and answers go
// through the game managers; an accepted game becomes the login slot's
// invitation session, which the invite service then joins.
class GameManagerInvitationTest : public UserServiceTest {
  protected:
    // The base SetUp comes first because bob's game manager is built on his logged-in connection.
    // The switch is made before any invitation is sent, so that each test's invitations take the
    // game manager path.
    void SetUp() override {
        UserServiceTest::SetUp();
        SetUsingInvitationManager(false);
        SetInviteSessionSink([](const char* session) { gAcceptedSession = session; });
        bobGames = GameManagerCreate(bob.Lobby());
        GameManagerSetInviteCallback(
            bobGames,
            [](GameManagerRefT*, const GameManagerInviteT* invite, void* heard) {
                // Writes one line per callback, "invite:Alice:join me" style for an invitation
                // received and "answer:Alice:1" for a reply, where the last part is the text or
                // the accepted flag.
                static_cast<std::vector<std::string>*>(heard)->push_back(
                    std::string(invite->iKind == GAMEMANAGER_INVITE_RECEIVED ? "invite:" : "answer:") + invite->strFrom +
                    ":" + (invite->iKind == GAMEMANAGER_INVITE_RECEIVED ? invite->pText : std::to_string(invite->iAccepted)));
            },
            &bobHeard);
    }
    // The game manager is destroyed while bob's connection, on which it was created, still exists.
    // The sink, the stored session and the invitation manager switch outlive a single test, so
    // they are put back here for the next one.
    void TearDown() override {
        GameManagerDestroy(bobGames);
        SetInviteSessionSink(nullptr);
        gAcceptedSession.clear();
        SetUsingInvitationManager(true);
        UserServiceTest::TearDown();
    }
    // Hosts a game and waits for its id. Zero means no reply yet and ends no wait; a refused
    // request or a reply without GID gives -1, so callers check for a result above zero.
    int32_t Host(GameManagerRefT* manager, const char* params) {
        int32_t id = 0;
        EXPECT_GT(GameManagerHostCb(manager, params,
                                    [](GameManagerRefT*, const LobbyMsgT* m, void* c) {
                                        *static_cast<int32_t*>(c) =
                                            m->iCode == 0 ? TagFieldGetNumber(TagFieldFind(m->pData, "GID"), -1) : -1;
                                    },
                                    &id),
                  0);
        EXPECT_TRUE(PumpUntil([&] {
            // Bob's connection is updated on each round because the manager passed in may be his.
            LobbyApiUpdate(bob.Lobby());
            return id != 0;
        }));
        return id;
    }
    // Updates bob's connection before each test of the condition, so that a wait can depend on
    // what either side receives.
    bool PumpBoth(const std::function<bool()>& condition) {
        return PumpUntil([&] {
            LobbyApiUpdate(bob.Lobby());
            return condition();
        });
    }

    // Static because the sink is a plain function without captures and has no fixture object to
    // write to.
    static std::string gAcceptedSession;
    GameManagerRefT* bobGames = nullptr;
    std::vector<std::string> bobHeard;
};
std::string GameManagerInvitationTest::gAcceptedSession;

TEST_F(GameManagerInvitationTest, TheHostsInvitationCarriesItsMessageAndFailsOutsideAGame) {
    // No game is hosted yet, so the request fails. The same call succeeds further down once Alice
    // hosts one, and the cleared log keeps the two results apart.
    service.SendGameInvite("bob", "fancy a match?", nullptr, nullptr);
    ASSERT_TRUE(PumpUntilSent(log, "EVENT_USER_INVITE_FAILURE"));
    ASSERT_GT(Host(facade->GetGameManagerApi(), "NAME=Cup MAXSIZE=2"), 0);
    log.Clear();
    service.SendGameInvite("bob", "fancy a match?", nullptr, nullptr);
    ASSERT_TRUE(PumpUntilSent(log, "EVENT_USER_INVITE_SUCCESS"));
    ASSERT_TRUE(PumpBoth([&] { return !bobHeard.empty(); }));
    EXPECT_EQ(bobHeard, std::vector<std::string>{"invite:Alice:fancy a match?"});
}

TEST_F(GameManagerInvitationTest, AnAcceptedInvitationBecomesTheLoginSlotsInvitationSession) {
    const int32_t game = Host(bobGames, "NAME=BobsCup MAXSIZE=2");
    ASSERT_GT(game, 0);
    EXPECT_FALSE(service.IsInvitingMeToGame("bob"));
    ASSERT_GT(GameManagerInviteCb(bobGames, "Alice", "join me", nullptr, nullptr), 0);
    // The invitation has to arrive before it can be accepted, since the service looks it up by the
    // sender's name.
    ASSERT_TRUE(PumpBoth([&] { return service.IsInvitingMeToGame("bob"); }));

    service.AcceptGameInvite("bob");
    ASSERT_TRUE(PumpUntilSent(log, "EVENT_USER_INVITE_ACCEPT_SUCCESS"));
    // The session handed to the login slot is the game's id as text, the same number that Host
    // returned to bob.
    EXPECT_EQ(gAcceptedSession, std::to_string(game));
    ASSERT_TRUE(PumpBoth([&] { return !bobHeard.empty(); }));
    EXPECT_EQ(bobHeard, std::vector<std::string>{"answer:Alice:1"});
    EXPECT_FALSE(service.IsInvitingMeToGame("bob"));

    // Answered once: neither a second accept nor a decline finds it.
    log.Clear();
    service.AcceptGameInvite("bob");
    service.DeclineGameInvite("bob");
    // Both failures are in the log without pumping, so a missing invitation is noticed before
    // anything is sent.
    EXPECT_EQ(log.events, (std::vector<std::string>{"EVENT_USER_INVITE_ACCEPT_FAILURE", "EVENT_USER_INVITE_DECLINE_FAILURE"}));
}

TEST_F(GameManagerInvitationTest, ADeclineAnswersTheHostAndJoinsNothing) {
    Host(bobGames, "NAME=BobsCup MAXSIZE=2");
    ASSERT_GT(GameManagerInviteCb(bobGames, "Alice", "", nullptr, nullptr), 0);
    // Waiting for the invitation also covers the hosting above, whose result is not checked
    // separately. The empty message does not keep the invitation from being seen.
    ASSERT_TRUE(PumpBoth([&] { return service.IsInvitingMeToGame("bob"); }));
    service.DeclineGameInvite("bob");
    ASSERT_TRUE(PumpUntilSent(log, "EVENT_USER_INVITE_DECLINE_SUCCESS"));
    ASSERT_TRUE(PumpBoth([&] { return !bobHeard.empty(); }));
    EXPECT_EQ(bobHeard, std::vector<std::string>{"answer:Alice:0"});
    // The sink must not have been called. The string starts empty because TearDown clears it after
    // each test.
    EXPECT_TRUE(gAcceptedSession.empty());
}

}  // namespace
}  // namespace QuibTest
