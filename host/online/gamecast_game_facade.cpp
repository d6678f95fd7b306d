// The host's gamecast side; see gamecast_game_facade.h.
#include "host/online/gamecast_game_facade.h"

#include "host/game/gamecast_link.h"

namespace Voro {
namespace {

// The sample match's broadcast values go to the SDK's gamecast manager
// while there is one; without it they are dropped.
class GamecastManagerLink final : public GamecastLink {
 public:
  void ClearStats() override {
    if (Quib::GamecastManager* manager = Manager()) manager->ResetStats();
  }
  void RecordStat(uint32_t index, int32_t value) override {
    if (Quib::GamecastManager* manager = Manager()) manager->RecordStat(index, value);
  }
  void AllowBroadcast() override {
    if (Quib::GamecastManager* manager = Manager()) manager->AllowBroadcast();
  }
  void ForceBroadcast() override {
    if (Quib::GamecastManager* manager = Manager()) manager->ForceBroadcast();
  }

 private:
  static Quib::GamecastManager* Manager() {
    Quib::GamecastFacadeConcrete* facade = Quib::GamecastFacadeConcrete::GetInstanceIfAny();
    return facade != nullptr ? facade->GetGamecastManager() : nullptr;
  }
};

}  // namespace

void CreateGamecastSdkFacade() {
  static GamecastGameFacadeConcrete s_GameFacade;
  static GamecastManagerLink s_Link;
  Quib::GamecastFacadeConcrete::CreateFacade();
  SetGamecastLink(&s_Link);
}

}  // namespace Voro
