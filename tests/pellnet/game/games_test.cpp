// Games against the in-process pelld: two players host, join, start, kick
// and leave through their game managers, and their ConnApis connect to each
// other over UDP on the loopback interface.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "pellnet/connapi.h"
#include "pellnet/connpacket.h"
#include "pellnet/gamemanager.h"
#include "pellnet/netgamedist.h"
#include "pellnet/netgamelink.h"
#include "pellnet/playrecord.h"
#include "pellnet/tagfield.h"
#include "pellnet/testing/lobby_fixture.h"
#include "tests/pellnet/game/game_player.h"

namespace {

using pellnet::testing::Player;
using pellnet::testing::PumpFor;
using pellnet::testing::Reply;
using pellnet::testing::PumpUntil;
using pellnet::testing::TestClient;
using pellnet::testing::TestServer;

class Games : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.Started());
        ASSERT_TRUE(server.AddAccount("ann", "pw", "Ann"));
        ASSERT_TRUE(server.AddAccount("bob", "pw", "Bob"));
        ASSERT_TRUE(server.AddAccount("cy", "pw", "Cy"));
        ASSERT_TRUE(ann.Start(server.Port(), "ann", "Ann"));
        ASSERT_TRUE(bob.Start(server.Port(), "bob", "Bob"));
    }
    // Ann hosts a two-player game with an optional password; answers its id.
    int32_t Host(const char* extra = "") {
        const std::string params = std::string("NAME=Final MINSIZE=2 MAXSIZE=2 ") + extra;
        const Reply reply = ann.Send(GameManagerHostCb, params.c_str());
        EXPECT_EQ(reply.code, 0);
        EXPECT_TRUE(PumpUntil([&] { return !ann.events.empty(); }));
        return TagFieldGetNumber(TagFieldFind(reply.text.c_str(), "GID"), -1);
    }
    Reply Join(Player& who, int32_t game, const char* extra = "") {
        const std::string params = "IDENT=" + std::to_string(game) + " " + extra;
        return who.Send(GameManagerJoinCb, params.c_str());
    }

    // Ann hosts, Bob joins, and their game links come up.
    void HostJoinAndLink() {
        const int32_t game = Host();
        ASSERT_EQ(Join(bob, game).code, 0);
        ASSERT_TRUE(PumpUntil([&] { return bob.GameStatus("Ann") == CONNAPI_STATUS_IDLE; }));
        for (Player* p : {&ann, &bob})
            ConnApiControl(p->connApi, PELL_FOURCC('t', 'y', 'p', 'e'), CONNAPI_TYPE_GAME, 0, nullptr);
        ASSERT_TRUE(PumpUntil([&] { return ann.LinkTo("Bob") && bob.LinkTo("Ann"); }));
    }

    TestServer server;
    Player ann, bob;
};

TEST_F(Games, HostJoinAndStartReachBothPlayersWithTheirRecords) {
    const int32_t game = Host();
    ASSERT_GT(game, 0);
    EXPECT_EQ(ann.events.back().iKind, GAMEMANAGER_EVENT_UPDATE);
    EXPECT_EQ(GameManagerStatus(ann.manager, PELL_FOURCC('i', 'd', 'l', 'e'), nullptr, 0), 0);
    EXPECT_EQ(ann.Record().iCount, 1);
    // Bob is in no game: nothing of Ann's reached his game manager.
    EXPECT_TRUE(bob.events.empty());
    EXPECT_EQ(GameManagerStatus(bob.manager, PELL_FOURCC('g', 'n', 'f', 'o'), nullptr, 0), -1);

    ASSERT_EQ(Join(bob, game).code, 0);
    ASSERT_TRUE(PumpUntil([&] { return ann.Record().iCount == 2 && bob.Record().iCount == 2; }));
    const LobbyApiPlayT record = bob.Record();
    EXPECT_EQ(record.iIdent, game);
    EXPECT_STREQ(record.strHost, "Ann");
    EXPECT_STREQ(record.Players[1].strPers, "Bob");
    EXPECT_GT(record.Players[1].iGamePort, 0);  // the join carried Bob's ConnApi port

    const Reply start = ann.Send(GameManagerStartCb, "NAME=Final");
    ASSERT_EQ(start.code, 0);
    ASSERT_TRUE(PumpUntil([&] { return !bob.tags.empty() && bob.tags.back() == "play"; }));
}

