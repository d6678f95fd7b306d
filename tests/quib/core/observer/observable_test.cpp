// Observer lists: where an observer lands, the two misuses, a notification
// pass whose observers add and remove entries, and the event trace.
#include "quib/core/observer/observable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quib/core/base/facade_link.h"
#include "quib/core/observer/observer_interfaces.h"
#include "tests/quib/core/support/test_game_facade.h"

namespace {

using Quib::ObserverList;

// An observer that writes its name to a shared log, so a test can read who was notified and in
// which order. onOpened lets a test change the list in the middle of a pass.
struct Hud final : Quib::HudObserver {
    explicit Hud(std::string n, std::vector<std::string>* calls) : name(std::move(n)), log(calls) {}
    void HudOpened() override {
        // Logged before the callback runs, so an observer that removes itself still shows up in
        // the pass that called it.
        log->push_back(name);
        if (onOpened) onOpened();
    }
    void HudClosed() override {}
    std::string name;
    std::vector<std::string>* log;
    std::function<void()> onOpened;
};

class ObservableTest : public ::testing::Test {
  protected:
    // Growing the vector moves the observers, so tests take their addresses only after this has
    // returned and do not add to the vector afterwards.
    std::vector<Hud> MakeHuds(int count) {
        std::vector<Hud> huds;
        for (int i = 0; i < count; ++i) huds.emplace_back("h" + std::to_string(i), &calls);
        return huds;
    }
    // Looks through the whole capacity, because removals leave null entries between used ones. The
    // result is -1 when the observer is not in the list.
    static int IndexOf(const ObserverList<Quib::HudObserver>& list, Quib::HudObserver* observer) {
        for (uint32_t i = 0; i < list.GetCapacity(); ++i)
            if (list.GetObserverAt(i) == observer) return static_cast<int>(i);
        return -1;
    }

