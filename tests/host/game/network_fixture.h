// What the networked field tests share: Alice (the SDK's user) joins the
// match that Bob hosts straight on pellnet, as in the peer connection tests;
// Bob's end of the match is a "quib" stream over his game link that sends
// and records packets as a host would. Alice's clock is the test's.
#pragma once

#include <chrono>
#include <cstring>
#include <thread>
#include <string>
#include <utility>
#include <vector>

#include "host/framework/app_clock.h"
#include "host/framework/voro_memory.h"
#include "host/game/network_field.h"
#include "host/game/network_packets.h"
#include "host/game/normal_field.h"
#include "host/game/player.h"
#include "pellnet/netgamedist.h"
#include "pellnet/testing/lobby_fixture.h"
#include "pellnet/netgamelink.h"
#include "tests/host/game/game_fixture.h"
#include "tests/quib/game/peer/peer_fixture.h"
#include "tests/support/dispatch_capture.h"

namespace gametest {

// Bob's end: one stream on his link to Alice, or in link mode raw packets
// on the link itself.
class PeerEnd {
 public:
  struct Packet {
    uint32_t kind;
    std::vector<uint8_t> body;
  };

  bool Open(ConnApiRefT* links) {
    const ConnApiClientListT* list = ConnApiGetClientList(links);
    for (int32_t i = 0; i < list->iNumClients && mDist == nullptr; ++i)
      if (list->Clients[i].pGameLinkRef) mDist = pellnet::testing::CreateDistribution(list->Clients[i].pGameLinkRef);
    if (mDist == nullptr) return false;
    mStream = NetGameDistCreateStream(mDist, 0, Voro::NetworkMonitor::kStreamTag, 4096, 4096, 0);
    if (mStream == nullptr) return false;
    mStream->pUserData = this;
    mStream->Recv = &OnReceive;
    return true;
  }
  bool OpenLink(ConnApiRefT* links) {
    const ConnApiClientListT* list = ConnApiGetClientList(links);
    for (int32_t i = 0; i < list->iNumClients && mLink == nullptr; ++i) mLink = list->Clients[i].pGameLinkRef;
    return mLink != nullptr;
  }
  void Close() {
    if (mDist != nullptr) NetGameDistDestroy(mDist);
    mDist = nullptr;
    mLink = nullptr;
  }
  bool Send(uint32_t kind, const std::vector<uint8_t>& body) {
    if (mLink == nullptr) return mStream->Send(mStream, 0, int32_t(kind), body.data(), uint32_t(body.size())) > 0;
    // The monitor's record: 0, the kind and the size (host order), then the data.
    NetGamePacketT packet{};
    const uint32_t head[3] = {0, kind, uint32_t(body.size())};
    memcpy(packet.aBody, head, sizeof(head));
    if (!body.empty()) memcpy(packet.aBody + sizeof(head), body.data(), body.size());
    packet.uLen = uint16_t(sizeof(head) + body.size());
    packet.uKind = 1;
    return NetGameLinkSend(mLink, &packet, NETGAMELINK_SEND_RELIABLE) > 0;
  }
  void SendWord(uint32_t kind, uint32_t value) {
    std::vector<uint8_t> body(4);
    Voro::EncodeWord(value, body.data());
    Send(kind, body);
  }
  void Poll() {
    if (mDist != nullptr) NetGameDistUpdate(mDist);
    NetGamePacketT packet;
    while (mLink != nullptr && NetGameLinkRecv(mLink, &packet, NETGAMELINK_RECV_TAKE) > 0) {
      uint32_t head[3];
      memcpy(head, packet.aBody, sizeof(head));
      heard.push_back({head[1], std::vector<uint8_t>(packet.aBody + sizeof(head), packet.aBody + packet.uLen)});
    }
  }
  int Count(uint32_t kind) const {
    int n = 0;
    for (const Packet& p : heard) n += p.kind == kind;
    return n;
  }
  const Packet* Last(uint32_t kind) const {
    for (auto it = heard.rbegin(); it != heard.rend(); ++it)
      if (it->kind == kind) return &*it;
    return nullptr;
  }
  std::vector<Packet> heard;

 private:
  static void OnReceive(NetGameDistStreamT* stream, int32_t, int32_t kind, const void* data, uint32_t size) {
    auto* self = static_cast<PeerEnd*>(stream->pUserData);
    const auto* bytes = static_cast<const uint8_t*>(data);
    self->heard.push_back({uint32_t(kind), std::vector<uint8_t>(bytes, bytes + size)});
  }
  NetGameDistRefT* mDist = nullptr;
  NetGameDistStreamT* mStream = nullptr;
  NetGameLinkRefT* mLink = nullptr;
};

class NetworkFieldTest : public QuibTest::PeerFlowTest {
 protected:
  void SetUp() override {
    QuibTest::PeerFlowTest::SetUp();
    Voro::Memory::GetInstance().Initialize();
    gNowMs = 100000;
    Voro::SetAppClockSource(TestClock);
  }
  void TearDown() override {
    if (field != nullptr) field->RemoveObserver(&log);
    delete field;
    bobEnd.Close();
    Voro::SetAppClockSource(nullptr);
    QuibTest::PeerFlowTest::TearDown();
  }

