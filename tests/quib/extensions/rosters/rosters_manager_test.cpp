// The rosters manager against a real lobby server and HTTP server: the check
// reads the roster configuration file (or its older name), asks the game
// whether it is current, and the download hands the roster to the game,
// trying a refused store once more.
#include <string>
#include <vector>

#include "quib/core/base/memory_strategy.h"
#include "quib/extensions/rosters/roster_strategy.h"
#include "quib/extensions/rosters/rosters_facade_concrete.h"
#include "quib/extensions/rosters/rosters_manager.h"
#include "tests/quib/extensions/support/extension_fixture.h"

namespace QuibTest {
namespace {

using namespace Quib;

// One object plays both roles: the facade hands itself out as the strategy, so the lists below
// record every question and every store in call order. The defaults describe a game whose roster
// is out of date and which accepts the first store.
class FakeRosterGame final : public RosterStrategy, public RostersGameFacade {
  public:
    RosterStrategy* GetRosterStrategy() override { return this; }
    MemoryStrategy* GetMemoryStrategy() override { return memory; }
    bool IsRosterCurrent(const char* name, const char* version, bool form) override {
        asked.push_back(std::string(form ? "form " : "roster ") + name + " " + version);
        return current;
    }
    bool StoreRoster(const char* name, const char* version, const void* data, uint32_t size, bool form) override {
        // The text is built from the pointer and the size, so the downloaded bytes need no
        // terminator and a wrong size shows up in the comparison.
        stored.push_back(std::string(form ? "form " : "roster ") + name + " " + version + " " +
                         std::string(static_cast<const char*>(data), size));
        // The post-decrement compares the old value. With refusals at 1 the first store sees 1 and
        // is refused, the second sees 0 and is accepted. The counter keeps falling below zero on
        // later stores, so a test sets it afresh before each download it wants refused.
        return refusals-- <= 0;
    }
    CountingMemoryStrategy buffers{MakeFourCharId('r', 'o', 's', 't')};
    // Kept apart from the buffers object so that a test can put null here and act as a game
    // without roster memory.
    MemoryStrategy* memory = &buffers;
    bool current = false;
    int refusals = 0;
    std::vector<std::string> asked;
    std::vector<std::string> stored;
};

class Outcome final : public RostersManagerCallback {
  public:
    void Success() override { results.push_back(-1); }
    void Failure(int32_t code) override { results.push_back(code); }
    bool Done() const { return !results.empty(); }
    // A list rather than a single value, so that a second callback for the same operation can be
    // detected.
    std::vector<int32_t> results;  // -1 success, else the failure code
};

class RostersManagerTest : public ExtensionTest {
  protected:
    void SetUp() override {
        ExtensionTest::SetUp();
        manager = AutoRelease(new (__FILE__, __LINE__, 0, &game.defaultHeap) RostersManagerConcrete());
    }
    // The references go before the base fixture is torn down, because the manager was allocated
    // from the heap of that fixture's game.
    void TearDown() override {
        check = nullptr;
        download = nullptr;
        manager = nullptr;
        ExtensionTest::TearDown();
    }
    // Runs a whole check and turns the callback into a value: -1 for success, a failure code, or
    // -2 if no answer came while pumping. The outcome lives on this stack frame, so the operation
    // has to answer before the function returns.
    int32_t Check(const char* suffix = "") {
        Outcome outcome;
        check = manager->CheckRoster(suffix, &outcome);
        EXPECT_TRUE(PumpUntil([&] { return outcome.Done(); }));
        check = nullptr;
        return outcome.results.empty() ? -2 : outcome.results[0];
    }
    int32_t Download() {
        Outcome outcome;
        download = manager->DownloadRoster(&outcome);
        // Non-fatal expectations are used because the fatal gtest ones can't appear in a function
        // that returns a value.
        EXPECT_NE(download.Get(), nullptr);
        EXPECT_EQ(manager->GetDownloadProgress(), 0u);
        EXPECT_TRUE(PumpUntil([&] { return outcome.Done(); }));
        // Pumping goes on after the answer so that a repeated callback would be caught by the
        // count below.
        PumpFor(20);
        EXPECT_EQ(outcome.results.size(), 1u);
        download = nullptr;
        return outcome.results.empty() ? -2 : outcome.results[0];
    }

