// The activity manager: queued disconnects and at most one network-activity
// event per frame.
#include "quib/core/activity/activity_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quib/core/base/garbage_collector.h"
#include "quib/core/base/ref_ptr.h"
#include "tests/quib/core/support/test_game_facade.h"

namespace QuibTest {
namespace {

using namespace Quib;

// The tests drive an activity manager by hand and compare the callbacks it makes, kept in order as
// text by a recorder that listens for all three kinds of event. A disconnect that nobody hears
// waits for Process, activity changes are summed up by ProcessComplete, and voice disconnects are
// delivered inside the notifying call. Each test removes its observers before it ends.
class ActivityRecorder final : public DisconnectObserver, public NetworkActivityObserver, public VoiceDisconnectObserver {
  public:
    void QuibDisconnected(int32_t cause) override { events.push_back("lost " + std::to_string(cause)); }
    void NetworkActivityStart() override { events.push_back("start"); }
    void NetworkActivityEnd() override { events.push_back("end"); }
    void VoiceDisconnected() override { events.push_back("voice"); }
    std::vector<std::string> events;
};

class ActivityManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        GarbageCollector::Create();
        manager = new (__FILE__, __LINE__, 0, &game.persistentHeap) ActivityManager();
    }
    // The manager's last reference goes while the collector still exists, and the heap is counted
    // once both are gone.
    void TearDown() override {
        manager = nullptr;
        GarbageCollector::Destroy();
        EXPECT_EQ(game.persistentHeap.Outstanding(), 0u);
    }

    TestGameFacade game;
    RefPtr<ActivityManager> manager;
    ActivityRecorder recorder;
};

TEST_F(ActivityManagerTest, ADisconnectWithoutListenersWaitsForTheFirstOne) {
    manager->NotifyDisconnected(3);
    manager->NotifyDisconnected(4);  // only the last cause is kept
    // With no observer registered, Process must keep the cause and not drop it.
    manager->Process();
    EXPECT_TRUE(recorder.events.empty());
    manager->AddDisconnectObserver(&recorder);
    manager->Process();
    // One Process after registration leaves two calls, a 0 and then the kept cause 4; the
    // overwritten 3 never appears.
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"lost 0", "lost 4"}));
    manager->Process();
    // The waiting cause was used up by the first delivery, so another Process repeats nothing.
    EXPECT_EQ(recorder.events.size(), 2u);
    manager->NotifyDisconnected(2);
    // Once somebody listens, the call comes from within NotifyDisconnected, with no Process in
    // between.
    EXPECT_EQ(recorder.events.back(), "lost 2");
    manager->RemoveDisconnectObserver(&recorder);
}

TEST_F(ActivityManagerTest, ObserversSeeAtMostOneActivityEventPerFrame) {
    manager->AddNetworkActivityObserver(&recorder);
    manager->NetworkActivityBegin();
    manager->NetworkActivityBegin();
    manager->NetworkActivityEnd();
    // The count went 1, 2, 1 during this frame, so activity is still running at its end and a
    // single start is reported.
    manager->ProcessComplete();
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"start"}));
    manager->ProcessComplete();
    EXPECT_EQ(recorder.events.size(), 1u);
    manager->NetworkActivityEnd();
    manager->ProcessComplete();
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"start", "end"}));
    // An end without a begin changes nothing; a begin and an end in one
    // frame leave only the end.
    manager->NetworkActivityEnd();
    // The count stops at 0. If it fell to -1, the next begin would only bring it back to 0 and
    // look like no activity.
    EXPECT_EQ(manager->GetNetworkActivityCount(), 0);
    manager->NetworkActivityBegin();
    manager->NetworkActivityEnd();
    manager->ProcessComplete();
    // The last end has no start before it, so observers must accept an end that they can't pair.
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"start", "end", "end"}));
    manager->RemoveNetworkActivityObserver(&recorder);
}

TEST_F(ActivityManagerTest, VoiceDisconnectsReachEveryObserver) {
    ActivityRecorder second;
    manager->AddVoiceDisconnectObserver(&recorder);
    manager->AddVoiceDisconnectObserver(&second);
    manager->NotifyVoiceDisconnected();
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"voice"}));
    EXPECT_EQ(second.events, (std::vector<std::string>{"voice"}));
    manager->RemoveVoiceDisconnectObserver(&recorder);
    manager->RemoveVoiceDisconnectObserver(&second);
}

}  // namespace
}  // namespace QuibTest
