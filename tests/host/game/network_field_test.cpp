// A networked match over a real lobby server and real game links: Alice's
// field (a client) against Bob, who hosts and plays his end straight on
// pellnet. Ready announcements, the host's field state, paddle reports,
// stats, pauses, the end of the match, relayed kinds, silence and a host
// that leaves.
#include <ctime>
#include <memory>

#include "host/framework/options.h"
#include "host/framework/screen_ownership.h"
#include "host/game/match_signals.h"
#include "pellnet/lobbyapi.h"
#include "pellnet/nettick.h"
#include "quib/core/base/facade_link.h"
#include "tests/host/game/network_fixture.h"
#include "tests/support/needs_assertions.h"

namespace gametest {
namespace {

using Voro::NetworkField;
using Voro::NetworkMonitor;

// The network library's clock (the lobby link's) moved on by a test: a
// question to the lobby seems to have waited that much longer than the test
// took. The system's monotonic clock, as the library's own, plus the move.
uint32_t gLobbyClockMove = 0;
uint32_t MovedLobbyClock(void*) {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return uint32_t(uint64_t(now.tv_sec) * 1000u + uint64_t(now.tv_nsec) / 1000000u) + gLobbyClockMove;
}
struct LobbyClockMovedOn {
  explicit LobbyClockMovedOn(uint64_t ms) {
    gLobbyClockMove = uint32_t(ms);
    NetTickSetClock(&MovedLobbyClock, nullptr);
  }
  void By(uint64_t ms) { gLobbyClockMove = uint32_t(ms); }
  ~LobbyClockMovedOn() {
    NetTickSetClock(nullptr, nullptr);
    gLobbyClockMove = 0;
  }
};

int32_t LobbyAnswers() { return LobbyApiStatus(Quib::GetLobbyHandle(), PELL_FOURCC('k', 'a', 'n', 's'), nullptr, 0); }

// The settled verdict of a match of Alice's field against Bob: its cause,
// the winner, the log's line (`said`) and the vanished player of the
// report (none for an empty name).
void ExpectVerdict(NetworkField& field, const std::string& said, Voro::MatchEndCause cause, const char* winner,
                   const std::string& line, const char* vanished) {
  EXPECT_EQ(field.GetEndCause(), cause);
  const Voro::Player* won = field.GetMatchWinner();
  ASSERT_NE(won, nullptr);
  EXPECT_STREQ(won->GetName(), winner);
  EXPECT_NE(said.find(line), std::string::npos) << said;
  char name[32] = {};
  EXPECT_EQ(Voro::TakeVanishedPlayer(name, sizeof name), vanished[0] != '\0');
  EXPECT_STREQ(name, vanished);
}

const char kOwnCutLine[] =
    "(this side's network was cut: its lobby went unheard while the peer was silent): Bob 0, Alice 0; Bob won: Alice "
    "vanished from it\n";

TEST_F(NetworkFieldTest, TheSessionsUsersBecomeThePlayersAndAliceIsAClient) {
  ASSERT_NO_FATAL_FAILURE(StartMatch());
  ASSERT_NE(field->GetInternalField(), nullptr);
  EXPECT_FALSE(field->IsGameOver());
  EXPECT_FALSE(field->IsHost());
  EXPECT_EQ(field->GetNumberOfPlayers(), 2u);
  EXPECT_EQ(field->GetPeerCount(), 2u);
  EXPECT_STREQ(field->GetPlayer(0)->GetName(), "Bob");
  EXPECT_EQ(field->GetLocalPlayerId(), 1u);
  EXPECT_EQ(field->GetLocalPlayer(0), field->GetPlayer(1));
  // Four walls and ten paddles; the local paddle stands at location 1.
  EXPECT_EQ(field->GetVoroObject(field->GetLocalPaddleIndex()), field->GetInternalField()->GetPaddle(1));
  EXPECT_EQ(field->GetState(), Voro::Field::kWaiting);
  EXPECT_EQ(field->GetFieldType(), uint32_t(Voro::Field::kTypeNetworked));
  EXPECT_FALSE(field->IsOnlineLeagueGame());
  EXPECT_EQ(facade->GetQuibState(), Quib::QUIB_STATE_SUSPENDED);
}

// A host with its own HUD in place of the SDK's.
class NetworkFieldHudTest : public NetworkFieldTest {
 protected:
  void InstallHostModules() override {
    Quib::SetGroupModuleFactory(Quib::GroupModuleId::Hud, Quib::GroupModuleFactory{&QuibTest::CreateHud});
  }
};

// The field screen's player review opens the HUD's overlay on the opponent,
// for the lobby's login slot.
TEST_F(NetworkFieldHudTest, ThePlayerReviewOpensTheHudsOverlayOnTheOpponent) {
  ASSERT_NO_FATAL_FAILURE(StartMatch());
  ASSERT_NE(QuibTest::gHud, nullptr);
  field->FeedbackPlayers();
  ASSERT_EQ(QuibTest::gHud->overlaysShown.size(), 1u);
  EXPECT_NE(QuibTest::gHud->overlaysShown[0].first, nullptr);
  EXPECT_EQ(QuibTest::gHud->overlaysShown[0].first, facade->GetLobbyLoginSlot());
  EXPECT_EQ(QuibTest::gHud->overlaysShown[0].second, "Bob");
}

TEST_F(NetworkFieldTest, AClientAnnouncesItIsReadyEverySecondUntilTheHostsFirstFieldState) {
  ASSERT_NO_FATAL_FAILURE(StartMatch());
  Voro::SetGameOwnsScreen(false);
  Step();
  EXPECT_TRUE(Voro::GetGameOwnsScreen());
  ASSERT_TRUE(StepUntil([&] { return bobEnd.Count(Voro::kPacketReady) == 1; }, 0));
  EXPECT_EQ(Voro::DecodeWord(bobEnd.Last(Voro::kPacketReady)->body.data()), 1u);
  Step(900);
  Step(100);  // exactly 1000 ms since the last: not yet
  for (int i = 0; i < 20; ++i) Step(0);
  EXPECT_EQ(bobEnd.Count(Voro::kPacketReady), 1);
  Step(1);
  ASSERT_TRUE(StepUntil([&] { return bobEnd.Count(Voro::kPacketReady) == 2; }, 0));
  // The host's first state follows a word of being ready at once: a host
  // silent past the bound shows, though the match has not begun here.
  EXPECT_TRUE(field->IsWaitingForConnection());

  ASSERT_NO_FATAL_FAILURE(StartPlay());
  EXPECT_FALSE(field->IsWaitingForConnection());
  EXPECT_EQ(field->GetInternalField()->GetNumberOfBalls(), 1u);
  // The ball came unserved: nothing was served on the client.
  EXPECT_EQ(log.Count("served"), 0);
  const int ready = bobEnd.Count(Voro::kPacketReady);
  Step(2000);
  Step(2000);
  EXPECT_EQ(bobEnd.Count(Voro::kPacketReady), ready);
}

TEST_F(NetworkFieldTest, TheHostsFieldStateMovesEveryObjectButTheLocalPaddleAndItsScoresReachTheObservers) {
  ASSERT_NO_FATAL_FAILURE(StartMatch());
  const Voro::Vec4 own = field->GetVoroObject(field->GetLocalPaddleIndex())->GetPosition();
  ASSERT_NO_FATAL_FAILURE(StartPlay());
  for (uint32_t i = 0; i < field->GetNumberOfObjects(); ++i) {
    const bool local = i == field->GetLocalPaddleIndex();
    EXPECT_EQ(field->GetVoroObject(i)->GetPosition().x, local ? own.x : 10.0f + float(i)) << i;
    EXPECT_EQ(field->GetVoroObject(i)->GetPosition().y, local ? own.y : -10.0f - float(i)) << i;
  }
  EXPECT_EQ(log.Count("scored Bob"), 0);
  ASSERT_TRUE(bobEnd.Send(Voro::kPacketFieldData, FieldData(20.0f, 3)));
  ASSERT_TRUE(StepUntil([&] { return field->GetPlayer(0)->m_uScore == 3; }));
  EXPECT_EQ(log.Count("scored Bob"), 1);
  EXPECT_EQ(field->GetVoroObject(0)->GetPosition().x, 20.0f);
}

TEST_F(NetworkFieldTest, AClientReportsItsPaddleEveryFiftyMilliseconds) {
  ASSERT_NO_FATAL_FAILURE(StartMatch());
  ASSERT_NO_FATAL_FAILURE(StartPlay());
  field->GetLocalPlayer(0)->SetPaddlePosition(-920.0f, 123.0f);
  Step(60);
  ASSERT_TRUE(StepUntil([&] { return bobEnd.Count(Voro::kPacketPlayerInfo) > 0; }, 0));
  Voro::PlayerInfoPacket info;
  Voro::DecodePlayerInfo(bobEnd.Last(Voro::kPacketPlayerInfo)->body.data(), &info);
  EXPECT_EQ(info.playerId, 1u);
  EXPECT_EQ(info.x, -920.0f);
  EXPECT_EQ(info.y, 123.0f);
  // Nothing more before another 50 ms have passed.
  const int sent = bobEnd.Count(Voro::kPacketPlayerInfo);
  Step(20);
  Step(20);
  for (int i = 0; i < 10; ++i) Step(0);
  EXPECT_EQ(bobEnd.Count(Voro::kPacketPlayerInfo), sent);
}

// Alice's paddle is hers. Bob, hosting, answers each of her reports with a
// field state that carries her paddle where that report put it, by then a
// frame or more behind her keys: the state moves the ball and his paddle,
// and her paddle climbs on at its top speed as she holds Up, as Bob hears.
TEST_F(NetworkFieldTest, AClientsPaddleClimbsAtItsKeysSpeedThoughTheHostsStateCarriesItBehind) {
  ASSERT_NO_FATAL_FAILURE(StartMatch());
  ASSERT_NO_FATAL_FAILURE(StartPlay());
  Voro::LocalPlayer* alice = field->GetLocalPlayer(0);
  const Voro::VoroObject* paddle = alice->GetPaddle();
  const uint32_t own = field->GetLocalPaddleIndex();
  uint32_t ball = Voro::Field::MAX_OBJECTS;
  uint32_t bobs = Voro::Field::MAX_OBJECTS;
  for (uint32_t i = 0; i < field->GetNumberOfObjects(); ++i) {
    if (field->GetVoroObject(i)->GetTag() == Voro::kTagBall) ball = i;
    if (field->GetVoroObject(i) == field->GetPlayer(0)->GetPaddle()) bobs = i;
  }
  ASSERT_LT(ball, field->GetNumberOfObjects());
  ASSERT_LT(bobs, field->GetNumberOfObjects());

  // Up held: the keys' step of a 16 ms frame at 750 units a second.
  constexpr float kFrameClimb = 12.0f;
  const Voro::Vec4 start = paddle->GetPosition();
  int frames = 0;
  size_t read = bobEnd.heard.size();
  int answered = 0;
  const auto answer = [&] {
    for (; read < bobEnd.heard.size(); ++read) {
      if (bobEnd.heard[read].kind != Voro::kPacketPlayerInfo) continue;
      Voro::PlayerInfoPacket report;
      Voro::DecodePlayerInfo(bobEnd.heard[read].body.data(), &report);
      ++answered;
      Voro::FieldDataPacket state;
      for (uint32_t i = 0; i < field->GetNumberOfObjects(); ++i) {
        state.x[i] = field->GetVoroObject(i)->GetPosition().x;
        state.y[i] = field->GetVoroObject(i)->GetPosition().y;
      }
      state.x[own] = report.x;
      state.y[own] = report.y;
      state.x[ball] = 0.0f;
      state.y[ball] = float(answered);  // which answer Alice took last
      state.x[bobs] = 920.0f;
      state.y[bobs] = float(answered) * 10.0f;
      std::vector<uint8_t> body(Voro::FieldDataPacket::kSize);
      Voro::EncodeFieldData(state, body.data());
      ASSERT_TRUE(bobEnd.Send(Voro::kPacketFieldData, body));
    }
  };
  ASSERT_TRUE(StepUntil(
      [&] {
        answer();
        if (field->GetVoroObject(ball)->GetPosition().y >= 5.0f) return true;
        alice->SetPaddlePosition(paddle->GetPosition().x, paddle->GetPosition().y + kFrameClimb);
        ++frames;
        return false;
      },
      16));
  EXPECT_EQ(paddle->GetPosition().y, start.y + kFrameClimb * float(frames));
  EXPECT_EQ(paddle->GetPosition().x, start.x);
  const float ballAt = field->GetVoroObject(ball)->GetPosition().y;
  EXPECT_EQ(field->GetVoroObject(bobs)->GetPosition().y, ballAt * 10.0f);
  // Bob's next report hears her paddle where she sees it.
  const int reports = bobEnd.Count(Voro::kPacketPlayerInfo);
  Step(50);
  ASSERT_TRUE(StepUntil([&] { return bobEnd.Count(Voro::kPacketPlayerInfo) > reports; }, 0));
  Voro::PlayerInfoPacket heard;
  Voro::DecodePlayerInfo(bobEnd.Last(Voro::kPacketPlayerInfo)->body.data(), &heard);
  EXPECT_EQ(heard.y, paddle->GetPosition().y);
}

TEST_F(NetworkFieldTest, StatsCountForThePlayerAtTheLocationAndTheEndOfTheMatchHasNoWinnerHere) {
  ASSERT_NO_FATAL_FAILURE(StartMatch());
  ASSERT_NO_FATAL_FAILURE(StartPlay());
  Voro::StatPacket stat;
  stat.location = 0;
  stat.kind = Voro::kStatHits;
  stat.amount = 7;  // the amount is not used
  std::vector<uint8_t> body(Voro::StatPacket::kSize);
  Voro::EncodeStat(stat, body.data());
  ASSERT_TRUE(bobEnd.Send(Voro::kPacketStat, body));
  stat.location = 9;  // nobody there
  Voro::EncodeStat(stat, body.data());
  ASSERT_TRUE(bobEnd.Send(Voro::kPacketStat, body));
  stat.location = 1;
  stat.kind = Voro::kStatMiss;
  Voro::EncodeStat(stat, body.data());
  ASSERT_TRUE(bobEnd.Send(Voro::kPacketStat, body));
  ASSERT_TRUE(StepUntil([&] { return field->GetPlayer(1)->m_uMisses == 1; }));
  EXPECT_EQ(field->GetPlayer(0)->m_uHits, 1u);

  ASSERT_TRUE(bobEnd.Send(Voro::kPacketEndGame, std::vector<uint8_t>(Voro::EndGamePacket::kSize, 0)));
  testing::internal::CaptureStderr();
  ASSERT_TRUE(StepUntil([&] { return field->GetState() == Voro::Field::kOver; }));
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(log.Count("over"), 1);
  EXPECT_EQ(log.winner, nullptr);
  EXPECT_NE(said.find("NetworkField: the match ended (the host ended it: a player reached the points to win): "),
            std::string::npos)
      << said;
}

TEST_F(NetworkFieldTest, PausesTravelBothWaysAndAResumeWhileRunningChangesNothing) {
  ASSERT_NO_FATAL_FAILURE(StartMatch());
  ASSERT_NO_FATAL_FAILURE(StartPlay());
  bobEnd.SendWord(Voro::kPacketPauseState, 1);
  bobEnd.SendWord(Voro::kPacketPauseState, 0);
  ASSERT_TRUE(StepUntil([&] { return field->GetState() == Voro::Field::kPausedByUser; }));
  EXPECT_FALSE(field->GetMonitor()->IsMonitoring());
  bobEnd.SendWord(Voro::kPacketPauseState, 1);
  ASSERT_TRUE(StepUntil([&] { return field->GetState() == Voro::Field::kRunning; }));
  EXPECT_TRUE(field->GetMonitor()->IsMonitoring());

  field->Pause(true);
  EXPECT_EQ(field->GetState(), Voro::Field::kPausedByUser);
  ASSERT_TRUE(StepUntil([&] { return bobEnd.Count(Voro::kPacketPauseState) == 1; }, 0));
  EXPECT_EQ(Voro::DecodeWord(bobEnd.Last(Voro::kPacketPauseState)->body.data()), 0u);
}

TEST_F(NetworkFieldTest, RelayedKindsAreCorrectedWithinThePlayerCountAndMisfitsAreDropped) {
  ASSERT_NO_FATAL_FAILURE(StartMatch());
  ASSERT_NO_FATAL_FAILURE(StartPlay());
  // "quit" + 1 is tried once in vain, then handled as "quit".
  uint8_t id[4];
  Voro::EncodeWord(0, id);
  capture.traces.clear();
  field->PacketReceived(Voro::kPacketQuit + 1, id, 4);
  EXPECT_TRUE(field->GetPlayer(0)->m_bQuit);
  EXPECT_EQ(CountTraces("Unknown packet type: quiu (corrected quiu, size: 4"), 1);
  // Two above needs a third try, which two players do not allow.
  field->GetPlayer(1)->m_bQuit = false;
  Voro::EncodeWord(1, id);
  field->PacketReceived(Voro::kPacketQuit + 2, id, 4);
  EXPECT_FALSE(field->GetPlayer(1)->m_bQuit);
  // A known kind of the wrong size, and host packets on a client.
  field->PacketReceived(Voro::kPacketQuit, id, 3);
  EXPECT_FALSE(field->GetPlayer(1)->m_bQuit);
  EXPECT_EQ(CountAsserts("Improperly sized packet"), zqtest::WhereChecked(1));
  Voro::PlayerInfoPacket info{0, 5.0f, 6.0f};
  uint8_t body[Voro::PlayerInfoPacket::kSize];
  Voro::EncodePlayerInfo(info, body);
  const Voro::Vec4 before = field->GetPlayer(0)->GetPaddle()->GetPosition();
  field->PacketReceived(Voro::kPacketPlayerInfo, body, sizeof(body));
  EXPECT_EQ(field->GetPlayer(0)->GetPaddle()->GetPosition().x, before.x);
  EXPECT_EQ(CountAsserts("Only the host should receive this packet."), zqtest::WhereChecked(1));
}

TEST_F(NetworkFieldTest, WhileTheWatchedFieldWaitsOnlyTwentySecondsOfSilenceEndTheMatch) {
  ASSERT_NO_FATAL_FAILURE(StartMatch());
  ASSERT_NO_FATAL_FAILURE(StartPlay());
  EXPECT_FALSE(field->IsWaitingForConnection());
  Step(NetworkField::kSilenceShownMs - 1);
  EXPECT_FALSE(field->IsWaitingForConnection());
  // The screen says at once that the peer went quiet, long before the
  // monitor's bound.
  Step(1);
  EXPECT_TRUE(field->IsWaitingForConnection());
  Play(15000);
  EXPECT_EQ(field->GetMonitor()->GetState(), uint32_t(NetworkMonitor::CONNECTIONSTATE_GREEN));
  EXPECT_FALSE(field->IsGameOver());
  EXPECT_TRUE(field->IsWaitingForConnection());
  testing::internal::CaptureStderr();
  Play(5000 - NetworkField::kSilenceShownMs);
  EXPECT_EQ(field->GetMonitor()->GetState(), uint32_t(NetworkMonitor::CONNECTIONSTATE_RED));
  // Silence is a vanishing only once Alice's lobby server answered since.
  EXPECT_FALSE(field->IsGameOver());
  EXPECT_TRUE(field->IsAwaitingTheLobby());
  EXPECT_TRUE(field->IsWaitingForConnection());
  ASSERT_TRUE(StepUntil([&] { return field->IsGameOver(); }));
  EXPECT_EQ(field->GetEndCause(), Voro::MatchEndCause::kPeerSilent);
  Step();
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(field->GetState(), Voro::Field::kOver);
  EXPECT_EQ(log.Count("over"), 1);
  EXPECT_NE(said.find("NetworkField: the match ended (the link to the peer stayed too poor)"), std::string::npos)
      << said;
  // The silent one is the match's vanished player, whom the report marks.
  char vanished[32] = {};
  EXPECT_TRUE(Voro::TakeVanishedPlayer(vanished, sizeof vanished));
  EXPECT_STREQ(vanished, "Bob");
  EXPECT_FALSE(Voro::TakeVanishedPlayer(vanished, sizeof vanished));
}

TEST_F(NetworkFieldTest, SilenceTurnsYellowAtHalfASecondAndRedAtTwelveOnceTheWatchedFieldRuns) {
  ASSERT_NO_FATAL_FAILURE(StartMatch());
  ASSERT_NO_FATAL_FAILURE(StartPlay());
  field->GetInternalField()->Resume();
  Step(499);
  EXPECT_EQ(field->GetMonitor()->GetState(), uint32_t(NetworkMonitor::CONNECTIONSTATE_GREEN));
  Step(1);
  EXPECT_EQ(field->GetMonitor()->GetState(), uint32_t(NetworkMonitor::CONNECTIONSTATE_YELLOW));
  EXPECT_TRUE(field->IsWaitingForConnection());
  EXPECT_EQ(field->GetInternalField()->GetState(), Voro::Field::kPausedBySystem);
  Play(11499);
  EXPECT_EQ(field->GetMonitor()->GetState(), uint32_t(NetworkMonitor::CONNECTIONSTATE_YELLOW));
  // A packet brings it back to green and the internal field runs again.
  ASSERT_TRUE(bobEnd.Send(Voro::kPacketFieldData, FieldData(0.0f, 0)));
  ASSERT_TRUE(StepUntil(
      [&] { return field->GetMonitor()->GetState() == NetworkMonitor::CONNECTIONSTATE_GREEN; }, 0));
  EXPECT_FALSE(field->IsWaitingForConnection());
  EXPECT_LT(field->GetMonitor()->GetSilenceMs(), NetworkField::kSilenceShownMs);
  EXPECT_EQ(field->GetInternalField()->GetState(), Voro::Field::kRunning);

  // A pause of the match does not count as silence.
  field->GetMonitor()->SuspendPeerMonitoring();
  Step(30000);
  field->GetMonitor()->ResumePeerMonitoring();
  Step(1);
  EXPECT_EQ(field->GetMonitor()->GetState(), uint32_t(NetworkMonitor::CONNECTIONSTATE_GREEN));
  Play(11999);
  Step(1);
  EXPECT_EQ(field->GetMonitor()->GetState(), uint32_t(NetworkMonitor::CONNECTIONSTATE_RED));
  ASSERT_TRUE(StepUntil([&] { return field->IsGameOver(); }));
}

// "UseNetGameDistInGame=no": the match's packets are raw packets of the game
// links, read until the link is empty each frame.
TEST_F(NetworkFieldTest, InLinkModeThePacketsTravelAsRawLinkPacketsBothWays) {
  struct OptionsGuard {
    OptionsGuard() { Voro::Options::SetTextForTesting("UseNetGameDistInGame=no"); }
    ~OptionsGuard() { Voro::Options::SetTextForTesting(nullptr); }
  } links;
  ASSERT_NO_FATAL_FAILURE(StartMatch());
  ASSERT_TRUE(field->GetMonitor()->UsingLinks());
  // The connections' distribution handles are gone: nothing reads the link but the monitor.
  const ConnApiClientListT* clients = ConnApiGetClientList(peers->GetConnApi());
  for (int32_t i = 0; i < clients->iNumClients; ++i) EXPECT_EQ(clients->Clients[i].pGameDistRef, nullptr) << i;
  ASSERT_TRUE(StepUntil([&] { return bobEnd.Count(Voro::kPacketReady) == 1; }, 0));
  ASSERT_NO_FATAL_FAILURE(StartPlay());

  field->GetLocalPlayer(0)->SetPaddlePosition(-920.0f, 123.0f);
  Step(60);
  ASSERT_TRUE(StepUntil([&] { return bobEnd.Count(Voro::kPacketPlayerInfo) > 0; }, 0));
  Voro::PlayerInfoPacket info;
  Voro::DecodePlayerInfo(bobEnd.Last(Voro::kPacketPlayerInfo)->body.data(), &info);
  EXPECT_EQ(info.x, -920.0f);
  EXPECT_EQ(info.y, 123.0f);

  // Three field states in one frame: each is handed on, in order.
  field->GetInternalField()->Resume();
  for (uint32_t score : {1u, 2u, 3u}) ASSERT_TRUE(bobEnd.Send(Voro::kPacketFieldData, FieldData(30.0f, score)));
  ASSERT_TRUE(StepUntil([&] { return log.Count("scored Bob") == 3; }, 0));
  EXPECT_EQ(field->GetPlayer(0)->m_uScore, 3u);

  // Silence is measured on the links as on the streams.
  Step(500);
  EXPECT_EQ(field->GetMonitor()->GetState(), uint32_t(NetworkMonitor::CONNECTIONSTATE_YELLOW));
  ASSERT_TRUE(bobEnd.Send(Voro::kPacketFieldData, FieldData(0.0f, 3)));
  ASSERT_TRUE(StepUntil(
      [&] { return field->GetMonitor()->GetState() == NetworkMonitor::CONNECTIONSTATE_GREEN; }, 0));
}

// In link mode a packet that does not fit a link packet, and one that a
// link does not take, are reported, not dropped in silence; a link packet of
// another kind than the monitor's is not taken for one.
TEST_F(NetworkFieldTest, InLinkModeAPacketThatDoesNotFitOrThatTheLinkRefusesIsReported) {
  struct OptionsGuard {
    OptionsGuard() { Voro::Options::SetTextForTesting("UseNetGameDistInGame=no"); }
    ~OptionsGuard() { Voro::Options::SetTextForTesting(nullptr); }
  } links;
  ASSERT_NO_FATAL_FAILURE(StartMatch());
  Voro::NetworkMonitor* monitor = field->GetMonitor();
  ASSERT_TRUE(monitor->UsingLinks());
  std::vector<uint8_t> big(NETGAMELINK_MAX_BODY, 0);
  monitor->Send(Voro::kPacketFieldData, big.data(), uint32_t(big.size()));
  EXPECT_EQ(CountTraces("does not fit a link packet, not sent"), 1);

  // A link packet of another kind is no packet of the match, whatever it holds.
  ASSERT_NO_FATAL_FAILURE(StartPlay());
  const std::vector<uint8_t> data = FieldData(30.0f, 1);
  NetGamePacketT other{};
  other.uKind = 'D';
  const uint32_t head[3] = {0, Voro::kPacketFieldData, uint32_t(data.size())};
  memcpy(other.aBody, head, sizeof(head));
  memcpy(other.aBody + sizeof(head), data.data(), data.size());
  other.uLen = uint16_t(sizeof(head) + data.size());
  NetGameLinkRefT* toAlice = nullptr;
  const ConnApiClientListT* bobsClients = ConnApiGetClientList(bobLinks);
  for (int32_t i = 0; i < bobsClients->iNumClients && toAlice == nullptr; ++i) toAlice = bobsClients->Clients[i].pGameLinkRef;
  ASSERT_NE(toAlice, nullptr);
  ASSERT_GT(NetGameLinkSend(toAlice, &other, NETGAMELINK_SEND_RELIABLE), 0);
  for (int i = 0; i < 20; ++i) Step(5);
  EXPECT_EQ(log.Count("scored Bob"), 0);

  // More packets in one frame than the link's window holds unacknowledged:
  // the link refuses the rest, and each refusal is reported.
  const std::vector<uint8_t> word(4, 0);
  for (int i = 0; i < NETGAMELINK_WINDOW + 3; ++i) monitor->Send(Voro::kPacketReady, word.data(), 4);
  EXPECT_GE(CountTraces("did not take the packet of kind"), 3);
}

// Bob's game relayed by the server: the match runs over the one connection
// to the rebroadcaster, both ways.
TEST_F(NetworkFieldTest, AMatchRelayedByTheServersRebroadcasterPlaysAsADirectOne) {
  rebroadcast = true;
  ASSERT_NO_FATAL_FAILURE(StartMatch());
  EXPECT_TRUE(field->GetMonitor()->UsingRebroadcaster());
  ASSERT_TRUE(StepUntil([&] { return bobEnd.Count(Voro::kPacketReady) == 1; }, 0));
  ASSERT_NO_FATAL_FAILURE(StartPlay());
  ASSERT_TRUE(bobEnd.Send(Voro::kPacketFieldData, FieldData(20.0f, 2)));
  ASSERT_TRUE(StepUntil([&] { return field->GetPlayer(0)->m_uScore == 2; }));
  field->GetLocalPlayer(0)->SetPaddlePosition(-900.0f, 50.0f);
  Step(60);
  ASSERT_TRUE(StepUntil([&] { return bobEnd.Count(Voro::kPacketPlayerInfo) > 0; }, 0));
  Voro::PlayerInfoPacket info;
  Voro::DecodePlayerInfo(bobEnd.Last(Voro::kPacketPlayerInfo)->body.data(), &info);
  EXPECT_EQ(info.x, -900.0f);
}

TEST_F(NetworkFieldTest, TheHostLeavingEndsTheMatchOnTheClient) {
  ASSERT_NO_FATAL_FAILURE(StartMatch());
  ASSERT_NO_FATAL_FAILURE(StartPlay());
  int32_t code = -1;
  ASSERT_GT(GameManagerLeaveCb(bobGames, "NAME=Final", QuibTest::OnReply, &code), 0);
  testing::internal::CaptureStderr();
  ASSERT_TRUE(StepUntil(
      [&] { return field->GetMonitor()->GetState() == NetworkMonitor::CONNECTIONSTATE_HOST_DISC; }));
  // A vanishing once the lobby server answered since: Alice's own link holds.
  ASSERT_TRUE(StepUntil([&] { return field->IsGameOver(); }));
  EXPECT_FALSE(field->IsAwaitingTheLobby());
  EXPECT_EQ(field->GetPeerCount(), 1u);
  EXPECT_FALSE(field->GetMonitor()->IsMonitoring());
  Step();
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(field->GetState(), Voro::Field::kOver);
  // He left the game without saying "quit" in the match: he vanished.
  EXPECT_NE(said.find("NetworkField: the match ended (the host's link closed without a word of leaving)"),
            std::string::npos)
      << said;
  // The joiner's line says who won: the one who stayed.
  EXPECT_NE(said.find(" won: Bob vanished from it\n"), std::string::npos) << said;
  char vanished[32] = {};
  EXPECT_TRUE(Voro::TakeVanishedPlayer(vanished, sizeof vanished));
  EXPECT_STREQ(vanished, "Bob");
  // Nothing more is sent to the host that left.
  field->EndGame();
  EXPECT_TRUE(field->HasLocalQuit());
}

// Alice's own frames stand still for 15 s (her process stopped) and Bob's
// link goes without a word as she comes back: it was she who was away. Once
// her lobby answers, Bob won and she is the match's vanished player, as
// Bob's side has it.
TEST_F(NetworkFieldTest, APeerLostRightAfterTheFieldsOwnFramesStoodStillMakesTheLocalPlayerTheOneAway) {
  ASSERT_NO_FATAL_FAILURE(StartMatch());
  ASSERT_NO_FATAL_FAILURE(StartPlay());
  Step(15000);
  ASSERT_GT(GameManagerLeaveCb(bobGames, "NAME=Final", QuibTest::OnReply, &bobReply), 0);
  testing::internal::CaptureStderr();
  ASSERT_TRUE(StepUntil([&] { return field->GetState() == Voro::Field::kOver; }));
  ExpectVerdict(*field, testing::internal::GetCapturedStderr(), Voro::MatchEndCause::kLocalPlayerAway, "Bob",
                "(this side stood still: its own player was away): Bob 0, Alice 0; Bob won: Alice vanished from it\n",
                "Alice");
}

// Bob goes quiet while Alice's lobby keeps back its answer to the question
// she asked as he did: her own network was the one cut (his side heard its
// lobby all along). Once her lobby answers, Bob won and she is the match's
// vanished player, as his side has it. A question answered in time names
// him the one who vanished.
TEST_F(NetworkFieldTest, APeerSilentWhileTheLobbyWentUnheardTooMakesTheLocalPlayerTheOneCutOff) {
  ASSERT_NO_FATAL_FAILURE(StartMatch());
  ASSERT_NO_FATAL_FAILURE(StartPlay());
  ASSERT_NO_FATAL_FAILURE(Script("CMD=ping DELAY=600000"));
  testing::internal::CaptureStderr();
  Play(1000);  // the band shows, and the lobby is asked
  LobbyClockMovedOn later(NetworkField::kLobbyUnheardMs + 1000);
  Play(NetworkMonitor::kWaitingRedSilenceMs - 1000);
  ASSERT_TRUE(StepUntil([&] { return field->GetState() == Voro::Field::kOver; }));
  ExpectVerdict(*field, testing::internal::GetCapturedStderr(), Voro::MatchEndCause::kLocalLinkCut, "Bob", kOwnCutLine,
                "Alice");
}

// The lobby answers the question asked as Bob went quiet, and only then
// does Alice's network go (the lobby keeps its answers back from then on):
// the question asked again a moment later goes unheard, and once her lobby
// link goes she was the one cut off.
TEST_F(NetworkFieldTest, ACutThatBeginsInASilenceIsSeenByTheQuestionAskedAgain) {
  ASSERT_NO_FATAL_FAILURE(StartMatch());
  ASSERT_NO_FATAL_FAILURE(StartPlay());
  const int32_t before = LobbyAnswers();
  Play(1000);
  ASSERT_TRUE(StepUntil([&] { return LobbyAnswers() != before; }));
  ASSERT_NO_FATAL_FAILURE(Script("CMD=ping DELAY=600000"));
  ASSERT_NO_FATAL_FAILURE(Script("CMD=ping DELAY=600000"));
  LobbyClockMovedOn later(NetworkField::kAskAgainMs + 500);
  Play(500);  // asked again
  later.By(NetworkField::kAskAgainMs + 500 + NetworkField::kLobbyUnheardMs + 1000);
  Play(NetworkMonitor::kWaitingRedSilenceMs);
  ASSERT_TRUE(StepUntil([&] { return field->IsAwaitingTheLobby(); }));
  testing::internal::CaptureStderr();
  LobbyApiDisconnect(Quib::GetLobbyHandle(), PELL_FOURCC('t', 'e', 's', 't'));
  ASSERT_TRUE(StepUntil([&] { return field->GetState() == Voro::Field::kOver; }));
  ExpectVerdict(*field, testing::internal::GetCapturedStderr(), Voro::MatchEndCause::kLocalLinkCut, "Bob", kOwnCutLine,
                "Alice");
}

TEST_F(NetworkFieldTest, APeerSilentWhileTheLobbyAnswersVanishedAndTheLocalPlayerWon) {
  ASSERT_NO_FATAL_FAILURE(StartMatch());
  ASSERT_NO_FATAL_FAILURE(StartPlay());
  testing::internal::CaptureStderr();
  Play(NetworkMonitor::kWaitingRedSilenceMs);
  ASSERT_TRUE(StepUntil([&] { return field->GetState() == Voro::Field::kOver; }));
  ExpectVerdict(*field, testing::internal::GetCapturedStderr(), Voro::MatchEndCause::kPeerSilent, "Alice",
                "(the link to the peer stayed too poor): Bob 0, Alice 0; Alice won: Bob vanished from it\n", "Bob");
}

// Alice's own frames stand still, then she leaves at once as they go on.
// Past the peer's bound for a silent link (its link time-out, 10 s, before
// the monitor's 12), Bob's side
// has ended the match with her vanished before her word could reach it: her
// leaving comes too late, and her field says what his does. A shorter stall
// leaves Bob waiting for her link, whom her word then reaches: she left.
struct StallThenLeave {
  uint64_t stallMs;
  bool tooLate;
};

void PrintTo(const StallThenLeave& how, std::ostream* out) { *out << how.stallMs << " ms"; }

class NetworkFieldStallThenLeaveTest : public NetworkFieldTest, public ::testing::WithParamInterface<StallThenLeave> {};

TEST_P(NetworkFieldStallThenLeaveTest, ALeavingAfterAStallPastThePeersBoundComesTooLate) {
  ASSERT_NO_FATAL_FAILURE(StartMatch());
  ASSERT_NO_FATAL_FAILURE(StartPlay());
  Step(GetParam().stallMs);
  testing::internal::CaptureStderr();
  field->EndGame();
  ASSERT_TRUE(StepUntil([&] { return field->GetState() == Voro::Field::kOver; }));
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(field->HasLocalQuit());
  // The word of leaving goes out either way.
  EXPECT_EQ(bobEnd.Count(Voro::kPacketQuit), 1);
  if (GetParam().tooLate) {
    EXPECT_EQ(field->GetEndCause(), Voro::MatchEndCause::kLocalPlayerAway);
    ASSERT_NE(field->GetMatchWinner(), nullptr);
    EXPECT_STREQ(field->GetMatchWinner()->GetName(), "Bob");
    EXPECT_NE(said.find("Bob won: Alice vanished from it\n"), std::string::npos) << said;
  } else {
    EXPECT_EQ(field->GetEndCause(), Voro::MatchEndCause::kLocalPlayerLeft);
    EXPECT_EQ(field->GetMatchWinner(), nullptr);
    EXPECT_NE(said.find("(the local player left it): Bob 0, Alice 0; nobody won\n"), std::string::npos) << said;
  }
}

INSTANTIATE_TEST_SUITE_P(Ends, NetworkFieldStallThenLeaveTest,
                         ::testing::Values(StallThenLeave{6000, false}, StallThenLeave{11000, true}),
                         [](const ::testing::TestParamInfo<StallThenLeave>& info) {
                           return std::string(info.param.tooLate ? "PastTheBound" : "WithinTheBound");
                         });

TEST_F(NetworkFieldTest, LeavingTheMatchSendsQuitAndDisconnectsThePeers) {
  ASSERT_NO_FATAL_FAILURE(StartMatch());
  ASSERT_NO_FATAL_FAILURE(StartPlay());
  field->EndGame();
  EXPECT_TRUE(field->IsGameOver());
  // The word goes out first; the link a moment later, on a later frame.
  EXPECT_EQ(peers->GetPeerConnections()->GetNumberOfElements(), 1u);
  ASSERT_TRUE(StepUntil([&] { return bobEnd.Count(Voro::kPacketQuit) == 1; }, 0));
  EXPECT_EQ(Voro::DecodeWord(bobEnd.Last(Voro::kPacketQuit)->body.data()), 1u);
  ASSERT_TRUE(StepUntil([&] { return peers->GetPeerConnections()->GetNumberOfElements() == 0u; }, 16));
}

// A field closed before its leaving's moment has passed lets the link go
// as it is deleted.
TEST_F(NetworkFieldTest, AFieldClosedRightAfterTheLeavingDisconnectsThePeersAsItGoes) {
  ASSERT_NO_FATAL_FAILURE(StartMatch());
  ASSERT_NO_FATAL_FAILURE(StartPlay());
  field->EndGame();
  EXPECT_EQ(peers->GetPeerConnections()->GetNumberOfElements(), 1u);
  field->RemoveObserver(&log);
  delete field;
  field = nullptr;
  EXPECT_EQ(peers->GetPeerConnections()->GetNumberOfElements(), 0u);
}

}  // namespace
}  // namespace gametest

