// The game as tests of the host without the shell register it: through a
// stand-in for the library's entry object, which the host asks for the game
// at every call as it asks the shell's (host/framework/zarn_link.h).
#pragma once

#include "host/framework/voro_interfaces.h"
#include "host/framework/zarn_link.h"

namespace zqtest {

// Answers the registered game; its other operations do nothing.
class GameEntry final : public IVoro {
 public:
  void Register(IZarn* zarn) override { mZarn = zarn; }
  int Initialize(uintptr_t, uintptr_t, uintptr_t, uintptr_t, uint8_t) override { return 0; }
  uint8_t Deinitialize() override { return 0; }
  int Update() override { return 0; }
  int PauseQUIB() override { return 0; }
  intptr_t ResumeQUIB() override { return 0; }
  void SignalEndGame() override {}
  int ProcessQUIB() override { return 0; }
  int RequestExit() override { return 0; }
  void CallScreenAttribute(const char*) override {}
  Quib::Dictionary* CreateReport() override { return nullptr; }
  void UpdateReport(Quib::Dictionary*, const char*, int) override {}
  void UpdateReport(Quib::Dictionary*, const char*, const char*) override {}
  void SubmitReport(Quib::Dictionary*) override {}
  uint8_t CheckIfTeamHost() override { return 0; }
  IZarn* GetZarnInterface() override { return mZarn; }

 private:
  IZarn* mZarn = nullptr;
};

// Registers `zarn` as the game; null gives the host back the entry it had
// before (the shell's, in a program that has one).
inline void RegisterGame(IZarn* zarn) {
  static IVoro* const before = Voro::GetVoroEntry();
  static GameEntry entry;
  entry.Register(zarn);
  Voro::SetVoroEntry(zarn != nullptr ? &entry : before);
}

}  // namespace zqtest