    FakeRosterGame rosterGame;
    RefPtr<RostersManagerConcrete> manager;
    RefPtr<Operation> check;
    RefPtr<Operation> download;
};

TEST_F(RostersManagerTest, ANewerRosterIsCheckedDownloadedAndStored) {
    http.Serve("/rosters/r7.dat", "roster bytes");
    ServeNews("quib_roster_eu.cfg", "URL=" + http.Url("/rosters/r7.dat") + " CRC=v7 NAME=ROSTER");
    // Progress reads 100 whenever no download is running, even before the first check; it drops to
    // 0 when one starts.
    EXPECT_EQ(manager->GetDownloadProgress(), 100u);

    EXPECT_EQ(Check("_eu"), ROSTER_CHECK_NOT_CURRENT);
    ASSERT_EQ(rosterGame.asked.size(), 1u);
    EXPECT_EQ(rosterGame.asked[0], "roster " + http.Url("/rosters/r7.dat") + " v7");

    EXPECT_EQ(Download(), -1);
    EXPECT_EQ(rosterGame.stored, std::vector<std::string>{"roster " + http.Url("/rosters/r7.dat") + " v7 roster bytes"});
    EXPECT_EQ(manager->GetDownloadProgress(), 100u);
    // The right-hand ends of the name and version, made safe for the log.
    EXPECT_EQ(telemetry.events, (std::vector<std::string>{"ROST/NAME//rosters/r7.dat", "ROST/VERS/v7"}));
    // A clean run leaves no debug reports; each one found fails the test with its own message.
    for (const Report& r : game.debug.reports) ADD_FAILURE() << r.message;
}

TEST_F(RostersManagerTest, ACurrentRosterNeedsNoDownloadAndTheKeyNamesComeFromTheConfiguration) {
    // These settings rename the keys to look for: the address is read from WHERE and the version
    // from REV. The URL and CRC entries in the served file are decoys that would show up as
    // "wrong" in the question.
    Configure("ROSTER_URL=WHERE ROSTER_VER=REV");
    ServeNews("quib_roster.cfg", "WHERE=rosters/a.dat REV=12 URL=wrong CRC=wrong");
    rosterGame.current = true;
    // Success from a check means the game already has this roster, so there is nothing to fetch.
    EXPECT_EQ(Check(), -1);
    EXPECT_EQ(rosterGame.asked, std::vector<std::string>{"roster rosters/a.dat 12"});
}

TEST_F(RostersManagerTest, TheOlderFileNameAnswersWhenTheNewOneIsMissing) {
    ServeNews("roster_us.cfg", "URL=old.dat CRC=3");
    EXPECT_EQ(Check("_us"), ROSTER_CHECK_NOT_CURRENT);
    // The fallback leaves the result unchanged but reports the outdated file name once.
    EXPECT_EQ(Reports("Server needs to be updated to use 'quib_roster.cfg' instead of 'roster.cfg'"), 1);
    EXPECT_EQ(rosterGame.asked, std::vector<std::string>{"roster old.dat 3"});

    // With neither file the check fails without asking the game.
    EXPECT_EQ(Check("_jp"), ROSTER_CHECK_NO_CONFIGURATION);
    EXPECT_EQ(rosterGame.asked.size(), 1u);
}

TEST_F(RostersManagerTest, AFormEntryUsesTheGamesFormUrlAndVersion) {
    http.Serve("/forms/f2.dat", "form bytes");
    // The version comes first, then the address. Both must be set before the check, since
    // NAME=FORM makes it use them in place of the file's URL and CRC.
    facade->SetServerFormVerURL("f2", http.Url("/forms/f2.dat").c_str());
    ServeNews("quib_roster.cfg", "URL=ignored CRC=ignored NAME=FORM");
    EXPECT_EQ(Check(), ROSTER_CHECK_NOT_CURRENT);
    EXPECT_TRUE(manager->IsForm());
    EXPECT_EQ(rosterGame.asked, std::vector<std::string>{"form " + http.Url("/forms/f2.dat") + " f2"});
    EXPECT_EQ(Download(), -1);
    EXPECT_EQ(rosterGame.stored, std::vector<std::string>{"form " + http.Url("/forms/f2.dat") + " f2 form bytes"});
}

TEST_F(RostersManagerTest, ARefusedStoreIsTriedOnceMoreThenFailsAsCorrupt) {
    http.Serve("/r.dat", "bytes");
    ServeNews("quib_roster.cfg", "URL=" + http.Url("/r.dat") + " CRC=1");
    ASSERT_EQ(Check(), ROSTER_CHECK_NOT_CURRENT);

    rosterGame.refusals = 1;
    EXPECT_EQ(Download(), -1);
    EXPECT_EQ(rosterGame.stored.size(), 2u);
    EXPECT_EQ(telemetry.events.front(), "ROST/FAIL/Retry");

    telemetry.events.clear();
    rosterGame.stored.clear();
    // Two refusals use up both attempts. Each refusal logs Retry, the second as well, and then
    // Err.Corrupt follows; there is no third store. The download starts without a new check, as
    // the earlier result still holds.
    rosterGame.refusals = 2;
    EXPECT_EQ(Download(), ROSTER_DOWNLOAD_CORRUPT);
    EXPECT_EQ(rosterGame.stored.size(), 2u);
    EXPECT_EQ(telemetry.events, (std::vector<std::string>{"ROST/FAIL/Retry", "ROST/FAIL/Retry", "ROST/FAIL/Err.Corrupt"}));
    EXPECT_EQ(manager->GetDownloadProgress(), 100u);
}

TEST_F(RostersManagerTest, DownloadFailuresCarryTheirCodes) {
    ServeNews("quib_roster.cfg", "URL=" + http.Url("/missing.dat") + " CRC=1");
    ASSERT_EQ(Check(), ROSTER_CHECK_NOT_CURRENT);
    EXPECT_EQ(Download(), ROSTER_DOWNLOAD_NOT_FOUND);
    EXPECT_EQ(telemetry.events.back(), "ROST/FAIL/Err.NotFound");
    EXPECT_EQ(manager->GetDownloadProgress(), 100u);

    // Cancelling a running download answers "cancelled".
    http.Serve("/slow.dat", std::string(1 << 20, 'x'));
    ServeNews("quib_roster.cfg", "URL=" + http.Url("/slow.dat") + " CRC=2");
    ASSERT_EQ(Check(), ROSTER_CHECK_NOT_CURRENT);
    Outcome outcome;
    download = manager->DownloadRoster(&outcome);
    // One frame sets the transfer going, and the megabyte body is there to keep it from finishing
    // before the cancel.
    Frame();
    download->Cancel();
    // No pumping comes between, so Cancel has to call back before it returns.
    EXPECT_EQ(outcome.results, std::vector<int32_t>{ROSTER_DOWNLOAD_CANCELLED});
    EXPECT_EQ(telemetry.events.back(), "ROST/FAIL/Err.Cancel");
}

TEST_F(RostersManagerTest, CheckFailuresCarryTheirCodes) {
    Script("CMD=news CODE=oops");
    EXPECT_EQ(Check(), ROSTER_CHECK_ERROR);
    EXPECT_EQ(Reports("Roster check result error code oops unexpected."), 1);

    Outcome outcome;
    check = manager->CheckRoster("", &outcome);
    check->Cancel();
    EXPECT_EQ(outcome.results, std::vector<int32_t>{ROSTER_CHECK_CANCELLED});
    // The cancelled check must stay silent if a server answer arrives later.
    PumpFor(30);
    EXPECT_EQ(outcome.results.size(), 1u);
}

TEST_F(RostersManagerTest, ADownloadBeforeACheckOrWithoutGameMemoryIsRefused) {
    Outcome outcome;
    // A refused start returns null and never calls back, which is why one outcome can serve both
    // refusals and must still be empty at the end.
    EXPECT_EQ(manager->DownloadRoster(&outcome), nullptr);
    EXPECT_EQ(Reports("Must call CheckRoster first"), 1);

    ServeNews("quib_roster.cfg", "URL=x.dat CRC=1");
    ASSERT_EQ(Check(), ROSTER_CHECK_NOT_CURRENT);
    rosterGame.memory = nullptr;
    EXPECT_EQ(manager->DownloadRoster(&outcome), nullptr);
    EXPECT_EQ(Reports("Roster MemoryStrategy is NULL"), 1);
    PumpFor(20);
    EXPECT_TRUE(outcome.results.empty());
}

TEST_F(RostersManagerTest, TheLockerUserPrefersTheSuffixedKey) {
    struct Case {
        const char* configuration;
        const char* suffix;
        const char* expected;  // null: none
    };
    // The suffixed key wins, then the plain one. An empty suffix doesn't match ROSTER_LKR_eu, so
    // the third row finds nothing; it also relies on Configure replacing the second row's settings
    // rather than adding to them.
    for (const Case& c : {Case{"ROSTER_LKR_eu=EuLocker ROSTER_LKR=AnyLocker", "_eu", "EuLocker"},
                          Case{"ROSTER_LKR=AnyLocker", "_eu", "AnyLocker"},
                          Case{"ROSTER_LKR_eu=EuLocker", "", nullptr},
                          Case{"OTHER=1", "_eu", nullptr}}) {
        Configure(c.configuration);
        const char* user = manager->GetLockerUser(c.suffix);
        if (c.expected == nullptr)
            EXPECT_EQ(user, nullptr) << c.configuration;
        else
            EXPECT_STREQ(user, c.expected) << c.configuration;
    }
}

TEST_F(RostersManagerTest, AManagerThatGoesFirstLeavesTheDownloadRunningSafely) {
    http.Serve("/r.dat", "bytes");
    ServeNews("quib_roster.cfg", "URL=" + http.Url("/r.dat") + " CRC=1");
    ASSERT_EQ(Check(), ROSTER_CHECK_NOT_CURRENT);
    Outcome outcome;
    download = manager->DownloadRoster(&outcome);
    // Drops the fixture's reference in mid-download. The operation, still held by the download
    // member, has to finish the transfer and the store by itself.
    manager = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return outcome.Done(); }));
    EXPECT_EQ(outcome.results, std::vector<int32_t>{-1});
}

}  // namespace
}  // namespace QuibTest