namespace gametest {
namespace {

TEST_F(NetworkFieldTest, AHostStartsWhenAllAreReadyThenSendsTheFieldAndRelaysQuits) {
  ASSERT_NO_FATAL_FAILURE(StartHostedMatch());
  ASSERT_TRUE(field->IsHost());
  EXPECT_EQ(field->GetLocalPlayerId(), 0u);
  for (int i = 0; i < 15; ++i) Step(100);
  EXPECT_EQ(field->GetState(), Voro::Field::kWaiting);
  EXPECT_EQ(field->GetInternalField()->GetNumberOfBalls(), 0u);
  EXPECT_EQ(bobEnd.Count(Voro::kPacketReady), 0);
  // A host waits for its players as long as they take: no band meanwhile.
  EXPECT_FALSE(field->IsWaitingForConnection());

  bobEnd.SendWord(Voro::kPacketReady, 1);
  ASSERT_TRUE(StepUntil([&] { return field->GetState() == Voro::Field::kRunning; }));
  EXPECT_EQ(field->GetInternalField()->GetNumberOfBalls(), 1u);
  EXPECT_EQ(log.Count("served"), 1);
  // The serve's stat went to the client with the location it counts for.
  ASSERT_TRUE(StepUntil([&] { return bobEnd.Count(Voro::kPacketStat) > 0; }, 0));
  Voro::StatPacket stat;
  Voro::DecodeStat(bobEnd.heard[0].kind == Voro::kPacketStat ? bobEnd.heard[0].body.data()
                                                             : bobEnd.Last(Voro::kPacketStat)->body.data(),
                   &stat);
  EXPECT_EQ(stat.kind, Voro::kStatServe);
  EXPECT_LT(stat.location, 2u);

  // Field state at most every 50 ms, with zeros past the objects and players.
  Step(50);
  ASSERT_TRUE(StepUntil([&] { return bobEnd.Count(Voro::kPacketFieldData) > 0; }, 0));
  Voro::FieldDataPacket state;
  Voro::DecodeFieldData(bobEnd.Last(Voro::kPacketFieldData)->body.data(), &state);
  const uint32_t objects = field->GetNumberOfObjects();
  EXPECT_EQ(objects, 7u);
  for (uint32_t i = objects; i < Voro::kPacketObjects; ++i) EXPECT_EQ(state.x[i], 0.0f) << i;
  for (uint32_t i = 2; i < Voro::kPacketPlayers; ++i) EXPECT_EQ(state.scores[i], 0u) << i;

  // Bob's paddle follows his reports.
  Voro::PlayerInfoPacket info{1, 920.0f, -300.0f};
  std::vector<uint8_t> body(Voro::PlayerInfoPacket::kSize);
  Voro::EncodePlayerInfo(info, body.data());
  ASSERT_TRUE(bobEnd.Send(Voro::kPacketPlayerInfo, body));
  ASSERT_TRUE(StepUntil([&] { return field->GetPlayer(1)->GetPaddle()->GetPosition().y == -300.0f; }, 0));

  // A quit reaching the host goes out to everybody again.
  bobEnd.SendWord(Voro::kPacketQuit, 1);
  ASSERT_TRUE(StepUntil([&] { return bobEnd.Count(Voro::kPacketQuit) == 1; }, 0));
  EXPECT_TRUE(field->GetPlayer(1)->m_bQuit);
}

// A client that says "quit" before it leaves the game left the match: no
// player vanished.
// A match whose session holds only the local player (the other's place in
// it never came) is not played alone against nobody: it ends at once, and
// nobody won.
TEST_F(NetworkFieldTest, ASessionWithoutTheOtherPlayerEndsTheMatchAtOnceForNobody) {
  ASSERT_GT(GameManagerHostCb(facade->GetGameManagerApi(), "NAME=Home MINSIZE=2 MAXSIZE=2", QuibTest::OnReply,
                              &hostReply),
            0);
  Quib::GameSessionManagerConcrete* sessions = Quib::GetGameSessionManagerConcrete();
  ASSERT_TRUE(PumpUntil([&] { return sessions->GetCurrentGameSession() != nullptr; }));
  facade->DestroyGameSessionManager();
  Quib::GameSessionPersistent* session = peers->GetPersistentSession();
  ASSERT_NE(session, nullptr);
  ASSERT_EQ(session->GetUserList()->GetNumberOfElements(), 1u);
  testing::internal::CaptureStderr();
  MakeField();
  field->AddObserver(&log);
  EXPECT_TRUE(field->IsGameOver());
  Step();
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(field->GetState(), Voro::Field::kOver);
  EXPECT_EQ(field->GetMatchWinner(), nullptr);
  EXPECT_NE(said.find("NetworkField: the match ended (the other player is not in the match's session): Alice 0; "
                      "nobody won\n"),
            std::string::npos)
      << said;
}

// Bob, the host, goes before Alice's field is made (her side heard the start
// late), with his word of leaving or without: her field, made after his link
// went, hears his last words and his going in its first frame, not after
// the twenty seconds that a silent host would take.
struct GoneBeforeTheField {
  const char* name;
  bool saysQuit;
  const char* said;  // the field's line
};
class NetworkFieldGoneBeforeTest : public NetworkFieldTest, public ::testing::WithParamInterface<GoneBeforeTheField> {};

TEST_P(NetworkFieldGoneBeforeTest, TheHostsGoingIsHeardInTheFirstFrame) {
  ASSERT_NO_FATAL_FAILURE(JoinBobsGame());
  facade->DestroyGameSessionManager();
  ASSERT_NE(peers->GetPersistentSession(), nullptr);
  ASSERT_TRUE(bobEnd.Open(bobLinks));
  if (GetParam().saysQuit) bobEnd.SendWord(Voro::kPacketQuit, 0);
  ASSERT_GT(GameManagerLeaveCb(bobGames, "NAME=Final", QuibTest::OnReply, &bobReply), 0);
  ASSERT_TRUE(PumpUntil([&] { return peers->GetPeerConnections()->GetNumberOfElements() == 0; }));
  testing::internal::CaptureStderr();
  MakeField();
  field->AddObserver(&log);
  const uint64_t made = gNowMs;
  ASSERT_TRUE(StepUntil([&] { return field->GetState() == Voro::Field::kOver; }));
  const std::string said = testing::internal::GetCapturedStderr();
  // The lobby's answer may take a few frames; the field's clock moved on a
  // millisecond a frame.
  EXPECT_LT(gNowMs - made, 1000u);
  EXPECT_NE(said.find(GetParam().said), std::string::npos) << said;
  char vanished[32] = {};
  EXPECT_EQ(Voro::TakeVanishedPlayer(vanished, sizeof vanished), !GetParam().saysQuit);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, NetworkFieldGoneBeforeTest,
    ::testing::Values(
        GoneBeforeTheField{"WithHisWord", true, "NetworkField: the match ended (the host left): Bob 0, Alice 0; nobody won\n"},
        GoneBeforeTheField{"WithoutAWord", false,
                           "NetworkField: the match ended (the host's link closed without a word of leaving): Bob 0, "
                           "Alice 0; Alice won: Bob vanished from it\n"}),
    [](const ::testing::TestParamInfo<GoneBeforeTheField>& info) { return std::string(info.param.name); });

// Bob starts the match and leaves it before Alice (slow) hands it over: the
// lobby's list of her game then holds Alice alone, and names her its host.
// Her match is still the one the start named: both players, Bob hosting;
// what became of Bob is the field's to tell, not a session without him.
TEST_F(NetworkFieldTest, TheMatchHandedOverIsTheOneItsStartNamedWhateverTheLobbySaysSince) {
  ASSERT_NO_FATAL_FAILURE(JoinBobsGame());
  Quib::GameSessionConcrete* current = Quib::GetGameSessionManagerConcrete()->GetCurrentGameSessionConcrete();
  ASSERT_NE(current, nullptr);
  int32_t code = -1;
  ASSERT_GT(GameManagerStartCb(bobGames, "NAME=Final", QuibTest::OnReply, &code), 0);
  ASSERT_TRUE(PumpUntil([&] { return current->GetMatchRecord().uWhen != 0; }));
  code = -1;
  ASSERT_GT(GameManagerLeaveCb(bobGames, "NAME=Final", QuibTest::OnReply, &code), 0);
  ASSERT_TRUE(PumpUntil([&] { return current->GetUserList()->GetNumberOfElements() == 1; }));
  ASSERT_TRUE(current->IsLocalUserHost());
  facade->DestroyGameSessionManager();
  Quib::GameSessionPersistent* session = peers->GetPersistentSession();
  ASSERT_NE(session, nullptr);
  ASSERT_EQ(session->GetUserList()->GetNumberOfElements(), 2u);
  ASSERT_NE(session->GetHostUser(), nullptr);
  EXPECT_STREQ(session->GetHostUser()->GetName(), "Bob");
  EXPECT_STREQ(session->GetLocalUser()->GetName(), "Alice");
  testing::internal::CaptureStderr();
  MakeField();
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(field->GetNumberOfPlayers(), 2u);
  EXPECT_EQ(said.find("not in the match's session"), std::string::npos) << said;
}

TEST_F(NetworkFieldTest, AClientThatSaysQuitBeforeLeavingLeftTheMatchAndDidNotVanish) {
  ASSERT_NO_FATAL_FAILURE(StartHostedMatch());
  bobEnd.SendWord(Voro::kPacketReady, 1);
  ASSERT_TRUE(StepUntil([&] { return field->GetState() == Voro::Field::kRunning; }));
  bobEnd.SendWord(Voro::kPacketQuit, 1);
  ASSERT_TRUE(StepUntil([&] { return field->GetPlayer(1)->m_bQuit; }, 0));
  ASSERT_GT(GameManagerLeaveCb(bobGames, "NAME=Home", QuibTest::OnReply, &bobReply), 0);
  testing::internal::CaptureStderr();
  ASSERT_TRUE(StepUntil(
      [&] { return field->GetMonitor()->GetState() == NetworkMonitor::CONNECTIONSTATE_CLIENT_DISC; }));
  Step();
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("NetworkField: the match ended (the peer left)"), std::string::npos) << said;
  char vanished[32] = {};
  EXPECT_FALSE(Voro::TakeVanishedPlayer(vanished, sizeof vanished));
}

// A match whose lobby server went on either side counts for nobody, on
// both: the side that lost it says so on the game link before the link
// goes, and a link that closes without a word while the local lobby link
// goes is the server's loss, not a vanishing, in whatever order the two
// are heard.
// What ends Alice's match as the lobby server's loss: Bob's word of it, or
// his link closing without a word as her own lobby link goes (whichever of
// the two her SDK hears first).
enum class ServerLoss { kBobsWord, kBobsLinkClosesAsAlicesLobbyLinkGoes };

class NetworkFieldServerLossTest : public NetworkFieldTest, public ::testing::WithParamInterface<ServerLoss> {};

TEST_P(NetworkFieldServerLossTest, EndsTheMatchForNobodyAndNamesNobodyVanished) {
  ASSERT_NO_FATAL_FAILURE(StartMatch());
  ASSERT_NO_FATAL_FAILURE(StartPlay());
  if (GetParam() == ServerLoss::kBobsWord) {
    bobEnd.SendWord(Voro::kPacketQuit, 0 | NetworkField::kQuitServerLost);
  } else {
    ASSERT_NE(Quib::GetLobbyHandle(), nullptr);
    ASSERT_GT(GameManagerLeaveCb(bobGames, "NAME=Final", QuibTest::OnReply, &bobReply), 0);
    LobbyApiDisconnect(Quib::GetLobbyHandle(), PELL_FOURCC('t', 'e', 's', 't'));
  }
  testing::internal::CaptureStderr();
  ASSERT_TRUE(StepUntil([&] { return field->GetState() == Voro::Field::kOver; }));
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(field->LobbyServerLost());
  EXPECT_EQ(field->GetMatchWinner(), nullptr);
  EXPECT_NE(said.find("NetworkField: the match ended (the lobby server was lost): Bob 0, Alice 0; nobody won\n"),
            std::string::npos)
      << said;
  char vanished[32] = {};
  EXPECT_FALSE(Voro::TakeVanishedPlayer(vanished, sizeof vanished));
  EXPECT_TRUE(Voro::TakeServerLost());
}

INSTANTIATE_TEST_SUITE_P(Ends, NetworkFieldServerLossTest,
                         ::testing::Values(ServerLoss::kBobsWord, ServerLoss::kBobsLinkClosesAsAlicesLobbyLinkGoes),
                         [](const ::testing::TestParamInfo<ServerLoss>& info) {
                           return std::string(info.param == ServerLoss::kBobsWord ? "BobsWord"
                                                                                  : "BobsLinkClosesAsAlicesLobbyLinkGoes");
                         });

// Bob's link closes without a word, or he goes silent past the monitor's
// bound, while the lobby server keeps its answers to Alice's keep-alives
// back: nobody is taken for vanished, the match waits (and says so) until
// her lobby link goes, or until twice the lobby's time-out has passed (the
// link is as good as lost). After a wordless close that is the server's
// loss: nobody won. After a silence her lobby went unheard through, her own
// network was the one cut: Bob's side heard its lobby, took her for
// vanished, and Bob won; her field says the same. No later event changes
// the verdict.
struct LobbySilence {
  bool silence;        // Bob goes silent (else his link closes without a word)
  bool lobbyLinkGoes;  // Alice's lobby link then goes (else it never answers)
};

class NetworkFieldLobbySilentTest : public NetworkFieldTest, public ::testing::WithParamInterface<LobbySilence> {};

TEST_P(NetworkFieldLobbySilentTest, ADepartureWaitsForTheLobbysAnswerWithinItsBoundAndTheLobbysSilenceDecides) {
  const LobbySilence how = GetParam();
  ASSERT_NO_FATAL_FAILURE(StartMatch());
  ASSERT_NO_FATAL_FAILURE(StartPlay());
  // The keep-alives' answers come long after this test: the one asked as
  // Bob went quiet, and the one asked as he was taken for gone.
  ASSERT_NO_FATAL_FAILURE(Script("CMD=ping DELAY=600000"));
  ASSERT_NO_FATAL_FAILURE(Script("CMD=ping DELAY=600000"));
  std::unique_ptr<LobbyClockMovedOn> later;
  if (how.silence) {
    Play(1000);  // the band shows, and the lobby is asked
    later = std::make_unique<LobbyClockMovedOn>(NetworkField::kLobbyUnheardMs + 1000);
    Play(NetworkMonitor::kWaitingRedSilenceMs - 1000);
    EXPECT_EQ(field->GetMonitor()->GetState(), uint32_t(NetworkMonitor::CONNECTIONSTATE_RED));
  } else {
    ASSERT_GT(GameManagerLeaveCb(bobGames, "NAME=Final", QuibTest::OnReply, &bobReply), 0);
  }
  ASSERT_TRUE(StepUntil([&] { return field->IsAwaitingTheLobby(); }));
  for (int i = 0; i < 20; ++i) Step(100);
  EXPECT_FALSE(field->IsGameOver());
  EXPECT_TRUE(field->IsWaitingForConnection());
  EXPECT_EQ(field->GetEndCause(), Voro::MatchEndCause::kCount);
  testing::internal::CaptureStderr();
  if (how.lobbyLinkGoes) {
    LobbyApiDisconnect(Quib::GetLobbyHandle(), PELL_FOURCC('t', 'e', 's', 't'));
  } else {
    const int32_t timeout = LobbyApiStatus(Quib::GetLobbyHandle(), PELL_FOURCC('r', 't', 'i', 'm'), nullptr, 0);
    Step(2 * uint64_t(timeout));
  }
  ASSERT_TRUE(StepUntil([&] { return field->GetState() == Voro::Field::kOver; }));
  const std::string said = testing::internal::GetCapturedStderr();
  const Voro::MatchEndCause cause = how.silence         ? Voro::MatchEndCause::kLocalLinkCut
                                    : how.lobbyLinkGoes ? Voro::MatchEndCause::kServerLost
                                                        : Voro::MatchEndCause::kLobbyUnanswered;
  EXPECT_EQ(field->GetEndCause(), cause);
  char vanished[32] = {};
  if (how.silence) {
    EXPECT_FALSE(field->LobbyServerLost());
    ExpectVerdict(*field, said, cause, "Bob", kOwnCutLine, "Alice");
    EXPECT_FALSE(Voro::TakeServerLost());
  } else {
    EXPECT_TRUE(field->LobbyServerLost());
    EXPECT_EQ(field->GetMatchWinner(), nullptr);
    EXPECT_NE(said.find(how.lobbyLinkGoes ? "(the lobby server was lost): Bob 0, Alice 0; nobody won\n"
                                          : "(the lobby server did not answer): Bob 0, Alice 0; nobody won\n"),
              std::string::npos)
        << said;
    EXPECT_FALSE(Voro::TakeVanishedPlayer(vanished, sizeof vanished));
    EXPECT_TRUE(Voro::TakeServerLost());
  }
  // A settled verdict stays: Bob's word, a lost server or his points later
  // change nothing.
  const Voro::Player* winner = field->GetMatchWinner();
  field->GetMonitor()->QuibDisconnected(0);
  bobEnd.SendWord(Voro::kPacketQuit, 0);
  for (int i = 0; i < 5; ++i) Step(100);
  EXPECT_EQ(field->GetMatchWinner(), winner);
  EXPECT_EQ(field->GetEndCause(), cause);
}

INSTANTIATE_TEST_SUITE_P(Ends, NetworkFieldLobbySilentTest,
                         ::testing::Values(LobbySilence{false, true}, LobbySilence{false, false},
                                           LobbySilence{true, true}, LobbySilence{true, false}),
                         [](const ::testing::TestParamInfo<LobbySilence>& info) {
                           return std::string(info.param.silence ? "Silence" : "WordlessClose") +
                                  (info.param.lobbyLinkGoes ? "ThenTheLobbyLinkGoes" : "AndTheLobbyNeverAnswers");
                         });

TEST_F(NetworkFieldTest, LosingTheLobbyServerTellsThePeerOnTheGameLinkBeforeItGoes) {
  ASSERT_NO_FATAL_FAILURE(StartMatch());
  ASSERT_NO_FATAL_FAILURE(StartPlay());
  ASSERT_NE(Quib::GetLobbyHandle(), nullptr);
  // Only the game link tells Bob: his lobby drops the server's word that
  // Alice left his game (which would take her link down at once).
  LobbyApiSuspend(bob.Lobby());
  LobbyApiDisconnect(Quib::GetLobbyHandle(), PELL_FOURCC('t', 'e', 's', 't'));
  testing::internal::CaptureStderr();
  ASSERT_TRUE(StepUntil([&] { return bobEnd.Count(Voro::kPacketQuit) == 1; }, 16));
  EXPECT_EQ(Voro::DecodeWord(bobEnd.Last(Voro::kPacketQuit)->body.data()), 1u | NetworkField::kQuitServerLost);
  ASSERT_TRUE(StepUntil([&] { return field->GetState() == Voro::Field::kOver; }));
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("(the lobby server was lost): Bob 0, Alice 0; nobody won"), std::string::npos) << said;
}

