/*
 * Drives an animation target by direct calls: tests fill its timers, action queue, listener set,
 * delayed release list or input queue, run them, and read back what happened. Callbacks and clip
 * services are functions without captures, so they report and take their settings through the
 * static members of Calls, which the fixture sets afresh before each test. InitStatics has to
 * succeed before the first target is made, and the target is deleted before FreeStatics. A test
 * that needs other capacities changes sizes and builds a new target, pointing Calls::target at it
 * when its callbacks queue entries.
 */
#include "kiv/movie/target/kiv_animation_target.h"

#include <string>
#include <vector>

#include "kiv/movie/host/kiv_movie_host.h"
#include "kiv/movie/target/kiv_clip_services.h"
#include "kiv/movie/target/kiv_input_word.h"
#include "kiv/script/gc/kiv_gc.h"
#include "kiv/script/value/kiv_ext_object.h"
#include "tests/kiv/script/interp/interp_fixture.h"
#include "tests/support/needs_assertions.h"

namespace {

// Shared state for callbacks that can't capture the running test. It outlives a single test, so
// SetUp must reset whatever a test may have left here.
struct Calls {
    static inline std::vector<std::string> log;
    static inline KivAnimationTarget* target = nullptr;
    static inline KivValue* extra = nullptr;
    static inline int32_t frame = 0;
    static inline KivValue* owner = nullptr;
};

// Turns one call into one line of text: the arguments as integers, then "self" if the this value
// is an object. Arguments 7 and 8 on an object give "call 7 8 self"; a null parameter shows as
// "?".
KivValue* Record(KivValue* self, int32_t count) {
    std::string line = "call";
    for (int32_t i = 0; i < count; ++i) {
        KivValue* p = KivExtObject::GetParam(i);
        line += " " + (p != nullptr ? std::to_string(p->toInteger()) : std::string("?"));
    }
    if (self != nullptr && self->isObject()) line += " self";
    Calls::log.push_back(line);
    return KivExtObject::GetUndefinedValue();
}

// Queues one entry at the back and one at the front while the queue runs.
KivValue* QueueMore(KivValue* self, int32_t) {
    Calls::log.push_back("more");
    // Both entries call the same function, so the log can't tell them apart by text; the number of
    // "call self" lines shows how many of the two ran.
    Calls::target->AddFunctionBack(self, Calls::extra, 0, 0, 0);
    Calls::target->AddFunctionFront(self, Calls::extra, 0, 0, 0);
    return KivExtObject::GetUndefinedValue();
}

// Owns the target under test and the values the test must keep alive. The inherited interpreter
// fixture is set up first and torn down last, since the target and its callbacks use it.
class AnimationTargetTest : public InterpreterTest {
  protected:
    void SetUp() override {
        InterpreterTest::SetUp();
        Calls::log.clear();
        Calls::frame = 0;
        Calls::owner = nullptr;
        prints.clear();
        savedFuncs = gKivFuncs;
        // Only the print hook is replaced; the rest of the table stays as it was, so other host
        // functions keep working.
        KivUserFunctions f = gKivFuncs;
        f.pfnDebugPrint = [](const char*, const char* text) { prints.push_back(text); };
        gKivFuncs = f;
        ASSERT_TRUE(KivAnimationTarget::InitStatics({}));
        target = new KivAnimationTarget(sizes);
        ASSERT_TRUE(target->IsValid());
        Calls::target = target;
        record = Keep(KivExtObject::CreateNewKivFunction(Record));
        Calls::extra = record;
    }
    void TearDown() override {
        // The target goes first, while the values it may still hold in timers or queue entries are
        // kept alive by the test.
        delete target;
        KivAnimationTarget::FreeStatics();
        for (KivValue* v : kept) {
            // Undoes both halves of Keep: the root mark is cleared before the reference is given
            // up, because the value may be gone after Release.
            v->setGCRoot(0);
            v->Release();
        }
        kept.clear();
        KivSetClipServices({});
        gKivFuncs = savedFuncs;
        InterpreterTest::TearDown();
    }
    KivUserFunctions savedFuncs = {};
    template <class T>
    T* Keep(T* value) {
        // Takes a reference as well as the root mark, so neither a release elsewhere nor a
        // collection can free the value before TearDown.
        value->AddRef();
        value->setGCRoot(1);  // held by the test, so a collection keeps it
        kept.push_back(value);
        return value;
    }