    QuibTest::TestGameFacade facade;
    std::vector<std::string> calls;
};

TEST_F(ObservableTest, AnObserverGoesIntoTheLowestFreeEntry) {
    auto huds = MakeHuds(4);
    ObserverList<Quib::HudObserver> list(5, &facade.defaultHeap);
    list.AddObserver(&huds[0]);
    list.AddObserver(&huds[1]);
    list.AddObserver(&huds[2]);
    list.AddObserver(&huds[3]);
    list.RemoveObserver(&huds[0]);
    list.RemoveObserver(&huds[2]);  // entries 1 and 3 used
    Hud fresh("fresh", &calls);
    // Entries 0, 2 and 4 are free, and the lowest is chosen. Appending behind the last used entry
    // would give 4.
    list.AddObserver(&fresh);
    EXPECT_EQ(IndexOf(list, &fresh), 0);

    list.AddObserver(&huds[0]);  // only entry 2 and 4 free now
    EXPECT_EQ(IndexOf(list, &huds[0]), 2);
    list.RemoveObserver(&fresh);
    list.RemoveObserver(&fresh);  // absent: ignored
    // Entries 0 and 4 are free again, so this observer, which first sat in entry 2, now lands in
    // 0: an entry does not belong to its former observer.
    list.AddObserver(&huds[2]);
    EXPECT_EQ(IndexOf(list, &huds[2]), 0);
    EXPECT_TRUE(facade.debug.reports.empty());
}

TEST_F(ObservableTest, ADuplicateOrAnObserverBeyondCapacityIsReportedAndNotAdded) {
    auto huds = MakeHuds(6);
    ObserverList<Quib::HudObserver> list(5, &facade.defaultHeap);
    for (int i = 0; i < 3; ++i) list.AddObserver(&huds[i]);
    // The list still has two free entries, so the warning is about the duplicate and not about a
    // lack of room.
    list.AddObserver(&huds[1]);
    ASSERT_EQ(facade.debug.reports.size(), 1u);
    EXPECT_EQ(facade.debug.reports[0].message, "Observer already present");
    EXPECT_EQ(facade.debug.reports[0].severity, Quib::kSeverityWarning);

    // The first two fill entries 3 and 4, and only the sixth observer finds the list full. A full
    // list is reported as an assertion, a duplicate only as a warning.
    for (int i = 3; i < 6; ++i) list.AddObserver(&huds[i]);
    ASSERT_EQ(facade.debug.reports.size(), 2u);
    EXPECT_EQ(facade.debug.reports[1].message, "Observer list is full");
    EXPECT_EQ(facade.debug.reports[1].severity, Quib::kSeverityAssertion);
    EXPECT_EQ(IndexOf(list, &huds[5]), -1);

    list.Notify([](Quib::HudObserver* o) { o->HudOpened(); });
    // "h1" appears once, so the refused duplicate did not take an entry.
    EXPECT_EQ(calls, (std::vector<std::string>{"h0", "h1", "h2", "h3", "h4"}));
}

TEST_F(ObservableTest, ANotificationPassSeesRemovalsAndAdditionsMadeDuringIt) {
    auto huds = MakeHuds(4);
    Hud late("late", &calls);
    ObserverList<Quib::HudObserver> list(5, &facade.defaultHeap);
    for (auto& hud : huds) list.AddObserver(&hud);
    huds[0].onOpened = [&] { list.AddObserver(&late); };        // lands behind, in the free entry 4
    huds[1].onOpened = [&] { list.RemoveObserver(&huds[1]); };  // removes itself
    huds[2].onOpened = [&] { list.RemoveObserver(&huds[3]); };  // removes a later one

    // The pass reads each entry when it reaches it and does not work on a copy. So "late", added
    // to entry 4 while entry 0 is being called, is still notified, and h3, removed by h2 just
    // before its turn, is not.
    list.Notify([](Quib::HudObserver* o) { o->HudOpened(); });
    EXPECT_EQ(calls, (std::vector<std::string>{"h0", "h1", "h2", "late"}));

    calls.clear();
    // Left in place, this callback would add "late" a second time and be reported as a duplicate.
    // The one in h2 may stay, because removing an absent observer is ignored.
    huds[0].onOpened = nullptr;
    list.Notify([](Quib::HudObserver* o) { o->HudOpened(); });
    EXPECT_EQ(calls, (std::vector<std::string>{"h0", "h2", "late"}));
}

TEST_F(ObservableTest, TheArrayComesFromTheStrategyAndGoesBackToIt) {
    {
        ObserverList<Quib::HudObserver> list(32, &facade.defaultHeap);
        // The array holds one pointer per entry and is allocated once at full capacity, so adding
        // observers later needs no memory.
        EXPECT_EQ(facade.defaultHeap.lastSize, 32 * sizeof(void*));
        EXPECT_EQ(list.GetCapacity(), 32u);
        // A null entry means free, so the array has to be cleared when it is created.
        for (uint32_t i = 0; i < list.GetCapacity(); ++i) EXPECT_EQ(list.GetObservers()[i], nullptr);
    }
    EXPECT_EQ(facade.defaultHeap.Outstanding(), 0u);
    EXPECT_EQ(Quib::StateChangeObserverCapacity(5), 24u);
}

// A global, because the log hook is a plain function pointer and cannot carry a reference to a
// local vector.
std::vector<std::string> gModuleLog;
void RecordModuleLog(const char* module, const char* text) { gModuleLog.push_back(std::string(module) + ": " + text); }

TEST_F(ObservableTest, EventsAreTracedToTheDebugManagerWhileItIsAvailableAndProcessCompleteNever) {
    Quib::Observable::TraceEvent("HudObserver", "HudOpened");
    Quib::Observable::TraceEvent("ProcessObserver", "ProcessComplete");
    // With no debug manager log installed the trace goes to the debug strategy. ProcessComplete
    // leaves no line on either route.
    EXPECT_EQ(facade.debug.prints, (std::vector<std::string>{"[Observer] QUIB_ObservableEvent --> [HudObserver][HudOpened]"}));

    gModuleLog.clear();
    Quib::SetDebugManagerLog(RecordModuleLog);
    Quib::Observable::TraceEvent("DisconnectObserver", "QuibDisconnected");
    Quib::Observable::TraceEvent("ProcessObserver", "ProcessComplete");
    // The hook is global, so it is taken out again here; the trace at the end of the test must go
    // back to the debug strategy.
    Quib::SetDebugManagerLog(nullptr);
    EXPECT_EQ(gModuleLog,
              (std::vector<std::string>{"Observable: Observer: QUIB_ObservableEvent --> [DisconnectObserver][QuibDisconnected]"}));
    // Still the one line from before the hook was set: an event goes to one of the two places, not
    // to both.
    EXPECT_EQ(facade.debug.prints.size(), 1u);

    // A name longer than the trace can hold is cut to 63 characters, and the event name and
    // closing bracket after it stay intact.
    const std::string longName(100, 'x');
    Quib::Observable::TraceEvent(longName.c_str(), "E");
    EXPECT_EQ(facade.debug.prints.back(), "[Observer] QUIB_ObservableEvent --> [" + std::string(63, 'x') + "][E]");
}

}  // namespace
