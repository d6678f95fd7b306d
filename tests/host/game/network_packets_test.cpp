// The packets of a networked match byte for byte, the correction of relayed
// kinds, and a networked field that cannot start because the SDK is not
// there.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "host/framework/quib_access.h"
#include "host/game/network_field.h"
#include "host/game/network_packets.h"
#include "tests/host/game/game_fixture.h"
#include "tests/support/needs_assertions.h"

namespace gametest {
namespace {

using namespace Voro;

// The sizes are sums of four-byte fields: "feld" is 16 x, 16 y and 10 scores, 42 * 4 = 168; "endg"
// is the winner and three lists of ten, 31 * 4 = 124; "gpcr" is a 16-byte name and an amount, 20.
TEST(NetworkPackets, EveryKindHasItsSizeAndOthersHaveNone) {
  const struct {
    const char* kind;
    uint32_t size;
  } cases[] = {{"feld", 168}, {"plyr", 12}, {"endg", 124}, {"paus", 4}, {"stat", 12},
               {"awrd", 4},   {"gpcr", 20}, {"redy", 4},   {"quit", 4}, {"quiu", 0}, {"FELD", 0}};
  for (const auto& c : cases) {
    // The first letter goes into the top byte. Letter case counts, so "FELD" is another kind than
    // "feld" and has size 0.
    const uint32_t kind = uint32_t(c.kind[0]) << 24 | uint32_t(c.kind[1]) << 16 | uint32_t(c.kind[2]) << 8 | uint8_t(c.kind[3]);
    EXPECT_EQ(PacketSize(kind), c.size) << c.kind;
    EXPECT_LE(PacketSize(kind), kMaxPacketSize);
  }
}

TEST(NetworkPackets, FieldDataLaysOutPositionsThenScoresLittleEndian) {
  FieldDataPacket packet;
  packet.x[0] = 1.0f;   // 0x3F800000
  packet.y[15] = -2.0f; // 0xC0000000
  packet.scores[0] = 0x01020304;
  packet.scores[9] = 5;
  // The 0xAA filling makes an entry that the encoder skips fail the zero check below.
  std::vector<uint8_t> bytes(FieldDataPacket::kSize, 0xAA);
  EncodeFieldData(packet, bytes.data());
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4), (std::vector<uint8_t>{0, 0, 0x80, 0x3F}));
  // The y list starts after 16 floats, at 64, so y[15] is at 64 + 15 * 4 = 124 and the scores
  // follow at 128.
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 124, bytes.begin() + 128), (std::vector<uint8_t>{0, 0, 0, 0xC0}));
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 128, bytes.begin() + 132), (std::vector<uint8_t>{4, 3, 2, 1}));
  EXPECT_EQ(bytes[164], 5);
  // Unused entries travel as zeros.
  for (int i = 8; i < 124; ++i) ASSERT_EQ(bytes[size_t(i)], 0) << i;
  FieldDataPacket back;
  DecodeFieldData(bytes.data(), &back);
  EXPECT_EQ(back.x[0], 1.0f);
  EXPECT_EQ(back.y[15], -2.0f);
  EXPECT_EQ(back.scores[0], 0x01020304u);
}

TEST(NetworkPackets, EndGameStatsAndCreditsKeepTheirOffsets) {
  EndGamePacket end;
  end.uWinner = 2;
  end.hits[0] = 7;
  end.misses[1] = 8;
  end.serves[9] = 9;
  uint8_t bytes[EndGamePacket::kSize];
  EncodeEndGame(end, bytes);
  // The winner is at 0, and the lists of ten start at 4 (hits), 44 (misses) and 84 (serves). So
  // misses[1] is at 44 + 4 = 48 and serves[9] at 84 + 36 = 120.
  EXPECT_EQ(bytes[0], 2);
  EXPECT_EQ(bytes[4], 7);
  EXPECT_EQ(bytes[48], 8);
  EXPECT_EQ(bytes[120], 9);

  GameplayCreditsPacket credit;
  std::strcpy(credit.name, "TwelveLetter");
  credit.amount = 3;
  uint8_t cbytes[GameplayCreditsPacket::kSize];
  std::memset(cbytes, 0xAA, sizeof cbytes);
  EncodeGameplayCredits(credit, cbytes);
  // The name has exactly twelve letters, so the encoder itself must clear bytes 12 to 15, which
  // held 0xAA; the amount follows at 16.
  EXPECT_EQ(cbytes[12], 0);
  EXPECT_EQ(cbytes[15], 0);
  EXPECT_EQ(cbytes[16], 3);
  // A peer's name without a terminator is cut to twelve characters.
  std::memset(cbytes, 'x', 16);
  GameplayCreditsPacket back;
  DecodeGameplayCredits(cbytes, &back);
  EXPECT_EQ(std::strlen(back.name), 12u);
}

