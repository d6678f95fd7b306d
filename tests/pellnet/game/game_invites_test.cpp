// Invitations into a hosted game against the in-process pelld: the host
// invites through its game manager, the server relays to the invited persona
// only, and the answer goes back to the host.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pellnet/gamemanager.h"
#include "pellnet/tagfield.h"
#include "pellnet/testing/lobby_fixture.h"
#include "tests/pellnet/game/game_player.h"

namespace {

using pellnet::testing::OnReply;
using pellnet::testing::Player;
using pellnet::testing::PumpFor;
using pellnet::testing::PumpUntil;
using pellnet::testing::Reply;
using pellnet::testing::TestServer;

// Plays three logged-in personas against one server and checks who may invite, who hears of it and
// which answers count. Host opens a game and hands back its id; Invite and Answer each issue one
// request and pump until its reply is in. What the server pushes to the other side is a separate
// message that lands in that player's invites, so tests wait for it with PumpUntil. Before
// claiming that nothing came, they pump a while longer with PumpFor.
class GameInvites : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.Started());
        for (const char* name : {"ann", "bob", "cy"}) {
            std::string persona = name;
            // The account stays lower case and the persona gets a capital: "ann" logs in as "Ann".
            // The names given to Start below have to match.
            persona[0] = char(persona[0] - 'a' + 'A');
            ASSERT_TRUE(server.AddAccount(name, "pw", persona));
        }
        ASSERT_TRUE(ann.Start(server.Port(), "ann", "Ann"));
        ASSERT_TRUE(bob.Start(server.Port(), "bob", "Bob"));
        ASSERT_TRUE(cy.Start(server.Port(), "cy", "Cy"));
    }
    // Waits for the reply and then for a first game event, which works as a wait only while the
    // player has no events yet. Failures are EXPECTs because ASSERT cannot be used in a function
    // that returns a value. Without a GID the result is -1, so a caller can test for an id above
    // 0.
    int32_t Host(Player& who, const char* name) {
        const std::string params = std::string("NAME=") + name + " MINSIZE=2 MAXSIZE=3";
        const Reply reply = who.Send(GameManagerHostCb, params.c_str());
        EXPECT_EQ(reply.code, 0);
        EXPECT_TRUE(PumpUntil([&] { return !who.events.empty(); }));
        return TagFieldGetNumber(TagFieldFind(reply.text.c_str(), "GID"), -1);
    }
    // When the manager does not take the request, no reply is waited for and the untouched Reply
    // goes back with code -1, which differs from success and from the server's refusal codes.
    static Reply Invite(Player& who, const char* persona, const char* text = "come and play") {
        Reply reply;
        if (GameManagerInviteCb(who.manager, persona, text, OnReply, &reply) <= 0) return reply;
        PumpUntil([&] { return reply.done; });
        return reply;
    }
    // Host persona and game id together name the invitation being answered; a decline takes the
    // same path with 0 in place of 1.
    static Reply Answer(Player& who, const char* host, int32_t game, bool accept) {
        Reply reply;
        if (GameManagerInviteAnswerCb(who.manager, host, game, accept ? 1 : 0, OnReply, &reply) <= 0) return reply;
        PumpUntil([&] { return reply.done; });
        return reply;
    }

    // Declared before the players, so it is destroyed after them and their clients close while the
    // server still exists.
    TestServer server;
    Player ann, bob, cy;
};