// The update of a start is tagged "play", later updates of the started game
// are not, and a second start of the same game is tagged again.
TEST_F(Games, OnlyTheUpdateOfEachStartIsTaggedPlay) {
    const int32_t game = Host();
    ASSERT_EQ(Join(bob, game).code, 0);
    ASSERT_TRUE(PumpUntil([&] { return ann.Record().iCount == 2 && bob.Record().iCount == 2; }));
    const auto plays = [](const Player& p) { return std::count(p.tags.begin(), p.tags.end(), std::string("play")); };
    ASSERT_EQ(ann.Send(GameManagerStartCb, "NAME=Final").code, 0);
    ASSERT_TRUE(PumpUntil([&] { return plays(bob) == 1 && plays(ann) == 1; }));

    const size_t before = bob.tags.size();
    ASSERT_EQ(bob.client.Request("gset", "NAME=Final USERPARAMS=\"O_RTP=2\""), 0);
    ASSERT_TRUE(PumpUntil([&] { return bob.tags.size() > before; }));
    EXPECT_EQ(bob.tags.back(), "");
    EXPECT_EQ(plays(bob), 1);

    ASSERT_EQ(ann.Send(GameManagerStartCb, "NAME=Final").code, 0);
    ASSERT_TRUE(PumpUntil([&] { return plays(bob) == 2 && plays(ann) == 2; }));
}

TEST_F(Games, RefusedJoinsAnswerTheirCodes) {
    const int32_t game = Host("PASS=open");
    struct Case {
        std::string params;
        uint32_t code;
    } cases[] = {
        {"IDENT=999", PELL_FOURCC('n', 'g', 'a', 'm')},
        {"IDENT=" + std::to_string(game) + " PASS=wrong", PELL_FOURCC('p', 'a', 's', 's')},
        {"IDENT=" + std::to_string(game) + " PASS=open GUESTS=1 GUEST0=Kid", PELL_FOURCC('f', 'u', 'l', 'l')},
    };
    for (const Case& c : cases) EXPECT_EQ(uint32_t(bob.Send(GameManagerJoinCb, c.params.c_str()).code), c.code) << c.params;
    EXPECT_EQ(uint32_t(bob.Send(GameManagerStartCb, "NAME=Final").code), PELL_FOURCC('n', 'g', 'h', 't'));
    EXPECT_EQ(uint32_t(bob.Send(GameManagerLeaveCb, "NAME=Final").code), PELL_FOURCC('j', 'o', 'i', 'n'));
}

TEST_F(Games, PeersConnectOverUdpAndSeeEachOtherLeave) {
    const int32_t game = Host();
    ASSERT_EQ(Join(bob, game).code, 0);
    ASSERT_TRUE(PumpUntil([&] { return bob.GameStatus("Ann") == CONNAPI_STATUS_IDLE; }));
    // Nothing connects until game connections are switched on at both ends.
    for (Player* p : {&ann, &bob})
        ConnApiControl(p->connApi, PELL_FOURCC('t', 'y', 'p', 'e'), CONNAPI_TYPE_GAME | CONNAPI_TYPE_VOIP, 0, nullptr);
    ASSERT_TRUE(PumpUntil([&] {
        return ann.GameStatus("Bob") == CONNAPI_STATUS_ACTV && bob.GameStatus("Ann") == CONNAPI_STATUS_ACTV;
    }));
    EXPECT_EQ(ConnApiStatus(bob.connApi, PELL_FOURCC('i', 'd', 'l', 'e'), nullptr, 0), 1);
    // Bob heard: started (0), then connected (3) for game, connected for voice.
    ASSERT_GE(bob.links.size(), 3u);
    EXPECT_EQ(bob.links[0].eType, CONNAPI_CBTYPE_GAMEEVENT);
    EXPECT_EQ(bob.links[0].eNewStatus, CONNAPI_STATUS_INIT);
    EXPECT_EQ(bob.links[1].eNewStatus, CONNAPI_STATUS_ACTV);
    EXPECT_EQ(bob.links[2].eType, CONNAPI_CBTYPE_VOIPEVENT);
    EXPECT_EQ(ann.GameStatus("Ann"), CONNAPI_STATUS_IDLE);  // never a link to ourselves

    ann.links.clear();
    ASSERT_EQ(bob.Send(GameManagerLeaveCb, "NAME=Final FORCE=1").code, 0);
    EXPECT_EQ(bob.events.back().iKind, GAMEMANAGER_EVENT_LEAVE);
    EXPECT_EQ(GameManagerStatus(bob.manager, PELL_FOURCC('i', 'd', 'l', 'e'), nullptr, 0), 1);
    ASSERT_TRUE(PumpUntil([&] { return !ann.links.empty(); }));
    EXPECT_EQ(ann.links[0].eNewStatus, CONNAPI_STATUS_DISC);
}