TEST(NetworkPackets, ARelayedKindIsTriedDownwardsWithinTheTries) {
  // Starting at 99 shows that a first-try match writes 0 rather than leaving the count alone.
  uint32_t failed = 99;
  EXPECT_EQ(CorrectPacketKind(kPacketQuit, 2, &failed), kPacketQuit);
  EXPECT_EQ(failed, 0u);
  EXPECT_EQ(CorrectPacketKind(kPacketQuit + 1, 2, &failed), kPacketQuit);
  EXPECT_EQ(failed, 1u);
  // Two tries cover the kind itself and the one below it. From kPacketQuit + 2 the match would
  // need a third, so the result is 0 with both tries counted as failed.
  EXPECT_EQ(CorrectPacketKind(kPacketQuit + 2, 2, &failed), 0u);
  EXPECT_EQ(failed, 2u);
  // With no tries even a correct kind is refused.
  EXPECT_EQ(CorrectPacketKind(kPacketQuit, 0, &failed), 0u);
}

// The SDK is not there at all.
class NoSdk : public QuibAccess {
 public:
  int32_t GetState() override { return 0; }
};

TEST_F(GameTest, WithoutTheSdkANetworkedFieldStartsOverAndSendsNothing) {
  zqtest::DispatchCapture capture;
  NoSdk none;
  SetQuibAccess(&none);
  {
    // The inner block destroys the field while `none` is still installed; only then is the access
    // taken back.
    NetworkField field(0);
    EventLog log;
    // The observer joins after the constructor, where the field is already over, so the one "over"
    // it counts is sent later.
    field.AddObserver(&log);
    EXPECT_EQ(field.GetMonitor()->GetState(), uint32_t(NetworkMonitor::CONNECTIONSTATE_SERVER_DISC));
    EXPECT_EQ(field.GetMonitor()->GetDisconnectCause(), uint32_t(NetworkMonitor::kCauseConnectionLost));
    EXPECT_EQ(field.GetInternalField(), nullptr);
    EXPECT_TRUE(field.IsGameOver());
    EXPECT_EQ(field.GetNumberOfPlayers(), 0u);
    EXPECT_EQ(field.GetPlayer(0), nullptr);
    // Three written zeros and the literal's terminator make the four bytes that a "quit" packet
    // has.
    field.SendPacket(kPacketQuit, "\0\0\0", 4);
    Frame(field);
    EXPECT_EQ(field.GetState(), Field::kOver);
    EXPECT_EQ(log.Count("over"), 1);
    EXPECT_EQ(log.winner, nullptr);
    field.RemoveObserver(&log);
  }
  bool reported = false;
  for (const auto& a : capture.asserts) reported |= a.message == "Trying to create a Network Field while not suspended.";
  // The report exists only where debug checks are compiled in, so the test compares with that
  // constant and passes in both kinds of build.
  EXPECT_EQ(reported, zqtest::kDebugChecksCompiled);
  SetQuibAccess(nullptr);
}

TEST(NetworkMonitorNames, StatesPrintByNameAndOthersAsUnknown) {
  EXPECT_STREQ(NetworkMonitor::GetStateName(0), "CONNECTIONSTATE_GREEN");
  EXPECT_STREQ(NetworkMonitor::GetStateName(6), "CONNECTIONSTATE_CLIENT_DISC");
  // 7 is the last value with a name of its own; 8 is the first one past it.
  EXPECT_STREQ(NetworkMonitor::GetStateName(7), "CONNECTIONSTATE_INVALID");
  EXPECT_STREQ(NetworkMonitor::GetStateName(8), "UNKNOWN");
}

}  // namespace
}  // namespace gametest