TEST_F(NetworkFieldTest, AClientLeavingTheHostWithNobodyElseEndsTheMatch) {
  ASSERT_NO_FATAL_FAILURE(StartHostedMatch());
  bobEnd.SendWord(Voro::kPacketReady, 1);
  ASSERT_TRUE(StepUntil([&] { return field->GetState() == Voro::Field::kRunning; }));
  ASSERT_GT(GameManagerLeaveCb(bobGames, "NAME=Home", QuibTest::OnReply, &bobReply), 0);
  testing::internal::CaptureStderr();
  ASSERT_TRUE(StepUntil(
      [&] { return field->GetMonitor()->GetState() == NetworkMonitor::CONNECTIONSTATE_CLIENT_DISC; }));
  EXPECT_EQ(field->GetMonitor()->GetDisconnectCause(), uint32_t(NetworkMonitor::kCausePeerLeft));
  ASSERT_TRUE(StepUntil([&] { return field->IsGameOver(); }));
  Step();
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("NetworkField: the match ended (the peer's link closed without a word of leaving)"),
            std::string::npos)
      << said;
  char vanished[32] = {};
  EXPECT_TRUE(Voro::TakeVanishedPlayer(vanished, sizeof vanished));
  EXPECT_STREQ(vanished, "Bob");
  // Only a change to a client's departure can be taken back.
  field->GetMonitor()->ResetState();
  EXPECT_EQ(field->GetMonitor()->GetState(), uint32_t(NetworkMonitor::CONNECTIONSTATE_GREEN));
  field->GetMonitor()->ChangeState(NetworkMonitor::CONNECTIONSTATE_YELLOW);
  field->GetMonitor()->ResetState();
  EXPECT_EQ(field->GetMonitor()->GetState(), uint32_t(NetworkMonitor::CONNECTIONSTATE_YELLOW));
  EXPECT_EQ(CountTraces("NetworkMonitor not resetting state from CONNECTIONSTATE_YELLOW"), 1);
}

}  // namespace
}  // namespace gametest
