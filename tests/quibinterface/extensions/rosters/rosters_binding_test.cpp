// The rosters' script binding: "QUIB_RostersAdaptor" calls reach the rosters
// manager against a real lobby server and HTTP server, and their outcomes
// come back to the scripts as events.
#include <string>

#include "quib/core/base/memory_strategy.h"
#include "quib/extensions/rosters/roster_strategy.h"
#include "quib/extensions/rosters/rosters_facade_concrete.h"
#include "quibinterface/extensions/rosters/quib_rosters_facade_concrete.h"
#include "tests/quibinterface/extensions/support/extension_script_fixture.h"

namespace {

using namespace Quib;

// Scripts call the rosters adaptor here, and the event text that comes back is compared with the
// expected text, while a test double plays the host game. The fixture creates the SDK's rosters
// facade, then the binding's, registers the adaptors, enters the Front End and initializes the
// adaptor. The double's `current` flag steers what a check reports, and `stored` keeps the size of
// the roster a download hands over. Frames run only while a test pumps or waits, so calls made
// back to back have no frame between them.
class FakeRosterGame final : public RosterStrategy, public RostersGameFacade {
  public:
    RosterStrategy* GetRosterStrategy() override { return this; }
    MemoryStrategy* GetMemoryStrategy() override { return &buffers; }
    bool IsRosterCurrent(const char*, const char*, bool) override { return current; }
    bool StoreRoster(const char*, const char*, const void*, uint32_t size, bool) override {
        stored = size;
        return true;
    }
    QuibTest::CountingMemoryStrategy buffers{MakeFourCharId('r', 'o', 's', 't')};
    bool current = false;
    uint32_t stored = 0;
};

constexpr const char kRostersAdaptor[] = "QUIB_RostersAdaptor";

class RostersBindingTest : public zqtest::ExtensionScriptTest {
  protected:
    void SetUp() override {
        ExtensionScriptTest::SetUp();
        RostersFacadeConcrete::CreateFacade();
        QuibRostersFacadeConcrete::CreateFacade();
        binding->RegisterAdaptors(&target);
        EnterFrontEnd();
        ASSERT_NE(RostersFacadeConcrete::GetInstance()->GetRostersManager(), nullptr);
        Call(kRostersAdaptor, "InitializeAdaptor");
    }
    void TearDown() override {
        QuibRostersFacadeConcrete::DestroyFacade();
        RostersFacadeConcrete::DestroyFacade();
        ExtensionScriptTest::TearDown();
    }
    // Matches what the logging callback appends, with -1 as the identifier:
    // Event("EVENT_ROSTER_CHECK_SUCCESS") gives
    // "QUIB_RostersAdaptor|EVENT_ROSTER_CHECK_SUCCESS||-1;".
    std::string Event(const char* name, const char* parameter = "") {
        return std::string(kRostersAdaptor) + "|" + name + "|" + parameter + "|-1;";
    }

