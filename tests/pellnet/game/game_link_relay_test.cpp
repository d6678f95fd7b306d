// Game links through a relay: pelld's control request GAMEPORT names the
// relay's ports as the players', their ConnApis link up through it, and
// while it holds their datagrams the links go quiet until they time out.
#include <gtest/gtest.h>

#include <string>

#include "pellnet/connapi.h"
#include "pellnet/gamemanager.h"
#include "pellnet/tagfield.h"
#include "pellnet/testing/game_link_relay.h"
#include "pellnet/testing/lobby_fixture.h"
#include "tests/pellnet/game/game_player.h"

namespace {

using pellnet::testing::GameLinkRelay;
using pellnet::testing::Player;
using pellnet::testing::PumpUntil;
using pellnet::testing::Reply;
using pellnet::testing::TestServer;

pelld::ServerOptions WithControl() {
    pelld::ServerOptions options;
    options.control = true;
    return options;
}

class GameLinksThroughARelay : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.Started());
        ASSERT_TRUE(relay.Started());
        ASSERT_TRUE(server.AddAccount("ann", "pw", "Ann"));
        ASSERT_TRUE(server.AddAccount("bob", "pw", "Bob"));
        ASSERT_TRUE(ann.Start(server.Port(), "ann", "Ann"));
        ASSERT_TRUE(bob.Start(server.Port(), "bob", "Bob"));
    }
    int32_t Control(const std::string& text) { return ann.client.Request("ctrl", text); }
    // Ann hosts, Bob joins; answers the game's text as Bob's join has it.
    std::string HostAndJoin() {
        const Reply hosted = ann.Send(GameManagerHostCb, "NAME=Final MINSIZE=2 MAXSIZE=2");
        EXPECT_EQ(hosted.code, 0);
        const int32_t game = TagFieldGetNumber(TagFieldFind(hosted.text.c_str(), "GID"), -1);
        const Reply joined = bob.Send(GameManagerJoinCb, ("IDENT=" + std::to_string(game)).c_str());
        EXPECT_EQ(joined.code, 0);
        return joined.text;
    }
    void LinkUp() {
        ASSERT_TRUE(PumpUntil([&] { return bob.GameStatus("Ann") >= 0 && ann.GameStatus("Bob") >= 0; }));
        for (Player* p : {&ann, &bob})
            ConnApiControl(p->connApi, PELL_FOURCC('t', 'y', 'p', 'e'), CONNAPI_TYPE_GAME, 0, nullptr);
        ASSERT_TRUE(PumpUntil([&] { return ann.LinkTo("Bob") && bob.LinkTo("Ann"); }));
    }

    TestServer server{WithControl()};
    GameLinkRelay relay;
    Player ann, bob;
};

TEST_F(GameLinksThroughARelay, TheTextsNameTheRelaysPortsAndTheLinksComeUpThroughIt) {
    ASSERT_EQ(Control("GAMEPORT=" + std::to_string(relay.Port(0)) + " PERS=Ann"), 0);
    ASSERT_EQ(Control("GAMEPORT=" + std::to_string(relay.Port(1)) + " PERS=bob"), 0);  // names compare as the lobby's do
    const std::string text = HostAndJoin();
    EXPECT_EQ(TagFieldGetNumber(TagFieldFind(text.c_str(), "PORT_0"), 0), relay.Port(0)) << text;
    EXPECT_EQ(TagFieldGetNumber(TagFieldFind(text.c_str(), "PORT_1"), 0), relay.Port(1)) << text;
    ASSERT_NO_FATAL_FAILURE(LinkUp());
    EXPECT_GT(relay.Relayed(), 0);

    // Held: each link times out (2 s here); nothing went through meanwhile.
    relay.HoldSilent(true);
    const int relayed = relay.Relayed();
    ASSERT_TRUE(PumpUntil([&] {
        return ann.GameStatus("Bob") != CONNAPI_STATUS_ACTV && bob.GameStatus("Ann") != CONNAPI_STATUS_ACTV;
    }));
    EXPECT_EQ(relay.Relayed(), relayed);
    EXPECT_GT(relay.Dropped(), 0);
}

TEST_F(GameLinksThroughARelay, GamePortZeroNamesThePlayersOwnAgainAndBadRequestsAreRefused) {
    ASSERT_EQ(Control("GAMEPORT=" + std::to_string(relay.Port(0)) + " PERS=Ann"), 0);
    ASSERT_EQ(Control("GAMEPORT=0 PERS=Ann"), 0);
    const std::string text = HostAndJoin();
    EXPECT_EQ(TagFieldGetNumber(TagFieldFind(text.c_str(), "PORT_0"), 0), ConnApiStatus(ann.connApi, PELL_FOURCC('b', 'p', 'r', 't'), nullptr, 0))
        << text;
    ASSERT_NO_FATAL_FAILURE(LinkUp());
    EXPECT_EQ(relay.Relayed(), 0);
    for (const char* bad : {"GAMEPORT=65536 PERS=Ann", "GAMEPORT=-1 PERS=Ann", "GAMEPORT=5000", "GAMEPORT=5000 PERS=",
                            "GAMEPORT=5000 PERS=\"A b\"", "GAMEPORT=5000 PERS=SixteenLetters12"})
        EXPECT_NE(Control(bad), 0) << bad;
    // At most eight players at once; mending one makes room.
    for (int i = 0; i < 8; ++i) ASSERT_EQ(Control("GAMEPORT=5000 PERS=p" + std::to_string(i)), 0) << i;
    EXPECT_NE(Control("GAMEPORT=5000 PERS=p8"), 0);
    ASSERT_EQ(Control("GAMEPORT=0 PERS=p0"), 0);
    EXPECT_EQ(Control("GAMEPORT=5000 PERS=p8"), 0);
}

}  // namespace
