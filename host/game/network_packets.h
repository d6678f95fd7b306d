// The packets of a networked match of the sample game and their byte
// layouts. A packet is a 32-bit kind of four characters (first character in
// the top byte) and a body of the kind's fixed size; body fields are 32-bit
// little-endian, positions are floats. The bodies arrive from peers, so
// decoding takes exactly the kind's size and nothing else is trusted.
#pragma once

#include <cstdint>

#include "host/game/voro_object.h"

namespace Voro {

inline constexpr uint32_t kPacketFieldData = FourCC("feld");
inline constexpr uint32_t kPacketPlayerInfo = FourCC("plyr");
inline constexpr uint32_t kPacketEndGame = FourCC("endg");
inline constexpr uint32_t kPacketPauseState = FourCC("paus");
inline constexpr uint32_t kPacketStat = FourCC("stat");
inline constexpr uint32_t kPacketAchievement = FourCC("awrd");
inline constexpr uint32_t kPacketGameplayCredits = FourCC("gpcr");
inline constexpr uint32_t kPacketReady = FourCC("redy");
inline constexpr uint32_t kPacketQuit = FourCC("quit");
inline constexpr uint32_t kMaxPacketSize = 200;
inline constexpr uint32_t kPacketObjects = 16;
inline constexpr uint32_t kPacketPlayers = 10;

// The body size of a kind; 0 for a kind that is none of the nine.
uint32_t PacketSize(uint32_t kind);
inline bool IsPacketKind(uint32_t kind) { return PacketSize(kind) != 0; }

struct FieldDataPacket {
  static constexpr uint32_t kSize = 168;
  float x[kPacketObjects] = {};
  float y[kPacketObjects] = {};
  uint32_t scores[kPacketPlayers] = {};
};

struct PlayerInfoPacket {
  static constexpr uint32_t kSize = 12;
  uint32_t playerId = 0;
  float x = 0.0f;
  float y = 0.0f;
};

struct EndGamePacket {
  static constexpr uint32_t kSize = 124;
  uint32_t uWinner = 0;  // the number of players when nobody won
  uint32_t hits[kPacketPlayers] = {};
  uint32_t misses[kPacketPlayers] = {};
  uint32_t serves[kPacketPlayers] = {};
};

struct StatPacket {
  static constexpr uint32_t kSize = 12;
  uint32_t location = 0;
  uint32_t kind = 0;
  uint32_t amount = 0;
};

struct GameplayCreditsPacket {
  static constexpr uint32_t kSize = 20;
  static constexpr uint32_t kNameSize = 13;
  char name[kNameSize] = {};  // always terminated
  uint32_t amount = 0;
};

// "paus", "awrd", "redy" and "quit" carry one 32-bit word.
inline constexpr uint32_t kWordPacketSize = 4;

// Writers fill exactly the kind's size; readers read exactly that many bytes.
void EncodeFieldData(const FieldDataPacket& packet, uint8_t* out);
void DecodeFieldData(const uint8_t* in, FieldDataPacket* packet);
void EncodePlayerInfo(const PlayerInfoPacket& packet, uint8_t* out);
void DecodePlayerInfo(const uint8_t* in, PlayerInfoPacket* packet);
void EncodeEndGame(const EndGamePacket& packet, uint8_t* out);
void DecodeEndGame(const uint8_t* in, EndGamePacket* packet);
void EncodeStat(const StatPacket& packet, uint8_t* out);
void DecodeStat(const uint8_t* in, StatPacket* packet);
void EncodeGameplayCredits(const GameplayCreditsPacket& packet, uint8_t* out);
void DecodeGameplayCredits(const uint8_t* in, GameplayCreditsPacket* packet);
void EncodeWord(uint32_t value, uint8_t* out);
uint32_t DecodeWord(const uint8_t* in);

// The kind a received kind stands for: tried as kind, kind - 1, kind - 2, ...
// for at most `tries` tries; 0 when no try is a packet kind. `failedTries`
// gets the number of tries that matched nothing.
uint32_t CorrectPacketKind(uint32_t received, uint32_t tries, uint32_t* failedTries);

}  // namespace Voro
