/*
 * Turns the packet structs into flat byte bodies and back, and tells which kinds exist and how
 * long their bodies are. An Encode function and its Decode partner use the same literal offsets,
 * so both must change together, along with the size that PacketSize returns. Numbers pass through
 * PutWord and GetWord, which keeps the layout free of struct padding and of the machine's byte
 * order. No buffer length is checked here: callers supply at least the kind's size.
 */
#include "host/game/network_packets.h"

#include <cstring>

namespace Voro {
namespace {

// Shifting puts the low byte first on any machine: 0x01020304 is written as 04 03 02 01.
void PutWord(uint8_t* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[i] = uint8_t(v >> (8 * i));
}
// Widening before the shift matters: a byte of 0x80 or more would otherwise be shifted into the
// sign bit of an int.
uint32_t GetWord(const uint8_t* in) {
  return uint32_t(in[0]) | uint32_t(in[1]) << 8 | uint32_t(in[2]) << 16 | uint32_t(in[3]) << 24;
}
void PutFloat(uint8_t* out, float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  PutWord(out, v);
}
float GetFloat(const uint8_t* in) {
  const uint32_t v = GetWord(in);
  float f;
  std::memcpy(&f, &v, 4);
  return f;
}

}  // namespace

// Zero doubles as "unknown kind" for IsPacketKind, so a kind with an empty body cannot be
// represented.
uint32_t PacketSize(uint32_t kind) {
  switch (kind) {
    case kPacketFieldData: return FieldDataPacket::kSize;
    case kPacketPlayerInfo: return PlayerInfoPacket::kSize;
    case kPacketEndGame: return EndGamePacket::kSize;
    case kPacketPauseState: return kWordPacketSize;
    case kPacketStat: return StatPacket::kSize;
    case kPacketAchievement: return kWordPacketSize;
    case kPacketGameplayCredits: return GameplayCreditsPacket::kSize;
    case kPacketReady: return kWordPacketSize;
    case kPacketQuit: return kWordPacketSize;
    default: return 0;
  }
}

// x and y alternate, 8 bytes per object: object 3 lies at 24 and 28. Sixteen objects fill 128
// bytes, where the ten scores begin, ending at 168.
void EncodeFieldData(const FieldDataPacket& packet, uint8_t* out) {
  for (uint32_t i = 0; i < kPacketObjects; ++i) {
    PutFloat(out + 8 * i, packet.x[i]);
    PutFloat(out + 8 * i + 4, packet.y[i]);
  }
  for (uint32_t i = 0; i < kPacketPlayers; ++i) PutWord(out + 128 + 4 * i, packet.scores[i]);
}

void DecodeFieldData(const uint8_t* in, FieldDataPacket* packet) {
  for (uint32_t i = 0; i < kPacketObjects; ++i) {
    packet->x[i] = GetFloat(in + 8 * i);
    packet->y[i] = GetFloat(in + 8 * i + 4);
  }
  for (uint32_t i = 0; i < kPacketPlayers; ++i) packet->scores[i] = GetWord(in + 128 + 4 * i);
}

void EncodePlayerInfo(const PlayerInfoPacket& packet, uint8_t* out) {
  PutWord(out, packet.playerId);
  PutFloat(out + 4, packet.x);
  PutFloat(out + 8, packet.y);
}

void DecodePlayerInfo(const uint8_t* in, PlayerInfoPacket* packet) {
  packet->playerId = GetWord(in);
  packet->x = GetFloat(in + 4);
  packet->y = GetFloat(in + 8);
}

// Each array takes ten words, 40 bytes, hence the starts at 4, 44 and 84 and the end at 124.
void EncodeEndGame(const EndGamePacket& packet, uint8_t* out) {
  PutWord(out, packet.uWinner);
  for (uint32_t i = 0; i < kPacketPlayers; ++i) {
    PutWord(out + 4 + 4 * i, packet.hits[i]);
    PutWord(out + 44 + 4 * i, packet.misses[i]);
    PutWord(out + 84 + 4 * i, packet.serves[i]);
  }
}

void DecodeEndGame(const uint8_t* in, EndGamePacket* packet) {
  packet->uWinner = GetWord(in);
  for (uint32_t i = 0; i < kPacketPlayers; ++i) {
    packet->hits[i] = GetWord(in + 4 + 4 * i);
    packet->misses[i] = GetWord(in + 44 + 4 * i);
    packet->serves[i] = GetWord(in + 84 + 4 * i);
  }
}

void EncodeStat(const StatPacket& packet, uint8_t* out) {
  PutWord(out, packet.location);
  PutWord(out + 4, packet.kind);
  PutWord(out + 8, packet.amount);
}

void DecodeStat(const uint8_t* in, StatPacket* packet) {
  packet->location = GetWord(in);
  packet->kind = GetWord(in + 4);
  packet->amount = GetWord(in + 8);
}

void EncodeGameplayCredits(const GameplayCreditsPacket& packet, uint8_t* out) {
  // Clearing all 16 bytes also zeroes the padding at 13 to 15, so no stale memory is sent.
  std::memset(out, 0, 16);
  std::memcpy(out, packet.name, GameplayCreditsPacket::kNameSize - 1);
  out[GameplayCreditsPacket::kNameSize - 1] = 0;
  PutWord(out + 16, packet.amount);
}

void DecodeGameplayCredits(const uint8_t* in, GameplayCreditsPacket* packet) {
  // A peer's name may lack its terminator: it is cut to 12 characters.
  std::memcpy(packet->name, in, GameplayCreditsPacket::kNameSize - 1);
  packet->name[GameplayCreditsPacket::kNameSize - 1] = 0;
  packet->amount = GetWord(in + 16);
}

void EncodeWord(uint32_t value, uint8_t* out) { PutWord(out, value); }
uint32_t DecodeWord(const uint8_t* in) { return GetWord(in); }

// For kPacketStat + 2 and three tries, the first two fail, the third matches and the failure count
// is 2; with two tries the result is 0.
uint32_t CorrectPacketKind(uint32_t received, uint32_t tries, uint32_t* failedTries) {
  uint32_t failed = 0;
  uint32_t matched = 0;
  for (uint32_t t = 0; t < tries; ++t) {
    const uint32_t kind = received - t;
    if (IsPacketKind(kind)) {
      matched = kind;
      break;
    }
    ++failed;
  }
  if (failedTries != nullptr) *failedTries = failed;
  return matched;
}

}  // namespace Voro
