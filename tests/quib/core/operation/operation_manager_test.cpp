// The operation manager: deadlines on the network library's clock, the order
// of the per-frame pass, the four ways an operation ends, the full table and
// the network activity of network strategies.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pellnet/nettick.h"
#include "quib/core/operation/operation_concrete.h"
#include "tests/quib/core/operation/operation_fixture.h"

namespace {

using Quib::Operation;
using Quib::OperationManagerConcrete;
using Quib::RefPtr;
using QuibTest::OperationTest;
using QuibTest::ScriptedStrategy;

// The time the tests see, in milliseconds. It moves only when a test changes it, so deadlines can
// be hit to the exact tick.
uint32_t gNow = 0;
uint32_t FakeClock(void*) { return gNow; }

class OperationManagerTest : public OperationTest {
  protected:
    // The clock is installed before the base class creates the manager, so no operation can get a
    // deadline from the real one.
    void SetUp() override {
        gNow = 50000;
        NetTickSetClock(FakeClock, nullptr);
        OperationTest::SetUp();
    }
    // The reverse of SetUp: the manager goes away while the fake clock is still installed, and
    // only then is the clock reset.
    void TearDown() override {
        OperationTest::TearDown();
        NetTickSetClock(nullptr, nullptr);
    }
};

// The deadline is the current time plus the timeout, and 0 stands for no deadline. Values from 1
// to 300 are reported as likely seconds but still used as milliseconds: 300 gives 50300 along with
// the report, 301 gives 50301 without one.
TEST_F(OperationManagerTest, TimeOutsAreMillisecondsAndSmallOnesAreReportedAsSeconds) {
    struct Case {
        uint32_t timeout;
        bool reported;
        uint32_t deadline;
    } cases[] = {{0, false, 0}, {1, true, 50001}, {300, true, 50300}, {301, false, 50301}, {20000, false, 70000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timeout);
        facade.debug.Clear();
        RefPtr<ScriptedStrategy> strategy = NewStrategy("s");
        RefPtr<Operation> operation = manager->CreateOperation(c.timeout, strategy, nullptr);
        EXPECT_EQ(static_cast<Quib::OperationConcrete*>(operation.Get())->GetDeadline(), c.deadline);
        EXPECT_EQ(facade.debug.Count("Timeout value specified in seconds, should be milliseconds (" +
                                     std::to_string(c.timeout) + ")"),
                  c.reported ? 1 : 0);
        // Ends the operation so that its slot is free again and nothing is left running when the
        // next case starts.
        operation->Cancel();
    }
    // A null memory strategy is the SDK's default one, allocated with flags 1.
    EXPECT_EQ(facade.defaultHeap.lastFlags, 1u);
}

TEST_F(OperationManagerTest, ADeadlineEqualToNowTimesOutAndTheClockMayWrap) {
    // The second start makes the deadline wrap: 0xFFFFFF00 + 1000 is 744 in 32 bits. The pass at
    // 743 must not time out and the one at 744 must, just as at 50999 and 51000.
    for (uint32_t start : {50000u, 0xFFFFFF00u}) {
        SCOPED_TRACE(start);
        gNow = start;
        RefPtr<ScriptedStrategy> strategy = NewStrategy("s");
        // The returned operation is not kept, so the manager's slot alone keeps it alive until it
        // ends.
        manager->CreateOperation(1000, strategy, nullptr);
        gNow = start + 999;
        manager->Process();
        EXPECT_EQ(strategy->timeouts, 0);
        EXPECT_EQ(manager->GetOperationCount(), 1u);
        gNow = start + 1000;
        manager->Process();
        EXPECT_EQ(strategy->timeouts, 1);
        // The strategy is processed in both passes, so in the frame of its deadline it still runs
        // once before it is timed out.
        EXPECT_EQ(strategy->processed, 2);
        EXPECT_EQ(manager->GetOperationCount(), 0u);
        EXPECT_EQ(strategy->GetReferenceCount(), 1u);  // the operation dropped its reference
    }
}

TEST_F(OperationManagerTest, ADeadlineThatWrapsToZeroIsKeptOneTickLater) {
    // Now plus 1000 is exactly 0, the value that marks an operation without a deadline. Stored as
    // it is, the operation would not time out at all.
    gNow = 0u - 1000u;
    RefPtr<ScriptedStrategy> strategy = NewStrategy("s");
    RefPtr<Operation> operation = manager->CreateOperation(1000, strategy, nullptr);
    EXPECT_EQ(static_cast<Quib::OperationConcrete*>(operation.Get())->GetDeadline(), 1u);  // 0 would mean none
    gNow = 0;
    manager->Process();
    // Time 0 is the deadline as computed, but the stored one is 1, so the timeout comes one
    // millisecond late.
    EXPECT_EQ(strategy->timeouts, 0);
    gNow = 1;
    manager->Process();
    EXPECT_EQ(strategy->timeouts, 1);
}

TEST_F(OperationManagerTest, AStrategyThatStopsIsRemovedAtOnceAndNeverTimesOut) {
    RefPtr<ScriptedStrategy> strategy = NewStrategy("s");
    strategy->running = false;
    RefPtr<Operation> operation = manager->CreateOperation(1000, strategy, nullptr);
    // The deadline has long passed at the only pass that runs the strategy. Its return value is
    // looked at first, so finishing late still counts as finishing and not as a timeout.
    gNow += 5000;
    manager->Process();
    EXPECT_EQ(strategy->processed, 1);
    EXPECT_EQ(strategy->timeouts, 0);
    EXPECT_EQ(manager->GetOperationCount(), 0u);
    // The test still holds the operation, but the operation has let go of its strategy, so keeping
    // a finished operation does not keep the strategy alive.
    EXPECT_EQ(static_cast<Quib::OperationConcrete*>(operation.Get())->GetStrategy(), nullptr);
    manager->Process();
    EXPECT_EQ(strategy->processed, 1);
}

TEST_F(OperationManagerTest, AnOperationCreatedDuringThePassRunsInTheSameFrameAfterTheOthers) {
    std::vector<std::string> order;
    std::vector<RefPtr<ScriptedStrategy>> strategies;
    for (int i = 0; i < 5; ++i) {
        strategies.push_back(NewStrategy("op" + std::to_string(i), &order));
        manager->CreateOperation(0, strategies.back(), nullptr);
    }
    RefPtr<ScriptedStrategy> late = NewStrategy("late", &order);
    bool created = false;
    // The new operation goes into the slot after op4, which the running pass has yet to reach, so
    // it runs in the same frame. The flag keeps the second pass, which calls this again, from
    // creating another.
    strategies[1]->onProcess = [&](Operation*) {
        if (!created) manager->CreateOperation(0, late, nullptr);
        created = true;
    };
    manager->Process();
    EXPECT_EQ(order, (std::vector<std::string>{"op0", "op1", "op2", "op3", "op4", "late"}));
    // Strategies end by returning false, so one more pass empties the table before the test is
    // over.
    for (auto& s : strategies) s->running = false;
    late->running = false;
    manager->Process();
    EXPECT_EQ(manager->GetOperationCount(), 0u);
}

TEST_F(OperationManagerTest, CancellingTwiceCancelsOnceAndAnOperationMayCancelItselfWhileRunning) {
    RefPtr<ScriptedStrategy> strategy = NewStrategy("s");
    RefPtr<Operation> operation = manager->CreateOperation(0, strategy, nullptr);
    operation->Cancel();
    // The second call finds the operation already cancelled: the strategy is not told again, and
    // the manager does not warn about an unknown operation.
    operation->Cancel();
    EXPECT_EQ(strategy->cancels, 1);
    EXPECT_EQ(manager->GetOperationCount(), 0u);
    EXPECT_TRUE(facade.debug.reports.empty());

    // Cancelled from inside its own processing: removed once, no report.
    RefPtr<ScriptedStrategy> self = NewStrategy("self");
    // The strategy still returns true after this, so the manager has to notice the cancellation
    // itself and must neither keep the operation nor remove it a second time.
    self->onProcess = [](Operation* running) { running->Cancel(); };
    manager->CreateOperation(0, self, nullptr);  // the slot holds the only reference
    manager->Process();
    EXPECT_EQ(self->cancels, 1);
    EXPECT_EQ(self->timeouts, 0);
    EXPECT_EQ(manager->GetOperationCount(), 0u);
    EXPECT_TRUE(facade.debug.reports.empty());
}

TEST_F(OperationManagerTest, RemovingAnUnknownOperationIsAWarning) {
    RefPtr<ScriptedStrategy> strategy = NewStrategy("s");
    RefPtr<Operation> operation = manager->CreateOperation(0, strategy, nullptr);
    // The first removal finds the operation. The second does not and is the one that gets
    // reported, as a warning only, since nothing has to be undone.
    manager->RemoveOperation(operation);
    manager->RemoveOperation(operation);
    ASSERT_EQ(facade.debug.reports.size(), 1u);
    EXPECT_EQ(facade.debug.reports[0].severity, Quib::kSeverityWarning);
    EXPECT_EQ(facade.debug.reports[0].message, "Attempting to abort an unknown operation.");
}

TEST_F(OperationManagerTest, The25thOperationFailsAtOnceThroughItsCancelPathAndIsNeverRun) {
    std::vector<RefPtr<ScriptedStrategy>> strategies;
    // Fills all 24 slots; with a timeout of 0 none of these operations can end by itself during
    // the test.
    for (uint32_t i = 0; i < OperationManagerConcrete::MAXIMUM_OPERATIONS; ++i) {
        strategies.push_back(NewStrategy("s"));
        manager->CreateOperation(0, strategies.back(), nullptr);
    }
    RefPtr<ScriptedStrategy> extra = NewStrategy("extra");
    // With no slot free the caller still gets an operation and not null, but one that is already
    // cancelled when the call returns. It is held as a raw pointer, so it must not be touched
    // after the Collect below.
    Operation* operation = manager->CreateOperation(0, extra, nullptr);
    ASSERT_NE(operation, nullptr);
    EXPECT_EQ(facade.debug.Count("Operation list full"), 1);
    EXPECT_EQ(extra->cancels, 1);
    EXPECT_TRUE(static_cast<Quib::OperationConcrete*>(operation)->IsCancelled());

    manager->Process();
    EXPECT_EQ(extra->processed, 0);
    EXPECT_EQ(strategies[23]->processed, 1);
    // Nobody kept it: the collector frees it and its hold on the strategy.
    EXPECT_EQ(extra->GetReferenceCount(), 2u);
    // Before this the extra strategy has two references, the test's and the operation's. Freeing
    // the operation drops the second.
    Collect();
    EXPECT_EQ(extra->GetReferenceCount(), 1u);
    EXPECT_EQ(manager->GetOperationCount(), 24u);
}

TEST_F(OperationManagerTest, DestroyingTheManagerCancelsWhatItHoldsInSlotOrder) {
    std::vector<std::string> cancelled;
    // Records the order of cancellation. Its OperationCancel does not call the base class, so the
    // cancels counter stays at 0 here.
    class Recording : public ScriptedStrategy {
      public:
        using ScriptedStrategy::ScriptedStrategy;
        void OperationCancel(Operation*) override { cancelled->push_back(name); }
        std::vector<std::string>* cancelled = nullptr;
        std::string name;
    };
    std::vector<RefPtr<Recording>> strategies;
    for (int i = 0; i < 3; ++i) {
        strategies.push_back(new (__FILE__, __LINE__, 0, &facade.defaultHeap) Recording("r", nullptr));
        strategies.back()->cancelled = &cancelled;
        strategies.back()->name = "r" + std::to_string(i);
        manager->CreateOperation(0, strategies.back(), nullptr);
    }
    // Destroys the manager, and the cancellations happen inside this statement, from the lowest
    // slot up.
    manager = nullptr;
    EXPECT_EQ(cancelled, (std::vector<std::string>{"r0", "r1", "r2"}));
    // One reference is left, the test's own, so each cancelled operation has released its
    // strategy.
    for (auto& s : strategies) EXPECT_EQ(s->GetReferenceCount(), 1u);
    EXPECT_TRUE(facade.debug.reports.empty());
}

// The facade unregisters its manager before releasing it; a strategy that
// holds its own operation (as lobby requests do) must still be freed with it.
TEST_F(OperationManagerTest, DestroyingAnUnregisteredManagerFreesStrategiesThatHoldTheirOperation) {
    // Strategy and operation hold each other, a cycle that reference counts alone cannot undo. It
    // is broken when the operation lets go of its strategy as it ends.
    class Holding : public ScriptedStrategy {
      public:
        using ScriptedStrategy::ScriptedStrategy;
        RefPtr<Operation> own;
    };
    {
        RefPtr<Holding> strategy = new (__FILE__, __LINE__, 0, &facade.defaultHeap) Holding("h", nullptr);
        strategy->own = manager->CreateOperation(0, strategy, nullptr);
        ASSERT_NE(strategy->own, nullptr);
    }
    // The two blocks are the strategy and its operation; the test's own pointer is already gone,
    // so the manager and the cycle keep them.
    ASSERT_EQ(facade.defaultHeap.Outstanding(), 2u);
    // With the manager unregistered, its destruction has to cancel and release the operations
    // without finding it through the facade.
    Quib::SetOperationManager(nullptr);
    manager = nullptr;
    // No collection is run before this check, so the blocks must be freed by the release of the
    // references.
    EXPECT_EQ(facade.defaultHeap.Outstanding(), 0u);
}

TEST_F(OperationManagerTest, TheDefaultTimeOutIsReported) {
    // Does not override OperationTimeout, so the inherited body runs, and that is what writes the
    // report.
    class Plain : public Quib::OperationStrategy {
      public:
        bool OperationProcess(Operation*) override { return true; }
        void OperationCancel(Operation*) override {}
    };
    RefPtr<Plain> strategy = new (__FILE__, __LINE__, 0, &facade.defaultHeap) Plain();
    manager->CreateOperation(1000, strategy, nullptr);
    gNow += 1000;
    manager->Process();
    EXPECT_EQ(facade.debug.Count("Unhandled operation timeout."), 1);
}

// Begin and end change the same counter, so 0 means that each begin had its end.
class CountingActivity final : public Quib::NetworkActivityListener {
  public:
    void NetworkActivityBegin() override { ++active; }
    void NetworkActivityEnd() override { --active; }
    int active = 0;
};

TEST_F(OperationManagerTest, ANetworkStrategyCountsAsActivityForItsWholeLife) {
    class Network : public Quib::NetworkOperationStrategy {
      public:
        bool OperationProcess(Operation*) override { return false; }
        void OperationCancel(Operation*) override {}
    };
    CountingActivity activity;
    // Set before the strategy is created, since the activity begins in its construction and would
    // otherwise be missed.
    Quib::SetNetworkActivityListener(&activity);
    {
        Network* strategy = new (__FILE__, __LINE__, 0, &facade.defaultHeap) Network();
        EXPECT_EQ(activity.active, 1);
        manager->CreateOperation(0, strategy, nullptr);  // the operation is its only holder
        // Still 1: creating the operation does not begin a second activity, because the strategy
        // itself is what counts.
        EXPECT_EQ(activity.active, 1);
        // Processing returns false, so the operation ends and drops the last reference. The
        // strategy is destroyed, which ends the activity, and the raw pointer is no longer valid.
        manager->Process();
        EXPECT_EQ(activity.active, 0);
    }
    // The listener is a local object, so it is taken out before it goes out of scope.
    Quib::SetNetworkActivityListener(nullptr);
}

}  // namespace
