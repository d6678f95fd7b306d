// What the operation tests share: a game facade, the collector, an operation
// manager installed as the facade's, and a scripted strategy that records
// what the manager asks of it.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "quib/core/base/facade_link.h"
#include "quib/core/base/garbage_collector.h"
#include "quib/core/base/ref_ptr.h"
#include "quib/core/operation/operation_manager.h"
#include "tests/quib/core/support/test_game_facade.h"

namespace QuibTest {

class ScriptedStrategy : public Quib::OperationStrategy {
  public:
    ScriptedStrategy(std::string name, std::vector<std::string>* log) : m_name(std::move(name)), m_log(log) {}
    bool OperationProcess(Quib::Operation* operation) override {
        ++processed;
        if (m_log != nullptr) m_log->push_back(m_name);
        if (onProcess) onProcess(operation);
        return running;
    }
    void OperationTimeout(Quib::Operation*) override { ++timeouts; }
    void OperationCancel(Quib::Operation*) override { ++cancels; }

    bool running = true;
    int processed = 0;
    int timeouts = 0;
    int cancels = 0;
    std::function<void(Quib::Operation*)> onProcess;

  private:
    std::string m_name;
    std::vector<std::string>* m_log;
};

class OperationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Quib::GarbageCollector::Create();
        manager = new (__FILE__, __LINE__, 0, &facade.persistentHeap) Quib::OperationManagerConcrete();
        Quib::SetOperationManager(manager);
    }
    void TearDown() override {
        manager = nullptr;
        Quib::SetOperationManager(nullptr);
        Quib::GarbageCollector::Destroy();
        EXPECT_EQ(facade.defaultHeap.Outstanding(), 0u);
        EXPECT_EQ(facade.persistentHeap.Outstanding(), 0u);
    }

    // A strategy kept by the test (and by its operation while that runs).
    Quib::RefPtr<ScriptedStrategy> NewStrategy(const std::string& name, std::vector<std::string>* log = nullptr) {
        return new (__FILE__, __LINE__, 0, &facade.defaultHeap) ScriptedStrategy(name, log);
    }
    void Collect() { Quib::GarbageCollector::GetInstance()->Collect(); }

    TestGameFacade facade;
    Quib::RefPtr<Quib::OperationManagerConcrete> manager;
};

}  // namespace QuibTest