namespace QuibTest {
namespace {

class RostersFacadeTest : public ExtensionTest {
  protected:
    // The facade is created ahead of the login, so it is in place for the state changes that
    // follow.
    void BeforeLogin() override { Quib::RostersFacadeConcrete::CreateFacade(); }
    void TearDown() override {
        // The lookup tolerates a missing instance, so teardown also works when no facade is left.
        if (Quib::RostersFacadeConcrete::GetInstanceIfAny() != nullptr) Quib::RostersFacadeConcrete::DestroyFacade();
        ExtensionTest::TearDown();
    }
};

TEST_F(RostersFacadeTest, TheManagerExistsFromUnsuspendingToFrontEnd) {
    auto* rosters = Quib::RostersFacadeConcrete::GetInstance();
    ASSERT_NE(rosters->GetRostersManager(), nullptr);
    // The facade instance stays the same throughout while its manager goes away on suspending and
    // returns on unsuspending, so the manager is asked for again after each change instead of
    // being kept.
    facade->SetQuibState(Quib::QUIB_STATE_SUSPENDED);
    EXPECT_EQ(rosters->GetRostersManager(), nullptr);
    facade->SetQuibState(Quib::QUIB_STATE_UNSUSPENDING);
    EXPECT_NE(rosters->GetRostersManager(), nullptr);
}

}  // namespace
}  // namespace QuibTest
