// The host's career game facade: the career's parameters stay at their
// defaults, and statbook cells are formatted by the host's career strategy
// (the statbook's name does not change the wording). The game facade
// constructs it, which makes it the SDK's instance.
#pragma once

#include "host/online/host_strategies.h"
#include "quib/extensions/career/career_game_parameters.h"

namespace Voro {

class CareerGameFacadeConcrete final : public Quib::CareerGameFacade, public Quib::CareerStrategy {
 public:
  explicit CareerGameFacadeConcrete(CareerStrategyConcrete& strategy) : m_Strategy(strategy) {}

  void FillCareerGameParameters(Quib::CareerGameParameters&) override {}
  Quib::CareerStrategy* GetCareerStrategy() override { return this; }
  void FormatGameResult(const char*, int32_t formatCode, const char* raw, char* buffer, uint32_t size) override {
    m_Strategy.FormatGameResult(formatCode, raw, buffer, size);
  }

 private:
  CareerStrategyConcrete& m_Strategy;
};

}  // namespace Voro
