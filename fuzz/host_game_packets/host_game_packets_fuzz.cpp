// A networked field (host or client, two to ten players) hears arbitrary
// packets: kinds near the nine known ones (so that the relay correction
// runs) or any four bytes, bodies of any size copied to exactly that size,
// with frames in between. Nothing it does may reach outside its players,
// objects or the packet's bytes.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "engine/core/debug/assert.h"
#include "host/framework/app_clock.h"
#include "host/framework/voro_memory.h"
#include "host/game/network_field.h"
#include "host/game/network_packets.h"
#include "host/game/normal_field.h"

namespace {

bool QuietAssert(const char*, const char*, const char*, int, const char*, va_list, int) { return false; }
void QuietTrace(const char*, const char*, int, const char*, va_list) {}
void QuietMessage(qv::core::debug::Channel*, const char*, int, const char*, va_list) {}

uint64_t gNow = 100000;
uint64_t Clock() { return gNow; }

constexpr uint32_t kKinds[] = {Voro::kPacketFieldData, Voro::kPacketPlayerInfo,      Voro::kPacketEndGame,
                               Voro::kPacketPauseState, Voro::kPacketStat,           Voro::kPacketAchievement,
                               Voro::kPacketGameplayCredits, Voro::kPacketReady,     Voro::kPacketQuit};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    qv::core::debug::SetAssertHook(&QuietAssert);
    qv::core::debug::SetTraceHook(&QuietTrace);
    qv::core::debug::SetMessageHook(&QuietMessage);
    Voro::Memory::GetInstance().Initialize();
    Voro::SetAppClockSource(&Clock);
    return true;
  }();
  (void)ready;
  if (size == 0) return 0;
  const bool host = (data[0] & 1) != 0;
  const uint32_t players = 2 + (data[0] >> 1) % 9;
  auto* internal = new Voro::NormalField(Voro::Field::kTypeNetworked, 5);
  for (uint32_t i = 0; i < players; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "P%u", i);
    internal->AddDummyPlayer(name, i);
  }
  internal->SetupField();
  {
    Voro::NetworkField field(internal, host);
    size_t at = 1;
    while (at + 3 <= size) {
      const uint8_t pick = data[at];
      const uint32_t length = data[at + 1];
      at += 2;
      uint32_t kind;
      if (pick < 0xF0) {
        kind = kKinds[pick % 9] + (pick / 9) % 4;
      } else if (at + 4 <= size) {
        kind = uint32_t(data[at]) << 24 | uint32_t(data[at + 1]) << 16 | uint32_t(data[at + 2]) << 8 | data[at + 3];
        at += 4;
      } else {
        break;
      }
      const size_t take = length < size - at ? length : size - at;
      const std::vector<uint8_t> body(data + at, data + at + take);
      at += take;
      field.PacketReceived(kind, body.empty() ? nullptr : body.data(), uint32_t(body.size()));
      gNow += pick & 0x3F;
      field.Update();
    }
  }
  return 0;
}
