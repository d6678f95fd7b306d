// HudConcrete: this platform has no HUD. Showing it does nothing and
// answers 0, and its observers are never called.
#pragma once

#include <cstdint>

#include "quib/core/facade/group_modules.h"
#include "quib/core/observer/observable.h"

namespace Quib {

class HudConcrete final : public Hud {
  public:
    explicit HudConcrete(MemoryStrategy* strategy) : m_Observers(kHudObserverCapacity, strategy) {}
    void AddHudObserver(HudObserver* observer) override { m_Observers.AddObserver(observer); }
    void RemoveHudObserver(HudObserver* observer) override { m_Observers.RemoveObserver(observer); }

  private:
    ObserverList<HudObserver> m_Observers;
};

}  // namespace Quib