TEST_F(GameInvites, TheHostsInvitationReachesOnlyTheInvitedPersonaAndItsAcceptanceTheHost) {
    const int32_t game = Host(ann, "Final");
    ASSERT_GT(game, 0);
    ASSERT_EQ(Invite(ann, "bob", "a friendly").code, 0);  // personas compare as the lobby compares them
    ASSERT_TRUE(PumpUntil([&] { return !bob.invites.empty(); }));
    EXPECT_EQ(bob.invites[0].iKind, GAMEMANAGER_INVITE_RECEIVED);
    EXPECT_STREQ(bob.invites[0].strFrom, "Ann");
    EXPECT_EQ(bob.invites[0].iGameId, game);
    EXPECT_EQ(bob.inviteTexts[0], "a friendly");
    // Gives a stray push time to arrive; checking at once would pass even if one were on its way.
    PumpFor(100);
    EXPECT_TRUE(cy.invites.empty());
    EXPECT_TRUE(ann.invites.empty());
    EXPECT_EQ(GameManagerStatus(bob.manager, PELL_FOURCC('i', 'd', 'l', 'e'), nullptr, 0), 1);  // not in a game

    // A refusal made by hand, with the code the server gives a player who does not host. Fed to
    // Bob's manager directly, it must come back as -1 and not as an invitation.
    LobbyMsgT refused{};
    refused.iCode = int32_t(PELL_FOURCC('n', 'g', 'h', 't'));
    EXPECT_EQ(GameManagerInviteProcessCallback(bob.manager, &refused, nullptr), -1);

    const Reply accepted = Answer(bob, "Ann", game, true);
    ASSERT_EQ(accepted.code, 0);
    // Bob's reply only says that the server took his answer; Ann learns of it through a push of
    // her own.
    ASSERT_TRUE(PumpUntil([&] { return !ann.invites.empty(); }));
    EXPECT_EQ(ann.invites[0].iKind, GAMEMANAGER_INVITE_ANSWERED);
    EXPECT_STREQ(ann.invites[0].strFrom, "Bob");
    EXPECT_EQ(ann.invites[0].iAccepted, 1);
    // An answer is taken once; accepting does not join: Bob joins as anybody does.
    EXPECT_EQ(uint32_t(Answer(bob, "Ann", game, true).code), PELL_FOURCC('n', 'i', 'n', 'v'));
    // The record is still empty after accepting, so the join below is what brings Bob into the
    // game.
    EXPECT_EQ(bob.Record().iIdent, 0);
    EXPECT_EQ(bob.Send(GameManagerJoinCb, ("IDENT=" + std::to_string(game)).c_str()).code, 0);
}

TEST_F(GameInvites, ADeclineReachesTheHost) {
    const int32_t game = Host(ann, "Final");
    ASSERT_EQ(Invite(ann, "Bob").code, 0);
    ASSERT_TRUE(PumpUntil([&] { return !bob.invites.empty(); }));
    // Declining is a successful request with code 0; the "no" itself travels in iAccepted.
    ASSERT_EQ(Answer(bob, "Ann", game, false).code, 0);
    ASSERT_TRUE(PumpUntil([&] { return !ann.invites.empty(); }));
    EXPECT_EQ(ann.invites[0].iAccepted, 0);
}

TEST_F(GameInvites, TheServerRefusesWhatOnlyTheHostOfTheGameMaySend) {
    // Nobody in a game invites nobody.
    EXPECT_EQ(uint32_t(Invite(bob, "Cy").code), PELL_FOURCC('n', 'g', 'a', 'm'));
    const int32_t game = Host(ann, "Final");
    // Bob is now in the game without hosting it, which sets 'nght' below apart from the 'ngam' he
    // got while in no game.
    ASSERT_EQ(bob.Send(GameManagerJoinCb, ("IDENT=" + std::to_string(game)).c_str()).code, 0);
    // The cases share one running game. The host counts as one of its players, so Ann inviting
    // herself gets the same code as inviting Bob.
    struct Case {
        Player* sender;
        const char* persona;
        uint32_t code;
    } cases[] = {
        {&bob, "Cy", PELL_FOURCC('n', 'g', 'h', 't')},     // a player who does not host
        {&ann, "Nobody", PELL_FOURCC('u', 'u', 's', 'r')}, // not logged in
        {&ann, "Bob", PELL_FOURCC('i', 'n', 'g', 'm')},    // plays in it already
        {&ann, "Ann", PELL_FOURCC('i', 'n', 'g', 'm')},
    };
    for (const Case& c : cases) EXPECT_EQ(uint32_t(Invite(*c.sender, c.persona).code), c.code) << c.persona;
    PumpFor(100);
    EXPECT_TRUE(cy.invites.empty());
    EXPECT_TRUE(bob.invites.empty());
    // Bad arguments are refused by the call itself, before anything is answered. OnReply writes
    // through its context, so the null passed here also relies on a refused call not calling back.
    EXPECT_EQ(GameManagerInviteCb(ann.manager, "", "x", OnReply, nullptr), LOBBYAPI_ERR_BADARG);
    EXPECT_EQ(GameManagerInviteAnswerCb(cy.manager, "Ann", 0, 1, OnReply, nullptr), LOBBYAPI_ERR_BADARG);
}

