// Actions: the friend and block list edits (list arithmetic and the
// operation's outcomes) and alerts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quib/core/activity/action.h"
#include "quib/core/activity/alert.h"
#include "quib/core/base/facade_link.h"
#include "quib/core/base/garbage_collector.h"
#include "quib/core/operation/operation_manager.h"
#include "tests/quib/core/support/test_game_facade.h"

namespace QuibTest {
namespace {

using namespace Quib;
using Strategy = FriendBlockOperationStrategy;

// The tests check friend and block list edits first as pure decisions and then as running
// operations, and end with alerts. AfterListReply takes the reply to the list request and the
// persona, picks the next step, and for a remove also writes the shortened list, so a table of
// cases covers it without a network. The fixture then starts actions under a real operation
// manager, and Outcomes turns the callbacks into text that is compared whole. Operations advance
// only when Frames runs the manager.
TEST(FriendBlockList, RepliesToTheListRequest) {
    struct Case {
        Strategy::Kind kind;
        int32_t code;
        const char* persona;
        std::string reply;
        int32_t step;
        // Compared only for removes that go on to kSendUpdate; in the other rows it is a filler.
        const char* list;  // the edited list of a remove
    };
    // Starts with p0 and appends p1 to p23, which makes 24 names. An add to 24 is still sent,
    // while an add to the 25 of list25 is refused as full.
    std::string list24 = "FRIEND=p0";
    for (int i = 1; i < 24; ++i) list24 += ",p" + std::to_string(i);
    const std::string list25 = list24 + ",p24";
    // The first row shows that a nonzero code decides before the list is looked at. The remove
    // rows put bob in the middle, first, last and alone, because one comma has to go with the name
    // in the first three and none in the fourth: ann,bob,cid becomes ann,cid.
    const Case cases[] = {
        {Strategy::kAddFriend, int32_t(PELL_FOURCC('n', 'o', 'p', 'e')), "zed", "FRIEND=", Strategy::kRefused, ""},
        {Strategy::kAddFriend, 0, "bob", "FRIEND=ann,bob", Strategy::kAlreadyListed, ""},
        {Strategy::kAddFriend, 0, "zed", list24, Strategy::kSendUpdate, ""},
        {Strategy::kAddBlock, 0, "zed", list25, Strategy::kListFull, ""},
        {Strategy::kRemoveFriend, 0, "bob", "FRIEND=ann,joe", Strategy::kNotListed, ""},
        {Strategy::kRemoveFriend, 0, "bob", "FRIEND=ann,bob,cid", Strategy::kSendUpdate, "ann,cid"},
        {Strategy::kRemoveFriend, 0, "bob", "FRIEND=bob,ann,cid", Strategy::kSendUpdate, "ann,cid"},
        {Strategy::kRemoveBlock, 0, "bob", "BLOCK=ann,cid,bob", Strategy::kSendUpdate, "ann,cid"},
        {Strategy::kRemoveBlock, 0, "bob", "BLOCK=bob", Strategy::kSendUpdate, ""},
        // Part of a longer entry counts as listed, but nothing is cut.
        {Strategy::kRemoveBlock, 0, "bob", "BLOCK=bobby,ann", Strategy::kSendUpdate, "bobby,ann"},
    };
    for (const Case& c : cases) {
        // A fresh zeroed buffer for each row, so text left by an earlier row can't satisfy the
        // comparison.
        char list[Strategy::kListSize] = {};
        EXPECT_EQ(Strategy::AfterListReply(c.kind, c.code, c.reply.c_str(), c.persona, list), c.step) << c.reply;
        const bool remove = c.kind == Strategy::kRemoveFriend || c.kind == Strategy::kRemoveBlock;
        if (remove && c.step == Strategy::kSendUpdate) {
            EXPECT_STREQ(list, c.list) << c.reply;
        }
    }
}

TEST(FriendBlockList, KindsFromActionNames) {
    EXPECT_EQ(Strategy::KindOf("QUIB_ADD_FRIEND"), Strategy::kAddFriend);
    EXPECT_EQ(Strategy::KindOf("QUIB_REMOVE_FRIEND"), Strategy::kRemoveFriend);
    EXPECT_EQ(Strategy::KindOf("QUIB_ADD_BLOCK"), Strategy::kAddBlock);
    EXPECT_EQ(Strategy::KindOf("QUIB_REMOVE_BLOCK"), Strategy::kRemoveBlock);
    // A name outside the four edits gives kOther instead of failing, which lets any action name be
    // passed in.
    EXPECT_EQ(Strategy::KindOf("QUIB_SOMETHING"), Strategy::kOther);
}

// Failure texts end with the step number, so a comparison of the list checks the kind of callback,
// its order, its count and its step together.
class Outcomes final : public ActionObserver {
  public:
    // A null action gets a different text, so the plain "performed" also proves that the action
    // was passed.
    void ActionPerformed(Action* a) override { events.push_back(a != nullptr ? "performed" : "performed null"); }
    void FriendAdded() override { events.push_back("friend added"); }
    void FriendNotAdded(int32_t s) override { events.push_back("friend not added " + std::to_string(s)); }
    void BlockAdded() override { events.push_back("block added"); }
    void BlockNotAdded(int32_t s) override { events.push_back("block not added " + std::to_string(s)); }
    void FriendRemoved() override { events.push_back("friend removed"); }
    void FriendNotRemoved(int32_t s) override { events.push_back("friend not removed " + std::to_string(s)); }
    void BlockRemoved() override { events.push_back("block removed"); }
    void BlockNotRemoved(int32_t s) override { events.push_back("block not removed " + std::to_string(s)); }
    std::vector<std::string> events;
};

// Counts its own runs, which shows whether PerformAction was called apart from what the observer
// heard.
class CountingAction final : public ActionAbstract {
  public:
    explicit CountingAction(const char* name) : ActionAbstract(name) {}
    void PerformAction() override { ++performed; }
    int performed = 0;
};

class ActionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        GarbageCollector::Create();
        manager = new (__FILE__, __LINE__, 0, &game.persistentHeap) OperationManagerConcrete();
        SetOperationManager(manager);
    }
    // The global pointer is cleared before the manager's reference goes, so it can't dangle. The
    // heaps are counted after the collector is destroyed, because objects it still holds would
    // count as outstanding until then.
    void TearDown() override {
        SetOperationManager(nullptr);
        manager = nullptr;
        GarbageCollector::Destroy();
        EXPECT_EQ(game.persistentHeap.Outstanding(), 0u);
        EXPECT_EQ(game.defaultHeap.Outstanding(), 0u);
    }
    // One frame is a Process followed by a Collect, so objects that end up unreferenced during
    // processing are deleted in the same frame.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            manager->Process();
            GarbageCollector::GetInstance()->Collect();
        }
    }
    // Declared first and therefore destroyed last, since the manager's memory comes from its heap.
    TestGameFacade game;
    RefPtr<OperationManagerConcrete> manager;
    Outcomes outcomes;
};