    static inline std::vector<std::string> prints;
    KivAnimationTargetCapacities sizes;
    KivAnimationTarget* target = nullptr;
    KivValue* record = nullptr;
    std::vector<KivValue*> kept;
};

TEST_F(AnimationTargetTest, TimerFiresOncePerFrameAfterItsInterval) {
    KivValue* params[] = {KivInteger::Create(7), KivInteger::Create(8)};
    const int32_t id = target->SetInterval(record, context, 100.0f, params, 2);
    // This second timer shows that ids count up. The test passes 120 + 500 = 620 ms in total, less
    // than its 1000, so it adds no line to the log.
    const int32_t next = target->SetInterval(record, nullptr, 1000.0f, nullptr, 0);
    EXPECT_GT(id, 0);
    EXPECT_EQ(next, id + 1);
    for (int frame = 0; frame < 3; ++frame) target->UpdateIntervalTimers(30.0f);
    EXPECT_TRUE(Calls::log.empty());  // 70, 40, 10
    target->UpdateIntervalTimers(30.0f);  // -20: fires
    EXPECT_EQ(Calls::log, std::vector<std::string>{"call 7 8 self"});
    // The overshoot is carried into the next interval: -20 + 100 = 80, so the timer keeps its
    // average rate.
    EXPECT_FLOAT_EQ(target->GetIntervalTimers()[0].remaining, 80.0f);
    target->UpdateIntervalTimers(500.0f);  // far behind: still once
    EXPECT_EQ(Calls::log.size(), 2u);
    target->ClearInterval(id);
    EXPECT_EQ(target->GetIntervalTimers()[0].inUse, 0);
    // Each timer call must take its arguments and result off the interpreter stack again, or the
    // stack would grow with every firing.
    EXPECT_EQ(gKivActionInterpreter.stackSize(), 0);
}

TEST_F(AnimationTargetTest, TimerSlotsRunOutAndMissingCallbacksAreRefused) {
    sizes.maxIntervalTimers = 1;
    delete target;
    target = new KivAnimationTarget(sizes);
    Calls::target = target;
    // Tried while the only slot is still free, so the refusal comes from the null callback and not
    // from a lack of room. An id of 0 means failure; real ids are above 0.
    EXPECT_EQ(target->SetInterval(nullptr, nullptr, 10.0f, nullptr, 0), 0);
    EXPECT_EQ(prints.back(), "[INTERVAL] Undefined callback specified for setInterval, returning undefined.\n");
    EXPECT_GT(target->SetInterval(record, nullptr, 10.0f, nullptr, 0), 0);
    EXPECT_EQ(target->SetInterval(record, nullptr, 10.0f, nullptr, 0), 0);
    EXPECT_EQ(prints.back(), "[INTERVAL] <WARNING> Maximum number of interval timers reached. Returning undefined.\n");
}

TEST_F(AnimationTargetTest, TimerOfARemovedClipIsCancelledInsteadOfFiring) {
    KivObject* clip = Keep(new KivObject(KivVFT_Object, 2));
    Calls::owner = clip;
    KivClipServices services = {};
    // Names the clip that a function belongs to. The timer's fate below hangs on this owner, as
    // the timer itself was given no this value.
    services.functionOwner = [](KivValue*) { return Calls::owner; };
    services.callFunction = [](KivValue*, KivValue*, int32_t count) {
        Calls::log.push_back("script call");
        // Keeps the stack balanced as a real call would: the arguments come off and exactly one
        // result goes on.
        gKivActionInterpreter.stackSafePop(count);
        gKivActionInterpreter.stackPush(KivValueStatics::Undefined());
    };
    KivSetClipServices(services);
    KivObject* function = Keep(new KivObject(KivVFT_Object, 2));  // stands in for a script function
    target->SetInterval(function, nullptr, 10.0f, nullptr, 0);
    target->UpdateIntervalTimers(20.0f);
    EXPECT_EQ(Calls::log, std::vector<std::string>{"script call"});
    clip->setIsDefined(false);  // the timeline removed it
    // The timer is due again, but its owner is no longer defined, so the slot is freed without a
    // call and the log stays at one line.
    target->UpdateIntervalTimers(20.0f);
    EXPECT_EQ(Calls::log.size(), 1u);
    EXPECT_EQ(target->GetIntervalTimers()[0].inUse, 0);
    clip->setIsDefined(true);
}

TEST_F(AnimationTargetTest, EntriesQueuedAtTheBackWhileRunningRunInTheSamePass) {
    KivValue* more = Keep(KivExtObject::CreateNewKivFunction(QueueMore));
    target->AddFunctionBack(context, more, 0, 0, 0);
    // Counted before the run, when no queue entry holds record yet; the same count afterwards
    // proves that the entry that ran and the one that didn't both released it.
    const int32_t before = record->getRefCount();
    target->RunActions();
    // The walk goes towards the back, so it still meets an entry added there. One added at the
    // front lies behind it and is discarded when the pass ends.
    EXPECT_EQ(Calls::log, (std::vector<std::string>{"more", "call self"}));  // the front entry never ran
    EXPECT_EQ(target->GetQueuedCount(), 0);
    EXPECT_EQ(record->getRefCount(), before);  // every entry let go of it
}

// A full ring doubles: every entry is kept, up to the most one pass may
// queue, past which entries are refused with a trace and one report.
TEST_F(AnimationTargetTest, AFullRingGrowsUpToTheMostAPassMayQueue) {
    // The refused entries below raise a report where debug checks are compiled in, which the
    // fixture must not count as a failure.
    expectNoReports = false;
    sizes.actionPoolSize = 4;
    delete target;
    target = new KivAnimationTarget(sizes);
    Calls::target = target;
    const int32_t most = 4 * KivAnimationTarget::kMostActionsPerPoolSize - 1;
    for (int i = 0; i < most; ++i) ASSERT_TRUE(target->AddFunctionBack(context, record, 0, 0, 0)) << i;
    EXPECT_EQ(target->GetQueuedCount(), most);
    EXPECT_TRUE(prints.empty());
    EXPECT_FALSE(target->AddFunctionBack(context, record, 0, 0, 0));
    EXPECT_FALSE(target->AddFunctionFront(context, record, 0, 0, 0));
    ASSERT_FALSE(prints.empty());
    EXPECT_EQ(prints.back(), "!!!!!!!!!!!!! KivAnimationPoolData:  Dequeue is full !!!!!!!!\n");
    // Two entries were refused, one at each end, yet only one report is made. Without debug checks
    // there is none.
    EXPECT_EQ(zqtest::KivHost::ReportCount(), zqtest::kDebugChecksCompiled ? 1u : 0u);
    target->RunActions();
    EXPECT_EQ(Calls::log.size(), static_cast<size_t>(most));
    // The next pass queues anew.
    EXPECT_TRUE(target->AddFunctionBack(context, record, 0, 0, 0));
}

// Entries a running entry queues past the ring's start size grow it under
// the walk: each runs in the same pass, in order.
TEST_F(AnimationTargetTest, EntriesQueuedWhileRunningGrowTheRingAndAllRun) {
    sizes.actionPoolSize = 4;
    delete target;
    target = new KivAnimationTarget(sizes);
    Calls::target = target;
    // The function queues itself again through Calls::extra. The first call logs "link 0"; the
    // 40th logs "link 39", finds 40 lines and stops, so 40 entries pass through a ring that
    // started at 4.
    Calls::extra = Keep(KivExtObject::CreateNewKivFunction([](KivValue* self, int32_t) -> KivValue* {
        Calls::log.push_back("link " + std::to_string(Calls::log.size()));
        if (Calls::log.size() < 40) Calls::target->AddFunctionBack(self, Calls::extra, 0, 0, 0);
        return KivExtObject::GetUndefinedValue();
    }));
    target->AddFunctionBack(context, Calls::extra, 0, 0, 0);
    target->RunActions();
    ASSERT_EQ(Calls::log.size(), 40u);
    EXPECT_EQ(Calls::log.back(), "link 39");
    EXPECT_TRUE(prints.empty());
}

TEST_F(AnimationTargetTest, ActionsQueuedOnAFrameRunOnlyWhileTheClipStaysThere) {
    ASSERT_TRUE(Load("push \"ran\", 1\nsetvariable\n"));
    KivClipServices services = {};
    services.currentFrame = [](KivValue*) { return Calls::frame; };
    // Queued while the clip enters its frame.
    services.actionMarker = [](KivValue*) { return -Calls::frame; };
    KivSetClipServices(services);
    Calls::frame = 3;
    // The marker is -3 while the clip is on frame 3, which ties the entry to that frame. At frame
    // 5 the run drops it, and the variable is never set.
    target->AddActionBack(&streams[0], context, 0, 0);
    Calls::frame = 5;
    target->RunActions();
    EXPECT_EQ(Variable("ran"), nullptr);
    Calls::frame = 3;
    // Queued anew because the first run used up the dropped entry; going back to frame 3 would not
    // bring it back.
    target->AddActionBack(&streams[0], context, 0, 0);
    target->RunActions();
    EXPECT_EQ(Describe(Variable("ran")), "i:1");
}

TEST_F(AnimationTargetTest, ActionsQueuedOutsideAFramesOwnActionsRunWhereverTheClipIs) {
    ASSERT_TRUE(Load("push \"ran\", 1\nsetvariable\n"));
    KivClipServices services = {};
    services.currentFrame = [](KivValue*) { return Calls::frame; };
    services.actionMarker = [](KivValue*) { return Calls::frame; };  // a button's action, an event's
    KivSetClipServices(services);
    Calls::frame = 3;
    // Here the marker is 3, not -3, so the entry isn't tied to a frame and still runs after the
    // clip has moved on to 4.
    target->AddActionBack(&streams[0], context, 0, 0);
    Calls::frame = 4;
    target->RunActions();
    EXPECT_EQ(Describe(Variable("ran")), "i:1");
}

// A removed clip runs nothing more: neither its queued actions nor the
// handler calls queued with it as `this` (a listener that another listener
// of the same event removed).
TEST_F(AnimationTargetTest, RemovingAClipDropsEveryEntryStillDueThatRunsOnIt) {
    // The script adds 1 to n on the clip it runs on, so the value counts the runs: a second run
    // would give 2.
    ASSERT_TRUE(Load("push \"n\"\npush \"n\"\ngetvariable\npush 1\nadd\nsetvariable\n"));
    KivObject* other = Keep(new KivObject(KivVFT_Object, 2));
    target->AddActionBack(&streams[0], context, 0, 0);
    target->AddFunctionBack(context, record, 0, 0, 0);
    target->AddActionBack(&streams[0], other, 0, 0);
    target->AddFunctionBack(other, record, 0, 0, 0);
    target->AddActionBack(&streams[0], context, 0, 0);
    target->RemoveActionsFor(context);
    // Five entries were queued and three of them run on context, two actions and one handler call;
    // the two for the other clip stay.
    EXPECT_EQ(target->GetQueuedCount(), 2);
    target->RunActions();
    EXPECT_EQ(Describe(Variable("n")), "none");
    EXPECT_EQ(Describe(other->Lookup(VyStringC("n"))), "f:1");
    EXPECT_EQ(Calls::log, std::vector<std::string>{"call self"});  // the other clip's handler
}

// Removes the owner's entries from inside a running entry, so the queue is changed while
// RunActions is walking it.
KivValue* RemoveOwner(KivValue*, int32_t) {
    Calls::log.push_back("remove");
    Calls::target->RemoveActionsFor(Calls::owner);
    return KivExtObject::GetUndefinedValue();
}

TEST_F(AnimationTargetTest, AClipRemovedWhileTheQueueRunsLosesOnlyItsEntriesStillDue) {
    KivObject* removed = Keep(new KivObject(KivVFT_Object, 2));
    Calls::owner = removed;
    KivValue* remove = Keep(KivExtObject::CreateNewKivFunction(RemoveOwner));
    target->AddFunctionBack(removed, record, 0, 0, 0);  // already ran when the removal comes
    target->AddFunctionBack(context, remove, 0, 0, 0);
    target->AddFunctionBack(removed, record, 0, 0, 0);
    target->AddFunctionBack(context, record, 0, 0, 0);
    target->AddFunctionBack(removed, record, 0, 0, 0);
    target->RunActions();
    // Of the five entries the first ran before the removal, the second does the removing, the
    // third and fifth are dropped, and the fourth still runs because it belongs to context.
    EXPECT_EQ(Calls::log, (std::vector<std::string>{"call self", "remove", "call self"}));
    EXPECT_EQ(target->GetQueuedCount(), 0);
}

TEST_F(AnimationTargetTest, ValuesHeldByATargetSurviveACollection) {
    KivObject* held = new KivObject(KivVFT_Object, 2);
    KivObject* listener = new KivObject(KivVFT_Object, 2);
    held->Set(VyStringC("self"), held);  // a cycle: only the collector frees it
    listener->Set(VyStringC("self"), listener);
    // The objects aren't passed to Keep, so apart from their own cycles only the target holds
    // them: one as a timer's this value, the other as a listener.
    const int32_t id = target->SetInterval(record, held, 10.0f, nullptr, 0);
    target->GetListenerSet().Add(listener);
    // Pending releases are settled before each collection, so the number it returns isn't blurred
    // by references still waiting to be dropped.
    KivDelayedRelease::Flush();
    EXPECT_EQ(KivGarbageCollect(), 0);
    target->ClearInterval(id);
    target->GetListenerSet().Remove(listener);
    KivDelayedRelease::Flush();
    // With the timer and the listener gone, each object is held only by its own cycle, and the
    // collector frees both.
    EXPECT_EQ(KivGarbageCollect(), 2);
}

TEST_F(AnimationTargetTest, DelayedReleaseMovesOtherReferencesToUndefined) {
    KivObject* holder = Keep(new KivObject(KivVFT_Object, 2));
    holder->setGCRoot(1);
    KivObject* removed = new KivObject(KivVFT_Object, 2);
    holder->Set(VyStringC("clip"), removed);
    KivAnimationTarget::AddToDelayedRelease(removed);
    KivAnimationTarget::AddToDelayedRelease(removed);  // once only
    EXPECT_EQ(KivAnimationTarget::GetDelayedReleaseListSize(), 1);
    // One reference is the holder's member and one is the list's. Had the second add taken
    // another, the count would be 3.
    EXPECT_EQ(removed->getRefCount(), 2);
    // The flush gives up both references, so removed must not be used after this point; the test
    // looks only at the holder.
    KivAnimationTarget::FlushDelayedReleases();
    EXPECT_TRUE(holder->Lookup(VyStringC("clip"))->isUndefined());
    EXPECT_EQ(KivAnimationTarget::GetDelayedReleaseListSize(), 0);
    holder->setGCRoot(0);
}

}  // namespace

