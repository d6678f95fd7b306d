// The career facade and manager: the game parameters, the views download of
// the lobby setup, the statbook cache and the user actions.
#include <string>
#include <vector>

#include "quib/extensions/career/career_facade_concrete.h"
#include "quib/users/user_manager.h"
#include "tests/quib/extensions/career/career_fixture.h"

namespace QuibTest {
namespace {

using namespace Quib;

// Drives the career manager through SDK state changes against a lobby server and checks what it
// leaves in the user actions, the lobby setup and its statbook cache. ActionNames gives the user
// actions in list order, without those whose names begin with an invite, join, kick or mute
// prefix. Views are served first, StartCareer then brings up the manager, and DownloadViews runs
// the setup step that makes the cache GetStatbook needs. Suspending the SDK drops the manager, so
// it must be asked for again after such a change.
std::vector<std::string> ActionNames() {
    std::vector<std::string> names;
    UserManager* users = GetUserManager();
    for (uint32_t i = 0; users != nullptr && i < users->GetUserActionCount(); ++i) {
        const std::string name = users->GetUserActionAt(i)->GetName();
        // A match at position 0 makes each of these a prefix test, so QUIB_VIEW_INVITE is skipped
        // while QUIB_VIEW_CAREER stays in the list.
        if (name.rfind("QUIB_INVITE", 0) == 0 || name.rfind("QUIB_VIEW_INVITE", 0) == 0 ||
            name.rfind("QUIB_JOIN", 0) == 0 || name.rfind("QUIB_AP_KICK", 0) == 0 || name.rfind("QUIB_MUTE", 0) == 0 ||
            name.rfind("QUIB_UNMUTE", 0) == 0)
            continue;
        names.push_back(name);
    }
    return names;
}

TEST_F(CareerTest, TheParametersListWithTheirDefaultsAndTheManagerAddsItsActionsByPriority) {
    StartCareer();
    EXPECT_TRUE(game.debug.Printed("\nPrinting CareerGameParameters:"));
    char line[128];
    // The name is padded to 50 columns, as in the printed listing. The test facade does not fill
    // in this parameter, so "true" is its default.
    snprintf(line, sizeof line, "\t %-50s = [%s]", "m_bAddViewCareerToActionPop", "true");
    EXPECT_TRUE(game.debug.Printed(line));
    EXPECT_EQ(Reported("not set"), 0);
    // Comparing whole vectors checks the order too, which is how the priorities are seen.
    EXPECT_EQ(ActionNames(), (std::vector<std::string>{"QUIB_VIEW_CAREER", "QUIB_COMPARE_STATS", "QUIB_ADD_FRIEND",
                                                       "QUIB_ADD_BLOCK", "QUIB_REMOVE_FRIEND", "QUIB_REMOVE_BLOCK",
                                                       "QUIB_CANCEL"}));
    // The local user gets no friend or block entries; another user does.
    UserManager* users = GetUserManager();
    UserAction* addFriend = users->FindUserAction("QUIB_ADD_FRIEND");
    ASSERT_NE(addFriend, nullptr);
    // StartCareer gave login slot 0 the name "Alice", which makes her the local user.
    EXPECT_FALSE(addFriend->IsShownForUser(users->GetUser("Alice")));
    EXPECT_TRUE(addFriend->IsShownForUser(users->GetUser("Bob")));
    // Leaving the manager's states takes the actions away again.
    sdk->SetQuibState(QUIB_STATE_SUSPENDED);
    EXPECT_EQ(Manager(), nullptr);
    // ActionNames also returns an empty list when there is no user manager, so this holds whether
    // or not that one outlives the state change.
    EXPECT_TRUE(ActionNames().empty());
}

TEST_F(CareerTest, WithoutTheCompareFlagItsActionIsNeitherAddedNorRemoved) {
    // Must come before StartCareer: the flag is copied when the parameters are filled, and a later
    // change would not reach them.
    careerGame.addCompare = false;
    StartCareer();
    const std::vector<std::string> names = ActionNames();
    // The seven actions of the full list less QUIB_COMPARE_STATS.
    EXPECT_EQ(names.size(), 6u);
    EXPECT_EQ(std::count(names.begin(), names.end(), "QUIB_COMPARE_STATS"), 0);
    sdk->SetQuibState(QUIB_STATE_SUSPENDED);
    EXPECT_EQ(Reported("Observer"), 0);
}

TEST_F(CareerTest, TheViewsDownloadCompletesTheLobbySetupAndMakesTheCache) {
    ServeView("career", {{"GOALS", "Goals", "0|8"}});
    // A view without rows still counts as a view and is listed.
    ServeView("compare", {});
    StartCareer();
    EXPECT_FALSE(Manager()->HasStatbookCache());
    ASSERT_TRUE(DownloadViews());
    List<CareerView>* views = Manager()->GetViews();
    ASSERT_EQ(views->GetNumberOfElements(), 2u);
    EXPECT_STREQ(views->GetElementAt(0)->GetName(), "career");
    EXPECT_STREQ(views->GetElementAt(0)->GetDescription(), "career view");
    EXPECT_STREQ(views->GetElementAt(1)->GetStyle(), "table");
    EXPECT_TRUE(Manager()->HasStatbookCache());
}

TEST_F(CareerTest, ServerWithoutViewsStillCompletesTheSetupButMakesNoCache) {
    StartCareer();
    EXPECT_TRUE(DownloadViews());
    // Having no views is reported, yet the step succeeds, so the lobby setup is not held up by it.
    EXPECT_EQ(Reported("No Career views defined."), 1);
    EXPECT_FALSE(Manager()->HasStatbookCache());
    // No cache: no statbook, reported, nothing written.
    EXPECT_EQ(Manager()->GetStatbook("career", 1), nullptr);
    // The same message serves for a missing cache and for a full one.
    EXPECT_EQ(Reported("No room available."), 1);
}

TEST_F(CareerTest, MoreThanTenViewsKeepTheFirstTen) {
    for (int i = 0; i < 12; ++i) ServeView("view" + std::to_string(i), {});
    StartCareer();
    EXPECT_TRUE(DownloadViews());
    EXPECT_EQ(Manager()->GetViews()->GetNumberOfElements(), 10u);
    // Twelve views leave two over, but the message comes once.
    EXPECT_EQ(Reported("You cannot insert into a list that is full."), 1);
}

TEST_F(CareerTest, TheCacheHoldsOneStatbookPerNameAndSlotCountUntilItIsFull) {
    ServeView("career", {});
    StartCareer();
    ASSERT_TRUE(DownloadViews());
    CareerManagerConcrete* manager = Manager();
    CareerStatbookConcrete* one = manager->GetStatbook("career", 1);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(manager->GetStatbook("career", 1), one);
    CareerStatbookConcrete* three = manager->GetStatbook("career", 3);
    EXPECT_NE(three, one);
    EXPECT_EQ(three->GetNumSlots(), 3u);
    // Names compare exactly.
    EXPECT_NE(manager->GetStatbook("Career", 1), one);
    // These five join "career" with 1 slot, "career" with 3 and "Career" with 1, which makes 8,
    // the limit set by maxStatbooks in the test facade.
    for (int i = 0; i < 5; ++i) ASSERT_NE(manager->GetStatbook(("book" + std::to_string(i)).c_str(), 1), nullptr);
    EXPECT_EQ(manager->GetCachedStatbookCount(), 8u);
    EXPECT_EQ(manager->GetStatbook("ninth", 1), nullptr);
    EXPECT_EQ(Reported("No room available."), 1);
    // What was cached stays.
    EXPECT_EQ(manager->GetStatbook("career", 3), three);
}

TEST_F(CareerTest, ANewManagerAfterAFallDownloadsTheViewsAgainWithAnEmptyCache) {
    ServeView("career", {});
    StartCareer();
    ASSERT_TRUE(DownloadViews());
    // Puts one entry in the old cache, so that the zero count further down proves the new manager
    // starts afresh.
    ASSERT_NE(Manager()->GetStatbook("career", 1), nullptr);
    sdk->SetQuibState(QUIB_STATE_SUSPENDED);
    sdk->SetQuibState(QUIB_STATE_UNSUSPENDING);
    ASSERT_NE(Manager(), nullptr);
    EXPECT_EQ(Manager()->GetCachedStatbookCount(), 0u);
    EXPECT_TRUE(DownloadViews());
    EXPECT_EQ(Manager()->GetViews()->GetNumberOfElements(), 1u);
}

TEST_F(CareerTest, AManagerReleasedDuringItsDownloadFailsTheSetupStep) {
    ServeView("career", {});
    StartCareer();
    SetupRecorder setup;
    // Started by hand because DownloadViews would pump until the step ends, and here it must still
    // be running when the state changes.
    RefPtr<Operation> op = gLobbySetup->participants.back()->Start(&setup);
    ASSERT_NE(op, nullptr);
    sdk->SetQuibState(QUIB_STATE_SUSPENDED);
    // Nothing was pumped since the start, so the failure is reported from within the state change
    // itself.
    EXPECT_EQ(setup.results, std::vector<bool>{false});
    // Gives a late server reply time to arrive; it must not add a second result.
    PumpFor(30);
    EXPECT_EQ(setup.results, std::vector<bool>{false});
}

}  // namespace
}  // namespace QuibTest