TEST_F(ActionTest, AnEditTheLobbyCannotTakeFailsWithStep5) {
    // No lobby connection: the request is refused at once.
    RefPtr<CountingAction> action = new (__FILE__, __LINE__, 0, &game.defaultHeap) CountingAction("QUIB_ADD_FRIEND");
    action->StartOperation(&outcomes, "bob");
    // The refusal is reported through the observer and not by StartOperation itself; the exact
    // match below shows that it comes once.
    Frames(2);
    EXPECT_EQ(outcomes.events, (std::vector<std::string>{"friend not added 5"}));
    // The action's own PerformAction runs once even though the edit failed.
    EXPECT_EQ(action->performed, 1);
}

TEST_F(ActionTest, OtherActionsPerformThemselves) {
    RefPtr<CountingAction> action = new (__FILE__, __LINE__, 0, &game.defaultHeap) CountingAction("QUIB_OTHER");
    // The name isn't a list edit, so no persona is needed and null is accepted.
    action->StartOperation(&outcomes, nullptr);
    Frames(1);
    EXPECT_EQ(outcomes.events, (std::vector<std::string>{"performed"}));
    EXPECT_EQ(action->performed, 1);
}

TEST_F(ActionTest, ACancelledEditRaisesNothing) {
    RefPtr<CountingAction> action = new (__FILE__, __LINE__, 0, &game.defaultHeap) CountingAction("QUIB_ADD_BLOCK");
    // The returned operation is kept so that it can be cancelled, and this happens before the
    // first frame has processed it.
    RefPtr<Operation> operation = action->StartOperation(&outcomes, "bob");
    operation->Cancel();
    Frames(2);
    EXPECT_TRUE(outcomes.events.empty());
}

TEST_F(ActionTest, AlertsCopyTheirTextsAndKeepTheirButtons) {
    // The list is built with 2 but gets one button, so the count of 1 expected below is the number
    // of elements added.
    RefPtr<List<Action>> buttons = new (__FILE__, __LINE__, 0, &game.defaultHeap) List<Action>(2, &game.defaultHeap);
    buttons->AddElement(new (__FILE__, __LINE__, 0, &game.defaultHeap) CountingAction("QUIB_OK"));
    char header[] = "Header";
    RefPtr<AlertConcrete> alert =
        new (__FILE__, __LINE__, 0, &game.defaultHeap) AlertConcrete(header, "Body", nullptr, buttons, &game.defaultHeap);
    // Changing the caller's buffer after construction proves that the alert holds its own copy of
    // the text.
    header[0] = 'X';
    EXPECT_STREQ(alert->GetHeader()->GetString(), "Header");
    EXPECT_STREQ(alert->GetBody()->GetString(), "Body");
    // A null footer becomes an empty string object, so callers can use GetFooter without a null
    // check.
    EXPECT_TRUE(alert->GetFooter()->IsEmpty());
    EXPECT_EQ(alert->GetButtonList()->GetNumberOfElements(), 1u);
    RefPtr<AlertConcrete> empty =
        new (__FILE__, __LINE__, 0, &game.defaultHeap) AlertConcrete("h", "b", "f", nullptr, &game.defaultHeap);
    // A null button list is reported once. The count covers the whole test, so the null footer of
    // the first alert raised no such report.
    EXPECT_EQ(game.debug.Count("Null Pointer"), 1);
}

}  // namespace
}  // namespace QuibTest