namespace {

TEST(InputWord, KeyAndMouseWordsPackAndUnpack) {
    struct Case {
        int32_t type, state, device;
    };
    for (const Case& c : {Case{14, KivInputState_Pressed, 2}, Case{0, KivInputState_Released, 1},
                          Case{502, KivInputState_WheelDown, 9}}) {
        const uint32_t word = KivMakeKeyWord(c.type, c.state, c.device);
        EXPECT_TRUE(KivInputIsKey(word));
        EXPECT_EQ(KivInputType(word), c.type);
        EXPECT_EQ(KivInputStateOf(word), c.state);
        EXPECT_EQ(KivInputDevice(word), c.device);
    }
    // Pins the layout itself, which a round trip can't: the type starts at bit 17 and the lowest
    // bit marks a key, so type 14 gives 1835008 + 1 = 1835009.
    EXPECT_EQ(KivMakeKeyWord(14, 0, 0), (14u << 17) | 1u);
    // Negative positions must keep their sign when unpacked, and 16383 and -16384 are the two ends
    // of a signed 15-bit number.
    for (const auto& [x, y] : {std::pair{320, 240}, std::pair{-5, -7}, std::pair{16383, -16384}}) {
        const uint32_t word = KivMakeMouseWord(x, y);
        EXPECT_TRUE(KivInputIsMouse(word));
        EXPECT_EQ(KivMouseX(word), x);
        EXPECT_EQ(KivMouseY(word), y);
    }
}

TEST_F(AnimationTargetTest, InputQueueDropsRepeatsAndOverflow) {
    sizes.maxQueuedInputs = 2;
    delete target;
    target = new KivAnimationTarget(sizes);
    EXPECT_TRUE(target->QueueKeyInput(KivInputType_Up, KivInputState_Pressed, kKivDeviceKeyboard));
    // One of the two places is still free, so it is the match with the queued word that gets this
    // refused.
    EXPECT_FALSE(target->QueueKeyInput(KivInputType_Up, KivInputState_Pressed, kKivDeviceKeyboard));  // repeat
    EXPECT_TRUE(target->QueueMouseMove(10, 20));
    EXPECT_FALSE(target->QueueMouseMove(11, 20));  // full
    EXPECT_EQ(target->GetQueuedInputsSize(), 2);
    EXPECT_EQ(target->GetQueuedInput(0), KivMakeKeyWord(KivInputType_Up, KivInputState_Pressed, kKivDeviceKeyboard));
    // The refused move to 11 neither replaced nor changed the queued one, which still reads 10.
    EXPECT_EQ(KivMouseX(target->GetQueuedInput(1)), 10);
}

}  // namespace
