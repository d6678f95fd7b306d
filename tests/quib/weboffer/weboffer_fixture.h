// The game facade of the web-offer tests: the core test facade plus a counted
// web-offer heap and a web-offer strategy the test can script.
#pragma once

#include <functional>

#include <gtest/gtest.h>

#include "quib/core/base/garbage_collector.h"
#include "quib/core/base/memory_util.h"
#include "quib/weboffer/weboffer_strategy.h"
#include "tests/quib/core/support/test_game_facade.h"

namespace QuibTest {

class ScriptedWebOfferStrategy : public Quib::WebOfferStrategy {
  public:
    int WebOfferQueryValue1(int value) override { return value1; }
    int WebOfferQueryValue2(int value) override { return value2; }
    void RegisterScriptInfos(Quib::WebOfferScriptInfoManager* manager) override {
        ++registrations;
        if (onRegister) onRegister(manager);
    }
    int value1 = -1;
    int value2 = -1;
    int registrations = 0;
    std::function<void(Quib::WebOfferScriptInfoManager*)> onRegister;
};

class WebOfferGameFacade : public TestGameFacade {
  public:
    Quib::MemoryStrategy* GetWebOfferMemoryStrategy() override { return &webOfferHeap; }
    Quib::WebOfferStrategy* GetWebOfferStrategy() override { return &strategy; }

    CountingMemoryStrategy webOfferHeap{Quib::MakeFourCharId('m', 'w', 'e', 'b')};
    ScriptedWebOfferStrategy strategy;
};

// Auto-released objects need the collector; it collects once more as it goes.
class WebOfferTest : public ::testing::Test {
  protected:
    WebOfferTest() { Quib::GarbageCollector::Create(); }
    ~WebOfferTest() override { Quib::GarbageCollector::Destroy(); }

    WebOfferGameFacade facade;
};

}  // namespace QuibTest
