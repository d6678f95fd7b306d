// The screen state machine and the process manager: queued changes, deletion
// rules, listeners, disconnects, and the handler list's limits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/framework/process_manager.h"
#include "host/framework/state_machine.h"
#include "tests/support/dispatch_capture.h"
#include "tests/support/needs_assertions.h"

namespace {

using Voro::State;
using Voro::StateMachine;

// Records its calls into a shared log; notes its own deletion.
class LoggingState : public State {
 public:
  // The log belongs to the test and must outlive the state, whose destructor still writes to it.
  // The last argument is the answer to ReturnsOnDisconnect.
  LoggingState(std::string name, std::vector<std::string>* log, bool returns = false)
      : mName(std::move(name)), mLog(log), mReturns(returns) {}
  ~LoggingState() override { mLog->push_back(mName + ".deleted"); }
  void Enter() override { mLog->push_back(mName + ".enter"); }
  void Exit() override { mLog->push_back(mName + ".exit"); }
  void Update() override { mLog->push_back(mName + ".update"); }
  bool ReturnsOnDisconnect() override { return mReturns; }
  const char* GetName() override { return mName.c_str(); }

 private:
  std::string mName;
  std::vector<std::string>* mLog;
  bool mReturns;
};

// Writes to the same log as the states, so one comparison covers the order of notices and state
// calls.
class RecordingListener : public Voro::StateChangeListener {
 public:
  explicit RecordingListener(std::vector<std::string>* log) : mLog(log) {}
  void OnStateChanged(State* state) override { mLog->push_back(std::string("told ") + state->GetName()); }