TEST_F(GameInvites, AnAnswerNeedsAWaitingInvitationForThatGameAndAGameThatStillExists) {
    const int32_t game = Host(ann, "Final");
    ASSERT_EQ(Invite(ann, "Cy").code, 0);
    ASSERT_TRUE(PumpUntil([&] { return !cy.invites.empty(); }));
    // Bob was not invited; Cy names the wrong host or game.
    EXPECT_EQ(uint32_t(Answer(bob, "Ann", game, true).code), PELL_FOURCC('n', 'i', 'n', 'v'));
    EXPECT_EQ(uint32_t(Answer(cy, "Bob", game, true).code), PELL_FOURCC('n', 'i', 'n', 'v'));
    EXPECT_EQ(uint32_t(Answer(cy, "Ann", game + 1, true).code), PELL_FOURCC('n', 'i', 'n', 'v'));
    // The game ends with its last player: the invitation goes with it.
    ASSERT_EQ(ann.Send(GameManagerLeaveCb, "NAME=Final").code, 0);
    // Host and id are the right ones this time, so the refusal comes from the game being gone.
    EXPECT_EQ(uint32_t(Answer(cy, "Ann", game, true).code), PELL_FOURCC('n', 'i', 'n', 'v'));
    // None of the four refused answers may have been passed on to Ann.
    PumpFor(100);
    EXPECT_TRUE(ann.invites.empty());
}

// A 'mesg' without a target is the chat of the sender's game: its players,
// the sender too, hear 'chat' with the flags, the sender and the text; a
// player of no game is refused.
TEST_F(GameInvites, AMessageWithoutATargetIsTheChatOfTheSendersGame) {
    // Collects the chat pushes of one player. The callback is a plain function, so the object to
    // fill comes in as the context pointer, and messages of other kinds are skipped.
    struct Heard {
        std::vector<std::string> chats;
        static void On(LobbyApiRefT*, int32_t, const LobbyMsgT* m, void* self) {
            if (m->uKind == PELL_FOURCC('c', 'h', 'a', 't')) static_cast<Heard*>(self)->chats.push_back(m->pData);
        }
    } heardByAnn, heardByBob, heardByCy;
    LobbyApiSetCallback(ann.client.Lobby(), LOBBYAPI_KIND_LOBBY, &Heard::On, &heardByAnn);
    LobbyApiSetCallback(bob.client.Lobby(), LOBBYAPI_KIND_LOBBY, &Heard::On, &heardByBob);
    LobbyApiSetCallback(cy.client.Lobby(), LOBBYAPI_KIND_LOBBY, &Heard::On, &heardByCy);
    EXPECT_EQ(uint32_t(cy.client.Request("mesg", "ATTR=0x88 TEXT=anyone?")), PELL_FOURCC('n', 'g', 'a', 'm'));

    const int32_t game = Host(ann, "Final");
    ASSERT_EQ(bob.Send(GameManagerJoinCb, ("IDENT=" + std::to_string(game)).c_str()).code, 0);
    // The quotes keep the blank inside the TEXT value. Bob sends this himself and must hear it
    // too.
    ASSERT_EQ(bob.client.Request("mesg", "ATTR=0x88 TEXT=\"good luck\""), 0);
    ASSERT_TRUE(PumpUntil([&] { return !heardByAnn.chats.empty() && !heardByBob.chats.empty(); }));
    // Leaves time for a second copy to reach Ann or a stray one to reach Cy before the counts
    // below.
    PumpFor(100);
    for (const std::string& chat : {heardByAnn.chats.at(0), heardByBob.chats.at(0)}) {
        char text[64] = {};
        TagFieldGetString(TagFieldFind(chat.c_str(), "T"), text, sizeof text, "");
        char sender[16] = {};
        TagFieldGetString(TagFieldFind(chat.c_str(), "N"), sender, sizeof sender, "");
        EXPECT_STREQ(text, "good luck") << chat;
        EXPECT_STREQ(sender, "Bob") << chat;
        // What went out as ATTR comes back as F. The default of 0 makes a missing tag fail here.
        EXPECT_EQ(TagFieldGetFlags(TagFieldFind(chat.c_str(), "F"), 0), 0x88u) << chat;
    }
    EXPECT_EQ(heardByAnn.chats.size(), 1u);
    EXPECT_TRUE(heardByCy.chats.empty());
}

}  // namespace
