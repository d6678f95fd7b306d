// The sample game's awards: achievements and gameplay credits (printed; the
// game keeps no record of them), the win streak against one opponent, the
// end-of-match achievements, and the report of a finished local game to the
// persistent lobby as an offline game. A process handler of the
// application with nothing to do per frame; the streak lasts the process.
#pragma once

#include <cstdint>

#include "host/framework/process_manager.h"

namespace Voro {

class Field;
class Player;

class Rewards : public ProcessHandler {
 public:
  static constexpr uint32_t kNameSize = 13;

  static Rewards& GetInstance();

  void Process() override {}
  void AwardAchievement(int32_t channel, uint32_t id);
  void AwardGameplayCredit(const char* name, uint32_t amount);
  // The paddle name of an unlockable paddle's id text, or null.
  static const char* GetPaddleName(const char* id);
  // A field reports its match over; nothing without a winner or a field.
  void MatchEnded(Player* winner, Field* field);

  uint32_t GetStreak() const { return m_uStreak; }
  // Forgets the streak (tests).
  void ResetStreak();

 private:
  Rewards() = default;
  void ReportOfflineGame(Field* field);

  char m_LastOpponent[kNameSize] = {};
  int32_t m_LastChannel = -1;
  uint32_t m_uStreak = 0;
};

}  // namespace Voro