TEST_F(Games, AClientThatNeverAnswersFails) {
    Player cy;
    ASSERT_TRUE(cy.Start(server.Port(), "cy", "Cy"));
    const int32_t game = Host("MAXSIZE=3");
    ASSERT_EQ(Join(cy, game).code, 0);
    // Cy's ConnApi goes away: its port answers nothing.
    ConnApiDestroy(cy.connApi);
    cy.connApi = nullptr;
    ConnApiControl(ann.connApi, PELL_FOURCC('t', 'i', 'm', 'e'), 200, 0, nullptr);
    ConnApiControl(ann.connApi, PELL_FOURCC('t', 'y', 'p', 'e'), CONNAPI_TYPE_GAME, 0, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return ann.GameStatus("Cy") == CONNAPI_STATUS_FAIL; }));
}

TEST_F(Games, TheHostKicksAPlayerAndTheGameEndsWithItsLastPlayer) {
    const int32_t game = Host();
    ASSERT_EQ(Join(bob, game).code, 0);
    ASSERT_TRUE(PumpUntil([&] { return ann.Record().iCount == 2; }));
    EXPECT_EQ(uint32_t(bob.Send([](GameManagerRefT* m, const char* p, GameManagerCbT* cb, void* c) {
        return GameManagerLeaveCb(m, p, cb, c);
    }, "NAME=Nope").code), PELL_FOURCC('n', 'g', 'a', 'm'));
    // 'gset' is a lobby request: KICK by the host.
    Reply kick;
    ASSERT_GT(LobbyApiRequestCB(ann.client.Lobby(), PELL_FOURCC('g', 's', 'e', 't'), "NAME=Final KICK=Bob",
                                [](LobbyApiRefT*, const LobbyMsgT* m, void* c) {
                                    static_cast<Reply*>(c)->code = m->iCode;
                                    static_cast<Reply*>(c)->done = true;
                                }, &kick), 0);
    ASSERT_TRUE(PumpUntil([&] { return kick.done && !bob.events.empty() && bob.events.back().iKind == GAMEMANAGER_EVENT_LEAVE; }));
    EXPECT_EQ(kick.code, 0);
    ASSERT_TRUE(PumpUntil([&] { return ann.Record().iCount == 1; }));
    ASSERT_EQ(ann.Send(GameManagerLeaveCb, "NAME=Final").code, 0);
    // The game is gone: joining it now finds nothing.
    EXPECT_EQ(uint32_t(Join(bob, game).code), PELL_FOURCC('n', 'g', 'a', 'm'));
}