    // Passed to no call here; as a member it exists before SetUp creates the facades and outlives
    // their destruction in TearDown.
    FakeRosterGame rosterGame;
};

TEST_F(RostersBindingTest, ACheckThenADownloadReportTheirOutcomesAndRisingProgress) {
    rosterGame.current = true;
    ServeNews("quib_roster.cfg", "URL=" + http.Url("/roster.dat") + " CRC=4");
    Call(kRostersAdaptor, "CheckRoster", "\"\"", 1);
    std::string events;
    // "CHECK" occurs in each check outcome, so a wrong outcome fails at the comparison below
    // instead of running into the deadline.
    ASSERT_TRUE(WaitForEvent(kRostersAdaptor, "CHECK", &events));
    EXPECT_EQ(events, Event("EVENT_ROSTER_CHECK_SUCCESS"));

    rosterGame.current = false;
    http.Serve("/roster.dat", std::string(256 * 1024, 'r'));
    // WaitForEvent appends to this string and searches all of it, so the previous check's event
    // would end the next wait at once.
    events.clear();
    Call(kRostersAdaptor, "CheckRoster", "\"\"", 1);
    ASSERT_TRUE(WaitForEvent(kRostersAdaptor, "CHECK", &events));
    EXPECT_EQ(events, Event("EVENT_ROSTER_CHECK_FAILURE_NOT_CURRENT"));

    events.clear();
    Call(kRostersAdaptor, "DownloadRoster");
    ASSERT_TRUE(WaitForEvent(kRostersAdaptor, "EVENT_ROSTER_DOWNLOAD_SUCCESS", &events));
    EXPECT_EQ(rosterGame.stored, 256u * 1024u);
    // Progress events only, rising, never 0, then the end.
    int last = 0;
    size_t at = 0;
    const std::string progress = Event("EVENT_ROSTER_DOWNLOAD_PROGRESS", "");
    // Cuts the last four characters, "|-1;", so the prefix ends just before the parameter; for
    // "...PROGRESS|40|-1;" stoi then reads 40 and stops at the bar.
    const std::string prefix = progress.substr(0, progress.size() - 4);
    while ((at = events.find(prefix, at)) != std::string::npos) {
        const int value = std::stoi(events.substr(at + prefix.size()));
        EXPECT_GT(value, last);
        EXPECT_LE(value, 100);
        last = value;
        at += prefix.size();
    }
    EXPECT_GT(last, 0);
    EXPECT_EQ(events.substr(events.size() - Event("EVENT_ROSTER_DOWNLOAD_SUCCESS").size()),
              Event("EVENT_ROSTER_DOWNLOAD_SUCCESS"));
}

TEST_F(RostersBindingTest, CancellingARunningCheckReportsItAndNothingRunningStaysQuiet) {
    Call(kRostersAdaptor, "CancelDownloadRoster");
    PumpFor(20);
    EXPECT_EQ(TakeEventsOf(kRostersAdaptor), "");

    Call(kRostersAdaptor, "CheckRoster", "\"\"", 1);
    // No frame runs between the check and the cancel, and none before the events are taken, so the
    // cancellation has to be reported within the call itself. The pumping afterwards shows that no
    // second outcome follows.
    Call(kRostersAdaptor, "CancelDownloadRoster");
    EXPECT_EQ(TakeEventsOf(kRostersAdaptor), Event("EVENT_ROSTER_CHECK_CANCELLED"));
    PumpFor(20);
    EXPECT_EQ(TakeEventsOf(kRostersAdaptor), "");
}

TEST_F(RostersBindingTest, FailuresWithoutAMeaningOfTheirOwnAreUndefined) {
    Control("CMD=news CODE=oops");
    Call(kRostersAdaptor, "CheckRoster", "\"\"", 1);
    std::string events;
    ASSERT_TRUE(WaitForEvent(kRostersAdaptor, "CHECK", &events));
    EXPECT_EQ(events, Event("EVENT_ROSTER_CHECK_FAILURE_UNDEFINED"));

    ServeNews("quib_roster.cfg", "URL=" + http.Url("/gone.dat") + " CRC=4");
    Call(kRostersAdaptor, "CheckRoster", "\"\"", 1);
    // The earlier failure is still in `events` and contains "CHECK", so this wait needs text that
    // only the new outcome has.
    ASSERT_TRUE(WaitForEvent(kRostersAdaptor, "NOT_CURRENT", &events));
    events.clear();
    Call(kRostersAdaptor, "DownloadRoster");
    ASSERT_TRUE(WaitForEvent(kRostersAdaptor, "EVENT_ROSTER_DOWNLOAD_FAILURE_UNDEFINED", &events));
}

TEST_F(RostersBindingTest, EventsStopAfterTerminateAlsoForALaterCompletion) {
    ServeNews("quib_roster.cfg", "URL=x.dat CRC=4");
    Call(kRostersAdaptor, "CheckRoster", "\"\"", 1);
    // Terminating while the check is pending must produce neither a cancellation event now nor a
    // result event during the frames pumped next.
    Call(kRostersAdaptor, "TerminateAdaptor");
    PumpFor(50);
    EXPECT_EQ(TakeEventsOf(kRostersAdaptor), "");
}

TEST_F(RostersBindingTest, TheLockerUserIsATextOrUndefined) {
    Configure("ROSTER_LKR_eu=EuLocker ROSTER_LKR=AnyLocker");
    Call(kRostersAdaptor, "GetLockerUser", "\"_eu\"", 1);
    EXPECT_EQ(Root("r"), "s:EuLocker");
    // No ROSTER_LKR_us is configured, so the lookup falls back to the plain ROSTER_LKR; "_eu"
    // above found its own entry.
    Call(kRostersAdaptor, "GetLockerUser", "\"_us\"", 1);
    EXPECT_EQ(Root("r"), "s:AnyLocker");
    Configure("OTHER=1");
    Call(kRostersAdaptor, "GetLockerUser", "\"_us\"", 1);
    EXPECT_EQ(Root("r"), "undefined");
}

}  // namespace
