/*
 * Connects the SDK's online leagues to the host's strategy and heap, and makes and destroys the
 * facades of online and interactive leagues. One object serves as both the game facade and the
 * strategy: the SDK asks it for a strategy, gets the object itself, and its calls are forwarded to
 * the host's concrete strategy. That object lives in static storage and must exist before the
 * online-leagues facade is made and until that facade is gone. The remaining functions forward to
 * a single facade each.
 */
#include "host/online/online_leagues_host.h"

#include <new>

#include "host/online/game_facade_concrete.h"
#include "host/online/host_strategies.h"
#include "quib/extensions/interactiveleagues/interactive_leagues_facade.h"
#include "quib/extensions/onlineleagues/online_leagues_facade.h"
#include "quib/extensions/onlineleagues/online_leagues_game_facade.h"
#include "quibinterface/extensions/interactiveleagues/quib_interactive_leagues_facade.h"
#include "quibinterface/extensions/onlineleagues/quib_online_leagues_facade.h"

namespace Voro {
namespace {

// The host's game facade for online leagues over the host's own strategy
// and its online-leagues heap (the SDK's default heap without the host's
// game facade).
class OnlineLeaguesGameFacadeConcrete final : public Quib::OnlineLeaguesGameFacade, public Quib::OnlineLeaguesStrategy {
 public:
  Quib::OnlineLeaguesStrategy* GetOnlineLeaguesStrategy() override { return this; }
  // The heap is looked up on each call, so the answer changes once the host's game facade appears
  // or goes.
  Quib::MemoryStrategy* GetOnlineLeaguesMemoryStrategy() override {
    GameFacadeConcrete* host = Host();
    return host != nullptr ? static_cast<Quib::MemoryStrategy*>(host->GetOnlineLeaguesHeap())
                           : Quib::GetDefaultMemoryStrategy();
  }
  void FormatGameResult(int32_t type, const char* text, char* buffer, uint32_t size) override {
    Strategy().FormatGameResult(type, text, buffer, size);
  }
  void GetTeamName(int32_t team, char* buffer, uint32_t size) override { Strategy().GetTeamName(team, buffer, size); }
  // The strategy's constants are numbered in the order win, loss, tie; swapping two of these lines
  // would change league scoring without a compile error.
  int32_t GetPointsPerWin() override { return Strategy().GetFirstConstant(); }
  int32_t GetPointsPerLoss() override { return Strategy().GetSecondConstant(); }
  int32_t GetPointsPerTie() override { return Strategy().GetThirdConstant(); }

 private:
  // The cast gives null both when there is no game facade and when it is of another type, so
  // callers handle the two cases alike.
  static GameFacadeConcrete* Host() { return dynamic_cast<GameFacadeConcrete*>(Quib::GameFacade::GetInstance()); }
  // Looked up anew for each forwarded call, so no pointer to the host's strategy is kept here; the
  // fallback member answers while the host is absent.
  OnlineLeaguesStrategyConcrete& Strategy() {
    GameFacadeConcrete* host = Host();
    return host != nullptr ? *host->GetOnlineLeaguesStrategy() : m_Fallback;
  }
  OnlineLeaguesStrategyConcrete m_Fallback;
};

// Raw, aligned bytes: the constructor runs in CreateOnlineLeaguesExtension rather than at program
// start, and the object needs no heap. The pointer below tells whether the bytes hold a live
// object.
alignas(OnlineLeaguesGameFacadeConcrete) unsigned char g_GameFacadeStorage[sizeof(OnlineLeaguesGameFacadeConcrete)];
OnlineLeaguesGameFacadeConcrete* g_pGameFacade = nullptr;

}  // namespace

void CreateOnlineLeaguesExtension() {
  if (g_pGameFacade == nullptr) g_pGameFacade = new (g_GameFacadeStorage) OnlineLeaguesGameFacadeConcrete();
  Quib::OnlineLeaguesFacadeConcrete::CreateFacade();
}

void DestroyOnlineLeaguesExtension() {
  Quib::OnlineLeaguesFacadeConcrete::DestroyFacade();
  // The object was made by placement new, so its destructor is called by hand and delete must not
  // be used. Clearing the pointer lets a later create construct it again in the same bytes.
  if (g_pGameFacade != nullptr) g_pGameFacade->~OnlineLeaguesGameFacadeConcrete();
  g_pGameFacade = nullptr;
}

void CreateInteractiveLeaguesExtension() { Quib::InteractiveLeaguesFacadeConcrete::CreateFacade(); }

void DestroyInteractiveLeaguesExtension() { Quib::InteractiveLeaguesFacadeConcrete::DestroyFacade(); }

void CreateOnlineLeaguesBinding() { QuibOnlineLeaguesFacadeConcrete::CreateFacade(); }
void DestroyOnlineLeaguesBinding() { QuibOnlineLeaguesFacadeConcrete::DestroyFacade(); }
void CreateInteractiveLeaguesBinding() { QuibInteractiveLeaguesFacadeConcrete::CreateFacade(); }
void DestroyInteractiveLeaguesBinding() { QuibInteractiveLeaguesFacadeConcrete::DestroyFacade(); }

}  // namespace Voro