TEST_F(Games, RawLinkPacketsTravelBothWaysOverUdp) {
    ASSERT_NO_FATAL_FAILURE(HostJoinAndLink());
    NetGameLinkRefT* toBob = ann.LinkTo("Bob");
    NetGameLinkRefT* toAnn = bob.LinkTo("Ann");

    NetGamePacketT packet{};
    packet.uKind = 1;
    packet.uLen = 5;
    memcpy(packet.aBody, "hello", 5);
    EXPECT_EQ(NetGameLinkSend(toBob, &packet, NETGAMELINK_SEND_RELIABLE), 8 + 5);
    EXPECT_NE(packet.uWhen, 0u);
    packet.uLen = 0;
    EXPECT_EQ(NetGameLinkSend(toBob, &packet, NETGAMELINK_SEND_RELIABLE), 8);  // an empty body is a packet too

    NetGamePacketT got{};
    ASSERT_TRUE(PumpUntil([&] { return NetGameLinkRecv(toAnn, &got, 0) > 0; }));
    // Without the take flag the packet stays.
    EXPECT_EQ(NetGameLinkRecv(toAnn, &got, 0), 8 + 5);
    EXPECT_EQ(NetGameLinkRecv(toAnn, &got, NETGAMELINK_RECV_TAKE), 8 + 5);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(got.aBody), got.uLen), "hello");
    EXPECT_EQ(got.uKind, 1);
    ASSERT_TRUE(PumpUntil([&] { return NetGameLinkRecv(toAnn, &got, NETGAMELINK_RECV_TAKE) == 8; }));
    EXPECT_EQ(NetGameLinkRecv(toAnn, &got, NETGAMELINK_RECV_TAKE), 0);

    // And back, without the reliable flag.
    memcpy(packet.aBody, "back", 4);
    packet.uLen = 4;
    EXPECT_EQ(NetGameLinkSend(toAnn, &packet, 0), 8 + 4);
    ASSERT_TRUE(PumpUntil([&] { return NetGameLinkRecv(toBob, &got, NETGAMELINK_RECV_TAKE) > 0; }));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(got.aBody), got.uLen), "back");

    // Refusals: no link or record, a body too long.
    EXPECT_EQ(NetGameLinkSend(nullptr, &packet, 0), -1);
    EXPECT_EQ(NetGameLinkSend(toBob, nullptr, 0), -1);
    EXPECT_EQ(NetGameLinkRecv(toBob, nullptr, 0), -1);
    packet.uLen = NETGAMELINK_MAX_BODY + 1;
    EXPECT_EQ(NetGameLinkSend(toBob, &packet, NETGAMELINK_SEND_RELIABLE), -1);

    // Once Bob left, the link refuses to send.
    packet.uLen = 4;
    ASSERT_EQ(NetGameLinkSend(toBob, &packet, NETGAMELINK_SEND_RELIABLE), 8 + 4);
    ASSERT_EQ(bob.Send(GameManagerLeaveCb, "NAME=Final FORCE=1").code, 0);
    ASSERT_TRUE(PumpUntil([&] { return ann.GameStatus("Bob") == -1; }));
    EXPECT_EQ(NetGameLinkSend(toBob, &packet, NETGAMELINK_SEND_RELIABLE), -1);
}

// A peer packet as ConnApi writes it: "PGL1", the kind, the sender in 16 bytes.
std::vector<uint8_t> PeerPacket(uint8_t kind, const char* sender) {
    std::vector<uint8_t> packet(21, 0);
    memcpy(packet.data(), "PGL1", 4);
    packet[4] = kind;
    memcpy(packet.data() + 5, sender, strlen(sender));
    return packet;
}