 private:
  std::vector<std::string>* mLog;
};

TEST(StateMachine, ChangeTakesEffectAtTheNextUpdateAndOldStatesAreDeleted) {
  std::vector<std::string> log;
  StateMachine machine(new LoggingState("empty", &log));
  machine.ChangeState(new LoggingState("a", &log));
  // ChangeState only queues: nothing is entered until Update runs.
  EXPECT_TRUE(log.empty());
  machine.Update();
  machine.ChangeState(new LoggingState("b", &log));
  machine.Update();
  // One Update leaves the old state, deletes it, enters the new one and updates it, in that order.
  // The state given to the constructor appears nowhere, since it was never entered; Shutdown
  // deletes it last.
  EXPECT_EQ(log, (std::vector<std::string>{"a.enter", "a.update", "a.exit", "a.deleted", "b.enter", "b.update"}));
  machine.Shutdown();
  EXPECT_EQ(log.back(), "empty.deleted");
}

TEST(StateMachine, SecondQueuedChangeIsReportedAndOnlyTheSecondIsEntered) {
  ZQ_NEEDS_ASSERTIONS();
  zqtest::DispatchCapture capture;
  std::vector<std::string> log;
  StateMachine machine(new LoggingState("empty", &log));
  // On the stack, because the machine neither enters nor deletes a queued state that another one
  // replaces. A heap object here would have no owner left after the second change.
  LoggingState first("first", &log);  // the replaced state stays with its maker
  machine.ChangeState(&first);
  machine.ChangeState(new LoggingState("second", &log));
  EXPECT_TRUE(capture.ReportedMessage("Attempt to change state while another change state is queued."));
  machine.Update();
  EXPECT_EQ(log, (std::vector<std::string>{"second.enter", "second.update"}));
  machine.Shutdown();
}

// The state given to the constructor is the one the machine returns to. It can be entered and left
// like others, but the log shows "empty.exit" without "empty.deleted", so the same pointer can be
// queued again afterwards. Only Shutdown frees it.
TEST(StateMachine, ReturnStateIsNeverDeletedWhileLeft) {
  std::vector<std::string> log;
  auto* empty = new LoggingState("empty", &log);
  StateMachine machine(empty);
  machine.ChangeState(empty);
  machine.Update();
  machine.ChangeState(new LoggingState("a", &log));
  machine.Update();
  EXPECT_EQ(log, (std::vector<std::string>{"empty.enter", "empty.update", "empty.exit", "a.enter", "a.update"}));
  machine.ChangeState(empty);
  machine.Update();
  EXPECT_EQ(machine.GetCurrentState(), empty);
  machine.Shutdown();
}

TEST(StateMachine, ListenerInAnySlotIsToldAfterEnter) {
  std::vector<std::string> log;
  StateMachine machine(new LoggingState("empty", &log));
  RecordingListener a(&log), b(&log), c(&log), d(&log);
  machine.AddListener(&a);
  machine.AddListener(&b);
  machine.AddListener(&c);
  machine.AddListener(&d);  // slot 3
  // With the first three slots emptied, a notification that stopped at the first gap would miss
  // the listener in slot 3. The log also places the notice between Enter and the first update.
  machine.RemoveListener(&a);
  machine.RemoveListener(&b);
  machine.RemoveListener(&c);
  machine.ChangeState(new LoggingState("a", &log));
  machine.Update();
  EXPECT_EQ(log, (std::vector<std::string>{"a.enter", "told a", "a.update"}));
  machine.Shutdown();
}

TEST(StateMachine, DisconnectReturnsOnlyForCauseZeroAndAStateThatAsks) {
  struct Case {
    bool returns;
    int cause;
    bool expectReturn;
  } cases[] = {{true, 0, true}, {true, 1, false}, {false, 0, false}};
  for (const Case& c : cases) {
    std::vector<std::string> log;
    auto* empty = new LoggingState("empty", &log);
    StateMachine machine(empty);
    machine.ChangeState(new LoggingState("screen", &log, c.returns));
    machine.Update();
    machine.QuibDisconnected(c.cause);
    // The return is a state change too, so the current state is compared only after another
    // Update.
    machine.Update();
    EXPECT_EQ(machine.GetCurrentState() == empty, c.expectReturn) << c.returns << " " << c.cause;
    machine.Shutdown();
  }
}

// The queued state was never entered, so it is deleted without an Exit call, and before the
// machine's own return state.
TEST(StateMachine, ShutdownFreesAChangeThatNeverRan) {
  std::vector<std::string> log;
  StateMachine machine(new LoggingState("empty", &log));
  machine.ChangeState(new LoggingState("exit", &log));
  machine.Shutdown();
  EXPECT_EQ(log, (std::vector<std::string>{"exit.deleted", "empty.deleted"}));
}

// Counts its calls and can remove a handler, itself included, in the middle of a pass. The manager
// must be set whenever removeOnProcess is, because Process uses it without a check.
class CountingHandler : public Voro::ProcessHandler {
 public:
  int calls = 0;
  Voro::ProcessManager* manager = nullptr;
  Voro::ProcessHandler* removeOnProcess = nullptr;
  void Process() override {
    ++calls;
    if (removeOnProcess != nullptr) manager->RemoveHandler(removeOnProcess);
  }
};

TEST(ProcessManager, FullListReportsAndDropsThe33rdHandler) {
  ZQ_NEEDS_ASSERTIONS();
  zqtest::DispatchCapture capture;
  Voro::ProcessManager manager;
  CountingHandler handlers[33];
  for (CountingHandler& h : handlers) manager.AddHandler(&h);
  EXPECT_TRUE(capture.ReportedMessage("Process handler list full"));
  manager.Process();
  // The list holds 32 handlers: index 31 is the last one accepted, and index 32 is reported and
  // never called.
  EXPECT_EQ(handlers[31].calls, 1);
  EXPECT_EQ(handlers[32].calls, 0);
}

TEST(ProcessManager, RemovalDuringThePassOnlyEmptiesTheSlot) {
  zqtest::DispatchCapture capture;
  Voro::ProcessManager manager;
  CountingHandler first, second, third;
  first.manager = &manager;
  // If removal closed the gap at once, the second handler would move into the slot just passed and
  // be skipped; its count of 1 shows that it stays in place. The third is removed before its turn
  // and is not called in this pass.
  first.removeOnProcess = &first;  // removes itself
  second.manager = &manager;
  second.removeOnProcess = &third;  // removes a later one
  manager.AddHandler(&first);
  manager.AddHandler(&second);
  manager.AddHandler(&third);
  manager.Process();
  EXPECT_EQ(first.calls, 1);
  EXPECT_EQ(second.calls, 1);
  EXPECT_EQ(third.calls, 0);
  // The third handler already left the list during the pass, so removing it again finds nothing
  // and is reported where debug checks are compiled in.
  manager.RemoveHandler(&third);
  EXPECT_EQ(capture.ReportedMessage("Process handler not found"), zqtest::kDebugChecksCompiled);
}

}  // namespace
