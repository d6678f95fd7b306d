/*
 * Switches the host's heaps by SDK state: StateChanging only enables, StateChanged only disables,
 * and the persistent heap is on from construction.
 */
#include "host/online/game_facade_concrete.h"

#include "host/online/host_game_parameters.h"

namespace Voro {
namespace {

constexpr int32_t kConnectedToIsp = 2;
constexpr int32_t kSuspended = 5;

}  // namespace

GameFacadeConcrete::GameFacadeConcrete() { m_PersistentHeap.Enable(); }

// The members go in reverse order; the persistent heap is switched off by
// its own destructor.
GameFacadeConcrete::~GameFacadeConcrete() = default;

void GameFacadeConcrete::FillGameParameters(Quib::CoreGameParametersClient& parameters) {
  FillHostGameParameters(parameters);
}

MemoryStrategyConcrete* GameFacadeConcrete::GetHeapByType(int32_t type) {
  switch (type) {
    case kHeapPersistent: return &m_PersistentHeap;
    case kHeapWebOffer: return &m_WebOfferHeap;
    case kHeapDefault: return &m_DefaultHeap;
    default: return nullptr;
  }
}

void GameFacadeConcrete::StateChanging(int32_t oldState, int32_t newState) {
  // Acts only on crossing the threshold, so a move from 6 to 7 does not enable these three again.
  if (oldState <= kSuspended && newState > kSuspended) {
    m_DefaultHeap.Enable();
    m_SpareHeap.Enable();
    m_OnlineLeaguesHeap.Enable();
  }
  if (newState > kConnectedToIsp) m_WebOfferHeap.Enable();
}

void GameFacadeConcrete::StateChanged(int32_t oldState, int32_t newState) {
  if (oldState > kSuspended && newState <= kSuspended) {
    m_DefaultHeap.Disable();
    m_SpareHeap.Disable();
    m_OnlineLeaguesHeap.Disable();
  }
  // A move from 6 to 5 enables this heap in StateChanging, as 5 exceeds 2, and disables it here; a
  // move from 4 to 5 leaves it on.
  if (newState == kSuspended && oldState > kSuspended) m_WebOfferHeap.Disable();
  if (newState <= kConnectedToIsp) m_WebOfferHeap.Disable();
}

}  // namespace Voro