  // Bob hosts, Alice joins; the match's settings are in the game state and
  // Alice's field is set up.
  void StartMatch(int32_t gameType = 0, int32_t speed = 1, int32_t points = 5) {
    ASSERT_NO_FATAL_FAILURE(JoinBobsGame());
    // The match outlives the session manager in a persistent session.
    ASSERT_NO_FATAL_FAILURE(StartField(gameType, speed, points));
  }
  // Alice hosts and Bob joins.
  void StartHostedMatch() {
    ASSERT_GT(GameManagerHostCb(facade->GetGameManagerApi(), "NAME=Home MINSIZE=2 MAXSIZE=2", QuibTest::OnReply,
                                &hostReply),
              0);
    Quib::GameSessionManagerConcrete* sessions = Quib::GetGameSessionManagerConcrete();
    ASSERT_TRUE(PumpUntil([&] { return sessions->GetCurrentGameSession() != nullptr; }));
    const std::string join = "IDENT=" + std::to_string(sessions->GetCurrentGameSession()->GetId());
    ASSERT_GT(GameManagerJoinCb(bobGames, join.c_str(), QuibTest::OnReply, &bobReply), 0);
    ASSERT_TRUE(PumpUntil([&] {
      const ConnApiClientListT* list = ConnApiGetClientList(bobLinks);
      return peers->AreAllPeersConnected() && list->iNumClients > 0 && list->Clients[0].pGameLinkRef != nullptr;
    })) << ConnApiGetClientList(bobLinks)->iNumClients;
    ASSERT_NO_FATAL_FAILURE(StartField());
  }
  void StartField(int32_t gameType = 0, int32_t speed = 1, int32_t points = 5) {
    facade->DestroyGameSessionManager();
    ASSERT_NE(peers->GetPersistentSession(), nullptr);
    MakeField(gameType, speed, points);
    field->AddObserver(&log);
    ASSERT_TRUE(field->GetMonitor()->UsingLinks() ? bobEnd.OpenLink(bobLinks) : bobEnd.Open(bobLinks));
  }

  // Alice's field on the match's persistent session, with its settings.
  void MakeField(int32_t gameType = 0, int32_t speed = 1, int32_t points = 5) {
    Quib::Dictionary* state = peers->GetPersistentSession()->GetParameters();
    state->SetInteger("GS0", gameType);
    state->SetInteger("GS1", speed);
    state->SetInteger("GS2", points);
    field = new Voro::NetworkField(0);
    field->SetupField();
  }

  // One frame of Alice's: the SDK (suspended during the match), then her
  // field; Bob reads what arrived.
  void Step(uint64_t ms = 16) {
    gNowMs += ms;
    facade->Process();
    field->Update();
    bobEnd.Poll();
  }
  // `ms` of play in frames of 100 ms (one long step is a stall of the
  // field's own frames).
  void Play(uint64_t ms) {
    for (; ms >= 100; ms -= 100) Step(100);
    if (ms > 0) Step(ms);
  }
  // Frames `ms` apart until the condition holds; false after five seconds.
  template <typename Condition>
  bool StepUntil(Condition condition, uint64_t ms = 1) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!condition()) {
      if (std::chrono::steady_clock::now() > end) return false;
      Step(ms);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  std::vector<uint8_t> FieldData(float base, uint32_t bobScore) {
    Voro::FieldDataPacket packet;
    for (uint32_t i = 0; i < Voro::kPacketObjects; ++i) {
      packet.x[i] = base + float(i);
      packet.y[i] = -base - float(i);
    }
    packet.scores[0] = bobScore;
    std::vector<uint8_t> body(Voro::FieldDataPacket::kSize);
    Voro::EncodeFieldData(packet, body.data());
    return body;
  }
  // Bob's first "feld" starts Alice's match.
  void StartPlay() {
    ASSERT_TRUE(bobEnd.Send(Voro::kPacketFieldData, FieldData(10.0f, 0)));
    ASSERT_TRUE(StepUntil([&] { return field->GetState() == Voro::Field::kRunning; }));
  }
  int CountTraces(const std::string& text) const {
    int n = 0;
    for (const std::string& t : capture.traces) n += t.find(text) != std::string::npos;
    return n;
  }
  int CountAsserts(const std::string& text) const {
    int n = 0;
    for (const auto& a : capture.asserts) n += a.message.find(text) != std::string::npos;
    return n;
  }

  // Replies of the lobby's game requests; they must outlive the requests.
  int32_t hostReply = -1;
  int32_t bobReply = -1;
  zqtest::DispatchCapture capture;
  Voro::NetworkField* field = nullptr;
  PeerEnd bobEnd;
  EventLog log;
};

}  // namespace gametest