// Sends one packet to the port from a socket of its own; true when anything came back.
bool AnswersStranger(uint16_t port, const std::vector<uint8_t>& packet) {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sendto(fd, packet.data(), packet.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
    uint8_t reply[64];
    bool answered = false;
    PumpUntil([&] { return answered = recv(fd, reply, sizeof(reply), MSG_DONTWAIT) > 0; }, 300);
    close(fd);
    return answered;
}

// A third local socket writes packets that name each player to the other
// during their match: a "bye" and reliable link packets at the sequence
// numbers the real ones will take. Neither link goes down, every real packet
// arrives once and in order, and each side counts what it refused.
TEST_F(Games, ForgedDatagramsNamingThePeerAreDroppedAndCounted) {
    ASSERT_NO_FATAL_FAILURE(HostJoinAndLink());
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    ASSERT_GE(fd, 0);
    auto forge = [&](Player& to, const char* sender, uint8_t kind, const std::vector<uint8_t>& payload) {
        std::vector<uint8_t> packet = PeerPacket(kind, sender);
        packet.insert(packet.end(), payload.begin(), payload.end());
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(uint16_t(ConnApiStatus(to.connApi, PELL_FOURCC('b', 'p', 'r', 't'), nullptr, 0)));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sendto(fd, packet.data(), packet.size(), 0, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    };
    // Reliable, kind 1, body "evil", sequence `seq`, acknowledging nothing.
    auto linkDatagram = [](uint32_t seq) {
        std::vector<uint8_t> d = {0x1, 1, 0, 4, uint8_t(seq >> 24), uint8_t(seq >> 16), uint8_t(seq >> 8), uint8_t(seq),
                                  0, 0, 0, 0, 'e', 'v', 'i', 'l'};
        return d;
    };
    int forged = 0;
    for (uint32_t seq = 1; seq <= 4; ++seq, forged += 2) {
        forge(bob, "Ann", pellnet::kPacketLink, linkDatagram(seq));
        forge(ann, "Bob", pellnet::kPacketLink, linkDatagram(seq));
    }
    forge(bob, "Ann", pellnet::kPacketBye, {});
    forge(ann, "Bob", pellnet::kPacketBye, {});
    forged += 2;
    ASSERT_TRUE(PumpUntil([&] {
        return ConnApiStatus(ann.connApi, PELL_FOURCC('d', 'r', 'o', 'p'), nullptr, 0) +
                   ConnApiStatus(bob.connApi, PELL_FOURCC('d', 'r', 'o', 'p'), nullptr, 0) ==
               forged;
    }));
    close(fd);
    EXPECT_EQ(ann.GameStatus("Bob"), CONNAPI_STATUS_ACTV);
    EXPECT_EQ(bob.GameStatus("Ann"), CONNAPI_STATUS_ACTV);

    NetGameLinkRefT* toBob = ann.LinkTo("Bob");
    NetGameLinkRefT* toAnn = bob.LinkTo("Ann");
    for (int i = 1; i <= 4; ++i) {
        NetGamePacketT packet{};
        packet.uKind = 1;
        packet.uLen = 1;
        packet.aBody[0] = uint8_t('0' + i);
        ASSERT_GT(NetGameLinkSend(toBob, &packet, NETGAMELINK_SEND_RELIABLE), 0);
        ASSERT_GT(NetGameLinkSend(toAnn, &packet, NETGAMELINK_SEND_RELIABLE), 0);
    }
    for (NetGameLinkRefT* link : {toAnn, toBob}) {
        std::string heard;
        ASSERT_TRUE(PumpUntil([&] {
            NetGamePacketT got{};
            while (NetGameLinkRecv(link, &got, NETGAMELINK_RECV_TAKE) > 0)
                heard.append(reinterpret_cast<char*>(got.aBody), got.uLen);
            return heard.size() >= 4;
        }));
        EXPECT_EQ(heard, "1234");
    }
    // The true end: Bob leaves, and Ann hears of it.
    ASSERT_EQ(bob.Send(GameManagerLeaveCb, "NAME=Final FORCE=1").code, 0);
    ASSERT_TRUE(PumpUntil([&] { return ann.GameStatus("Bob") != CONNAPI_STATUS_ACTV; }));
}

// Bob's lobby link goes while his game link stays up: pelld tells Ann he
// left the game before Bob has said so on the game link. Ann keeps his link
// for what he says as he goes, until his goodbye, or for a short grace when
// he says nothing; then the link is down and Bob is gone from her list.
struct LostLobbyLink {
    const char* name;
    bool saysAWordAndGoodbye;
};

void PrintTo(const LostLobbyLink& c, std::ostream* out) { *out << c.name; }

class GamesLostLobbyLink : public Games, public ::testing::WithParamInterface<LostLobbyLink> {};

TEST_P(GamesLostLobbyLink, ThePeerKeepsTheGameLinkForItsWordUntilItsGoodbyeOrTheGrace) {
    ASSERT_NO_FATAL_FAILURE(HostJoinAndLink());
    NetGameLinkRefT* fromBob = ann.LinkTo("Bob");
    NetGameLinkRefT* toAnn = bob.LinkTo("Ann");

    ann.links.clear();
    LobbyApiDisconnect(bob.client.Lobby(), 0);
    ASSERT_TRUE(PumpUntil([&] { return ann.Record().iCount == 1; }));
    EXPECT_EQ(ann.GameStatus("Bob"), CONNAPI_STATUS_ACTV) << "dropped as the lobby said he left";
    EXPECT_TRUE(ann.links.empty());

    if (GetParam().saysAWordAndGoodbye) {
        NetGamePacketT word{};
        word.uKind = 1;
        word.uLen = 4;
        memcpy(word.aBody, "quit", 4);
        ASSERT_GT(NetGameLinkSend(toAnn, &word, NETGAMELINK_SEND_RELIABLE), 0);
        NetGamePacketT got{};
        ASSERT_TRUE(PumpUntil([&] { return NetGameLinkRecv(fromBob, &got, NETGAMELINK_RECV_TAKE) > 0; }));
        EXPECT_EQ(std::string(reinterpret_cast<char*>(got.aBody), got.uLen), "quit");
        EXPECT_EQ(ann.GameStatus("Bob"), CONNAPI_STATUS_ACTV);
        ConnApiDisconnect(bob.connApi);
    }
    // Down (told once), then dropped: by his goodbye, or without one by the
    // grace, as Bob's pings keep the link from falling silent.
    ASSERT_TRUE(PumpUntil([&] { return ann.GameStatus("Bob") == -1; }, 5000));
    ASSERT_EQ(ann.links.size(), 1u);
    EXPECT_EQ(ann.links[0].eType, CONNAPI_CBTYPE_GAMEEVENT);
    EXPECT_EQ(ann.links[0].eNewStatus, CONNAPI_STATUS_DISC);
}

INSTANTIATE_TEST_SUITE_P(Games, GamesLostLobbyLink,
                         ::testing::Values(LostLobbyLink{"HisWordThenHisGoodbye", true},
                                           LostLobbyLink{"NothingUntilTheGrace", false}),
                         [](const ::testing::TestParamInfo<LostLobbyLink>& info) { return std::string(info.param.name); });

TEST_F(Games, TwoPlayersExchangeGameDataThroughTheServersRebroadcaster) {
    // With 'gsrv' on, the hosted game asks for the rebroadcaster, which takes one of its three seats.
    GameManagerControl(ann.manager, PELL_FOURCC('g', 's', 'r', 'v'), 1, 0, nullptr);
    const Reply hosted = ann.Send(GameManagerHostCb, "NAME=Final MINSIZE=3 MAXSIZE=3");
    ASSERT_EQ(hosted.code, 0);
    const int32_t game = TagFieldGetNumber(TagFieldFind(hosted.text.c_str(), "GID"), -1);
    ASSERT_TRUE(PumpUntil([&] { return ann.Record().iIdent == game; }));
    const int32_t serverPort = ann.Record().iServerPort;
    ASSERT_GT(serverPort, 0);
    ASSERT_EQ(Join(bob, game).code, 0);
    Player cy;
    ASSERT_TRUE(cy.Start(server.Port(), "cy", "Cy"));
    EXPECT_EQ(uint32_t(Join(cy, game).code), PELL_FOURCC('f', 'u', 'l', 'l'));

    for (Player* p : {&ann, &bob})
        ConnApiControl(p->connApi, PELL_FOURCC('t', 'y', 'p', 'e'), CONNAPI_TYPE_GAME, 0, nullptr);
    ASSERT_TRUE(PumpUntil([&] {
        return ann.GameStatus("Rebroadcaster") == CONNAPI_STATUS_ACTV &&
               bob.GameStatus("Rebroadcaster") == CONNAPI_STATUS_ACTV;
    }));
    for (Player* p : {&ann, &bob}) {
        EXPECT_EQ(ConnApiStatus(p->connApi, PELL_FOURCC('g', 's', 'm', 'd'), nullptr, 0), 1);
        EXPECT_EQ(ConnApiGetClientList(p->connApi)->iNumClients, 1);  // the other player is not a client
        ConnApiClientT record{};
        ASSERT_EQ(ConnApiStatus(p->connApi, PELL_FOURCC('g', 's', 'r', 'v'), &record, sizeof(record)), 0);
        EXPECT_STREQ(record.strName, "Rebroadcaster");
        EXPECT_EQ(record.iGamePort, serverPort);
    }
    // Raw link packets both ways, reliable.
    NetGameLinkRefT* annLink = ann.LinkTo("Rebroadcaster");
    NetGameLinkRefT* bobLink = bob.LinkTo("Rebroadcaster");
    NetGamePacketT packet{};
    for (const char* text : {"kick-off", "pass", "goal"}) {
        packet.uLen = uint16_t(strlen(text));
        memcpy(packet.aBody, text, packet.uLen);
        ASSERT_GT(NetGameLinkSend(annLink, &packet, NETGAMELINK_SEND_RELIABLE), 0);
    }
    std::vector<std::string> heard;
    ASSERT_TRUE(PumpUntil([&] {
        NetGamePacketT got;
        while (NetGameLinkRecv(bobLink, &got, NETGAMELINK_RECV_TAKE) > 0)
            heard.emplace_back(reinterpret_cast<char*>(got.aBody), got.uLen);
        return heard.size() == 3;
    }));
    EXPECT_EQ(heard, (std::vector<std::string>{"kick-off", "pass", "goal"}));
    // A stream of a distribution handle, from Bob to Ann.
    NetGameDistRefT* annDist = pellnet::testing::CreateDistribution(annLink);
    NetGameDistRefT* bobDist = pellnet::testing::CreateDistribution(bobLink);
    NetGameDistStreamT* annStream = NetGameDistCreateStream(annDist, 0, PELL_FOURCC('q', 'u', 'i', 'b'), 4096, 4096, 0);
    NetGameDistStreamT* bobStream = NetGameDistCreateStream(bobDist, 0, PELL_FOURCC('q', 'u', 'i', 'b'), 4096, 4096, 0);
    std::string streamed;
    annStream->pUserData = &streamed;
    annStream->Recv = [](NetGameDistStreamT* stream, int32_t, int32_t, const void* data, uint32_t size) {
        static_cast<std::string*>(stream->pUserData)->assign(static_cast<const char*>(data), size);
    };
    ASSERT_GT(bobStream->Send(bobStream, 0, 5, "score 1-0", 9), 0);
    EXPECT_TRUE(PumpUntil([&] {
        NetGameDistUpdate(annDist);
        return !streamed.empty();
    }));
    EXPECT_EQ(streamed, "score 1-0");
    NetGameDistDestroy(annDist);
    NetGameDistDestroy(bobDist);

    // The rebroadcaster answers only the players of its games, each from the address it first used.
    EXPECT_FALSE(AnswersStranger(uint16_t(serverPort), PeerPacket(1, "Bob")));
    EXPECT_FALSE(AnswersStranger(uint16_t(serverPort), PeerPacket(1, "Cy")));
    EXPECT_FALSE(AnswersStranger(uint16_t(serverPort), PeerPacket(4, "Nobody")));
}

}  // namespace

namespace {

// The lobby's record of a user follows the game the user is in, for users
// who were there when the game began and for those who arrive later: that
// is how a player finds the game of a user to join it.
// A matchup that finds no open game waits; the next one meets it: the
// server hosts the first searcher's game, with its request (the
// rebroadcaster's seat too), and joins the second. An ended search meets
// nobody.
TEST_F(Games, TwoMatchupsWithoutAnOpenGameMeetInAGameTheFirstHosts) {
    Player cy;
    ASSERT_TRUE(cy.Start(server.Port(), "cy", "Cy"));
    const Reply alone = cy.Send(GameManagerQuickJoinCb, "MINSIZE=2 MAXSIZE=2");
    ASSERT_EQ(alone.code, 0);
    EXPECT_EQ(uint32_t(cy.Send(GameManagerQuickJoinCb, "MODE=3").code), 0u) << "Cy gives up before anyone comes";

    GameManagerControl(ann.manager, PELL_FOURCC('g', 's', 'r', 'v'), 1, 0, nullptr);
    const Reply first = ann.Send(GameManagerQuickJoinCb, "MINSIZE=3 MAXSIZE=3 PARAMS=GS8%3d7");
    ASSERT_EQ(first.code, 0);
    EXPECT_EQ(TagFieldFind(first.text.c_str(), "GID"), nullptr) << "no game yet: " << first.text;
    EXPECT_TRUE(ann.events.empty());

    const Reply second = bob.Send(GameManagerQuickJoinCb, "MINSIZE=3 MAXSIZE=3");
    ASSERT_EQ(second.code, 0);
    const int32_t game = TagFieldGetNumber(TagFieldFind(second.text.c_str(), "GID"), -1);
    ASSERT_GT(game, 0) << second.text;
    ASSERT_TRUE(PumpUntil([&] { return ann.Record().iIdent == game && ann.Record().iCount == 2; }));
    const LobbyApiPlayT record = ann.Record();
    EXPECT_STREQ(record.strHost, "Ann");
    EXPECT_STREQ(record.Players[1].strPers, "Bob");
    EXPECT_GT(record.iServerPort, 0) << "Ann's search asked for the rebroadcaster";
    EXPECT_EQ(bob.Record().iIdent, game);
}

// A matchup places its user only in a game of its filters: the ranked bit
// under SYSMASK and, with a CUSTMASK, the custom flags under it. An unranked
// matchup neither joins a ranked game nor meets a ranked search; each
// matchup is logged with the values the game added to it.
TEST_F(Games, AMatchupJoinsAndMeetsOnlyGamesOfItsFilters) {
    const Reply hosted =
        ann.Send(GameManagerHostCb, "NAME=Ranked MINSIZE=2 MAXSIZE=2 SYSFLAGS=0x40000 CUSTFLAGS=1");
    ASSERT_EQ(hosted.code, 0);
    const int32_t ranked = TagFieldGetNumber(TagFieldFind(hosted.text.c_str(), "GID"), -1);

    const Reply unranked = bob.Send(GameManagerQuickJoinCb, "MAXSIZE=2 SYSFLAGS=0 SYSMASK=0x40000 QS3=4 QS4=-1");
    ASSERT_EQ(unranked.code, 0);
    EXPECT_EQ(TagFieldFind(unranked.text.c_str(), "GID"), nullptr) << "left open: " << unranked.text;
    EXPECT_EQ(server.CountLogged("pelld: Bob asks a matchup: SYSFLAGS=0 SYSMASK=0x40000 CUSTFLAGS=0 QS1=-1 QS2=-1 "
                                 "QS3=4 QS4=-1"),
              1);
    const Reply otherFlags = bob.Send(GameManagerQuickJoinCb, "MAXSIZE=2 SYSFLAGS=0x40000 SYSMASK=0x40000 "
                                                              "CUSTFLAGS=2 CUSTMASK=3");
    ASSERT_EQ(otherFlags.code, 0);
    EXPECT_EQ(TagFieldFind(otherFlags.text.c_str(), "GID"), nullptr) << "left open: " << otherFlags.text;
    const Reply joined = bob.Send(GameManagerQuickJoinCb, "MAXSIZE=2 SYSFLAGS=0x40000 SYSMASK=0x40000 "
                                                          "CUSTFLAGS=1 CUSTMASK=1");
    ASSERT_EQ(joined.code, 0);
    EXPECT_EQ(TagFieldGetNumber(TagFieldFind(joined.text.c_str(), "GID"), -1), ranked) << joined.text;

    // Two open searches of different filters do not meet.
    Player cy;
    ASSERT_TRUE(cy.Start(server.Port(), "cy", "Cy"));
    ASSERT_EQ(ann.Send(GameManagerLeaveCb, "NAME=Ranked").code, 0);
    ASSERT_EQ(bob.Send(GameManagerLeaveCb, "NAME=Ranked").code, 0);
    ASSERT_EQ(cy.Send(GameManagerQuickJoinCb, "NAME=Cy MAXSIZE=2 SYSFLAGS=0x40000 SYSMASK=0x40000").code, 0);
    const Reply apart = ann.Send(GameManagerQuickJoinCb, "MAXSIZE=2 SYSFLAGS=0 SYSMASK=0x40000");
    ASSERT_EQ(apart.code, 0);
    EXPECT_EQ(TagFieldFind(apart.text.c_str(), "GID"), nullptr) << apart.text;
    const Reply met = bob.Send(GameManagerQuickJoinCb, "MAXSIZE=2 SYSFLAGS=0x40000 SYSMASK=0x40000");
    ASSERT_EQ(met.code, 0);
    const int32_t game = TagFieldGetNumber(TagFieldFind(met.text.c_str(), "GID"), -1);
    ASSERT_GT(game, 0) << met.text;
    ASSERT_TRUE(PumpUntil([&] { return cy.Record().iIdent == game && cy.Record().iCount == 2; }));
    EXPECT_STREQ(cy.Record().strHost, "Cy");
}

TEST_F(Games, OtherUsersLearnTheGameAUserIsIn) {
    ASSERT_EQ(bob.client.Request("sele", "USERS=1"), 0);
    const auto gameOf = [](TestClient& viewer, const char* persona) {
        const LobbyUserT* user = LobbyApiGetUserInfo(viewer.Lobby(), persona);
        return user != nullptr ? user->iGameId : -1;
    };
    ASSERT_TRUE(PumpUntil([&] { return gameOf(bob.client, "Ann") == 0; }));
    const int32_t game = Host();
    ASSERT_GT(game, 0);
    EXPECT_TRUE(PumpUntil([&] { return gameOf(bob.client, "Ann") == game; }));

    TestClient cy;
    ASSERT_TRUE(cy.ConnectAndLogin(server.Port(), "cy", "pw"));
    ASSERT_EQ(cy.Request("sele", "USERS=1"), 0);
    EXPECT_TRUE(PumpUntil([&] { return gameOf(cy, "Ann") == game; }));

    // Leaving the game is told the same way.
    ASSERT_EQ(ann.Send(GameManagerLeaveCb, "NAME=Final").code, 0);
    EXPECT_TRUE(PumpUntil([&] { return gameOf(bob.client, "Ann") == 0 && gameOf(cy, "Ann") == 0; }));
}

}  // namespace
