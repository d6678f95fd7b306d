// The host's game facade: the one object that serves the SDK every strategy
// and heap of the host. It embeds them all, so they live exactly as long as
// it does, and as an SDK state observer it switches the default, spare,
// online-leagues and web-offer heaps on and off with the SDK state; the
// persistent heap stays on throughout.
#pragma once

#include <cstdint>

#include "host/online/career_game_facade.h"
#include "host/online/debug_strategy_concrete.h"
#include "host/online/host_strategies.h"
#include "host/online/memory_strategy_concrete.h"
#include "quib/core/base/game_facade.h"
#include "quib/core/state/quib_state.h"

namespace Voro {

// The getters hand out pointers to members, or the stored web media pointer; callers do not own
// them and must not use the members after this object is gone.
class GameFacadeConcrete : public Quib::GameFacade, public Quib::QuibStateChangeObserver {
 public:
  static constexpr int32_t kGroupDefault = 0x6D646566;     // 'mdef'
  static constexpr int32_t kGroupPersistent = 0x6D706572;  // 'mper'
  static constexpr int32_t kGroupWebOffer = 0x6D776562;    // 'mweb'
  // The five heap sizes add up to 0xE40000; each one goes to its heap's constructor in the member
  // list.
  static constexpr uint32_t kDefaultHeapSize = 0x400000;
  static constexpr uint32_t kPersistentHeapSize = 0x200000;
  static constexpr uint32_t kWebOfferHeapSize = 0x240000;
  static constexpr uint32_t kSpareHeapSize = 0x200000;
  static constexpr uint32_t kOnlineLeaguesHeapSize = 0x400000;

  // Heaps by type for the developer menu.
  enum HeapType : int32_t { kHeapPersistent = 0, kHeapWebOffer = 1, kHeapDefault = 2 };

  // Only the persistent heap is enabled here; the other four wait for StateChanging.
  GameFacadeConcrete();
  ~GameFacadeConcrete() override;

  // Forwards to FillHostGameParameters, whose text fields point to static buffers and literals, so
  // they stay valid after the call.
  void FillGameParameters(Quib::CoreGameParametersClient& parameters) override;
  Quib::DebugStrategy* GetDebugStrategy() override { return &m_DebugStrategy; }
  Quib::DebugManagerStrategy* GetDebugManagerStrategy() override { return &m_DebugManagerStrategy; }
  // The same heap object is returned every time, whether it is enabled or not.
  Quib::MemoryStrategy* GetDefaultMemoryStrategy() override { return &m_DefaultHeap; }
  Quib::MemoryStrategy* GetPersistentMemoryStrategy() override { return &m_PersistentHeap; }
  Quib::MemoryStrategy* GetWebOfferMemoryStrategy() override { return &m_WebOfferHeap; }
  Quib::LobbyStrategy* GetLobbyStrategy() override { return &m_LobbyStrategy; }
  Quib::ProductUpdateStrategy* GetProductUpdateStrategy() override { return &m_ProductUpdateStrategy; }
  Quib::ResourceStrategy* GetResourceStrategy() override { return &m_ResourceStrategy; }
  Quib::SpreadsheetStrategy* GetSpreadsheetStrategy() override { return &m_SpreadsheetStrategy; }
  Quib::StatsStrategy* GetStatsStrategy() override { return &m_StatsStrategy; }
  Quib::TelemetryStrategy* GetTelemetryStrategy() override { return &m_TelemetryStrategy; }
  Quib::SettingStrategy* GetSettingStrategy() override { return &m_SettingStrategy; }
  Quib::WebOfferStrategy* GetWebOfferStrategy() override { return &m_WebOfferStrategy; }
  // The host's media hands in the strategy that rests the soundtrack.
  Quib::WebMediaStrategy* GetWebMediaStrategy() override { return m_pWebMediaStrategy; }
  // Stores the pointer without taking ownership, so the strategy must live as long as it is set
  // here; until the first call the getter returns null.
  void SetWebMediaStrategy(Quib::WebMediaStrategy* strategy) { m_pWebMediaStrategy = strategy; }

  LockerParametersConcrete* GetLockerParameters() { return &m_LockerParameters; }
  // This heap and the online-leagues heap have no HeapType value and can be reached from outside
  // only through their own getters.
  MemoryStrategyConcrete* GetSpareHeap() { return &m_SpareHeap; }
  MemoryStrategyConcrete* GetOnlineLeaguesHeap() { return &m_OnlineLeaguesHeap; }
  // Maps a HeapType value to its heap; any other number gives null, which the caller has to check.
  MemoryStrategyConcrete* GetHeapByType(int32_t type);
  LobbyStrategyConcrete* GetHostLobbyStrategy() { return &m_LobbyStrategy; }
  CareerStrategyConcrete* GetCareerStrategy() { return &m_CareerStrategy; }
  OnlineLeaguesStrategyConcrete* GetOnlineLeaguesStrategy() { return &m_OnlineLeaguesStrategy; }
  RosterStrategyConcrete* GetRosterStrategy() { return &m_RosterStrategy; }
  // The slot-19 strategy's one question.
  int32_t QuerySlot19(int32_t) { return 0; }

  // Enables the default, spare and online-leagues heaps when the state rises above 5, and the
  // web-offer heap for any new state above 2.
  void StateChanging(int32_t oldState, int32_t newState) override;
  // Disables the default, spare and online-leagues heaps when the state falls from above 5 to 5 or
  // lower. The web-offer heap goes off when that fall ends exactly at 5, or for any new state up
  // to 2, so a single step from 6 to 4 leaves it on.
  void StateChanged(int32_t oldState, int32_t newState) override;

 private:
  Quib::WebMediaStrategy* m_pWebMediaStrategy = nullptr;
  // Members are built in this order and destroyed in reverse, so the debug strategy exists before
  // the heaps and the other strategies and outlasts them.
  DebugStrategyConcrete m_DebugStrategy;
  DebugManagerStrategyConcrete m_DebugManagerStrategy;
  MemoryStrategyConcrete m_DefaultHeap{kDefaultHeapSize, kGroupDefault};
  MemoryStrategyConcrete m_PersistentHeap{kPersistentHeapSize, kGroupPersistent};
  MemoryStrategyConcrete m_WebOfferHeap{kWebOfferHeapSize, kGroupWebOffer};
  ProductUpdateStrategyConcrete m_ProductUpdateStrategy;
  StatsStrategyConcrete m_StatsStrategy;
  RosterStrategyConcrete m_RosterStrategy;
  CareerStrategyConcrete m_CareerStrategy;
  // Holds a reference to m_CareerStrategy, so it must stay declared after it.
  CareerGameFacadeConcrete m_CareerGameFacade{m_CareerStrategy};
  LockerParametersConcrete m_LockerParameters;
  MemoryStrategyConcrete m_SpareHeap{kSpareHeapSize, 0};
  TelemetryStrategyConcrete m_TelemetryStrategy;
  SettingStrategyConcrete m_SettingStrategy;
  OnlineLeaguesStrategyConcrete m_OnlineLeaguesStrategy;
  MemoryStrategyConcrete m_OnlineLeaguesHeap{kOnlineLeaguesHeapSize, 0};
  LobbyStrategyConcrete m_LobbyStrategy;
  ResourceStrategyConcrete m_ResourceStrategy;
  SpreadsheetStrategyConcrete m_SpreadsheetStrategy;
  WebOfferStrategyConcrete m_WebOfferStrategy;
};

}  // namespace Voro
