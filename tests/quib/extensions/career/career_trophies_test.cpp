// Career trophies against the lobby server: the reply read into at most 64
// records, the request's failures, and one request at a time.
#include <string>
#include <vector>

#include "quib/extensions/career/career_trophies_concrete.h"
#include "tests/quib/extensions/career/career_fixture.h"

namespace QuibTest {
namespace {

using namespace Quib;
using pellnet::testing::TrophyEntry;

// Requests a persona's trophies from the lobby server and checks the records the reply fills, the
// failure codes, and what happens when a request is refused, cancelled or dropped. SetUp starts
// the career and creates one trophies object, which a test reuses for its requests. The views need
// not be downloaded for this. Load waits for the outcome, and tests that need a running request
// call LoadTrophies themselves.
class CareerTrophiesTest : public CareerTest {
  protected:
    void SetUp() override {
        CareerTest::SetUp();
        StartCareer();
        trophies = Manager()->CreateTrophies();
        ASSERT_NE(trophies, nullptr);
    }
    // The reference has to go before the base class collects garbage and destroys the career
    // facade.
    void TearDown() override {
        trophies = nullptr;
        CareerTest::TearDown();
    }
    void ServeTrophies(const std::string& persona, int count) {
        std::vector<TrophyEntry> entries;
        // Entry i gets ident i + 1 and level i % 3, so the one at index 2 has ident 3 and level 2.
        for (int i = 0; i < count; ++i)
            entries.push_back({i + 1, "Cup" + std::to_string(i), "Won", "img" + std::to_string(i), 100, i % 3});
        ASSERT_TRUE(pellnet::testing::SetTrophies(client.Lobby(), persona, entries));
    }
    // An empty result means success; a wait that ran out gives one too, but has already failed the
    // test.
    std::vector<int32_t> Load(const char* persona) {
        LoadRecorder<CareerTrophiesConcrete> r;
        RefPtr<Operation> op = trophies->LoadTrophies(persona, &r);
        EXPECT_TRUE(Wait(r));
        return r.successes == 1 ? std::vector<int32_t>{} : r.failures;
    }
    RefPtr<CareerTrophiesConcrete> trophies;
};

TEST_F(CareerTrophiesTest, AReplyFillsAtMost64RecordsAndASmallerOneLeavesTheRest) {
    ServeTrophies("Bob", 70);
    ServeTrophies("Alice", 3);
    EXPECT_TRUE(Load("Bob").empty());
    // 70 were served, so the last record kept is index 63.
    EXPECT_EQ(trophies->GetNumTrophies(), 64u);
    EXPECT_STREQ(trophies->GetTrophyName(63), "Cup63");
    // The local user's, asked for with an empty persona.
    EXPECT_TRUE(Load("").empty());
    EXPECT_EQ(trophies->GetNumTrophies(), 3u);
    EXPECT_EQ(trophies->GetTrophyIdent(2), 3);
    EXPECT_STREQ(trophies->GetTrophyDescription(2), "Won");
    EXPECT_EQ(trophies->GetTrophyWhen(2), 100);
    EXPECT_EQ(trophies->GetTrophyLevel(2), 2);
    // Without a resource manager to fetch them, the image names stay.
    EXPECT_STREQ(trophies->GetTrophyImage(0), "img0");
    // Index 3 lies past the new count and still holds Bob's record, as Alice's reply wrote only
    // the first three. Readers must go by GetNumTrophies.
    EXPECT_STREQ(trophies->GetTrophyName(3), "Cup3");
    EXPECT_EQ(trophies->GetPendingImageCount(), 0u);
}

TEST_F(CareerTrophiesTest, FailuresAndOneRequestAtATime) {
    EXPECT_EQ(Load("Nobody"), std::vector<int32_t>{CAREER_FAILURE_NO_STATBOOK});
    ServeTrophies("Alice", 1);
    LoadRecorder<CareerTrophiesConcrete> first, second;
    RefPtr<Operation> op = trophies->LoadTrophies("Alice", &first);
    ASSERT_NE(op, nullptr);
    // Refused while the first request runs, with the failure reported within the call.
    EXPECT_EQ(trophies->LoadTrophies("Alice", &second), nullptr);
    EXPECT_EQ(second.failures, std::vector<int32_t>{CAREER_FAILURE_BUSY});
    ASSERT_TRUE(Wait(first));
    EXPECT_EQ(first.successes, 1);
    // A cancelled request reports its failure at once, and nothing later.
    LoadRecorder<CareerTrophiesConcrete> cancelled;
    op = trophies->LoadTrophies("Alice", &cancelled);
    // Cancelling through the trophies object does report a failure, and does so before any frame
    // runs.
    trophies->Cancel();
    EXPECT_EQ(cancelled.failures, std::vector<int32_t>{CAREER_FAILURE_ERROR});
    PumpFor(30);
    EXPECT_EQ(cancelled.successes, 0);
}

TEST_F(CareerTrophiesTest, ALoaderDroppedWhileItsRequestRunsHearsNothing) {
    ServeTrophies("Alice", 2);
    LoadRecorder<CareerTrophiesConcrete> r;
    RefPtr<Operation> op = trophies->LoadTrophies("Alice", &r);
    // Both references must be dropped before Collect, or the loader would stay in use. The
    // recorder outlives the pumping, so a late call would be seen.
    op = nullptr;
    trophies = nullptr;
    Collect();
    PumpFor(30);
    EXPECT_FALSE(r.Done());
}

}  // namespace
}  // namespace QuibTest
