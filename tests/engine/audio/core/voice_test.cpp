// Voices, the Mixer's frame and the plug-in base.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/audio/core/mixer.h"
#include "engine/audio/core/plugin_registry.h"
#include "engine/audio/core/profiler.h"
#include "engine/audio/core/voice.h"
#include "tests/engine/audio/core/audio_test_support.h"
#include "tests/engine/audio/core/test_plugins.h"

namespace {

using namespace qv::audio::core;
using namespace zqaudio;

// Runs voices through complete frames and checks mixing order, decay, expulsion, parameter
// checking, the plug-in registry, the load monitor and the profiler. Mix plays the part of the
// output thread: it executes the queued commands, hands the resulting voice list to the Mixer and
// advances the clock. Creating, releasing and changing voices takes the lock and mostly queues
// work, so the effect shows only after the next Mix. That is why nearly every test ends with a
// release followed by one more Mix. PlugInTest builds on this fixture but holds the lock for the
// whole test body.
class VoiceTest : public AudioTest {
  protected:
    void SetUp() override {
        AudioTest::SetUp();
        system->SetSampleRate(48000.0f);
        mixer = std::make_unique<Mixer>(system);
    }
    // The Mixer was built on the system, so it has to go before the base class releases that
    // system.
    void TearDown() override {
        mixer.reset();
        AudioTest::TearDown();
    }
    // One frame as the output thread runs it: commands, then the Mixer.
    int Mix() {
        system->ProcessFrame();
        // Filled in after ProcessFrame, because the commands may add or remove voices and so
        // change both the list and the count.
        MixerFrameInfo info{system->GetTime(), system->GetVoiceList(), 48000.0f, system->GetNumVoices(), true};
        const int status = mixer->Process(&info);
        // The clock moves only after mixing, so the Mixer sees the time at which its frame starts.
        system->AdvanceTime();
        return status;
    }
    Voice* Create(int stage, std::vector<PlugInConfig> configs, std::vector<PlugIn*>* out = nullptr) {
        // CreateInstance writes one plug-in pointer per config here, so the vector needs its full
        // size beforehand.
        std::vector<PlugIn*> ptrs(configs.size());
        system->Lock();
        Voice* v = Voice::CreateInstance(stage, int(configs.size()), configs.data(), ptrs.data(), system);
        system->Unlock();
        if (out != nullptr) *out = ptrs;
        return v;
    }
    void Release(Voice* v) {
        system->Lock();
        v->Release();
        system->Unlock();
    }
    std::unique_ptr<Mixer> mixer;
};

TEST_F(VoiceTest, SingleStandardPlugInRunsEveryFrame) {
    std::vector<float> log;
    std::vector<PlugIn*> p;
    Voice* v = Create(10, {{nullptr, &gRecorderDesc, 1}}, &p);
    ASSERT_NE(v, nullptr);
    // Set before the first Mix, so no frame is missing from the log: two frames give 512 samples.
    static_cast<TestRecorder*>(p[0])->log = &log;
    EXPECT_EQ(system->GetNumVoices(), 0) << "inserted by the next frame's commands";
    EXPECT_EQ(Mix(), BUFFERSTATUS_AVAILABLE);
    EXPECT_EQ(Mix(), BUFFERSTATUS_AVAILABLE);
    EXPECT_EQ(log.size(), 512u);
    system->Lock();
    EXPECT_EQ(v->GetLatency(), 0.0f);
    system->Unlock();
    Release(v);
    // The release is carried out by the next frame's commands; only then does the voice count fall
    // to 0.
    Mix();
    EXPECT_EQ(system->GetNumVoices(), 0);
}

TEST_F(VoiceTest, VoicesRunByStageNewestFirstWithinAStage) {
    std::vector<int> order;
    auto make = [&](int stage, int tag) {
        std::vector<PlugIn*> p;
        Voice* v = Create(stage, {{nullptr, &gRecorderDesc, 1}}, &p);
        static_cast<TestRecorder*>(p[0])->order = &order;
        static_cast<TestRecorder*>(p[0])->tag = tag;
        return v;
    };
    Voice* a = make(5, 1);
    Voice* b = make(5, 2);
    Voice* master = make(255, 3);
    Voice* c = make(0, 4);
    Mix();
    // Lower stages run first: 4 from stage 0, then stage 5 with the newer 2 before 1, and 3 from
    // stage 255 last, although it was created before 4.
    EXPECT_EQ(order, (std::vector<int>{4, 2, 1, 3}));
    for (Voice* v : {a, b, master, c}) Release(v);
    Mix();
}

TEST_F(VoiceTest, SourceEndingMidFrameIsPaddedWithSilence) {
    std::vector<float> log;
    std::vector<PlugIn*> p;
    Voice* v = Create(0, {{nullptr, &gSourceDesc, 2}, {nullptr, &gRecorderDesc, 2}}, &p);
    auto* src = static_cast<TestSource*>(p[0]);
    src->total = 300;
    // At most 100 samples per call, so one frame of 256 has to be put together from several pulls.
    src->perPull = 100;
    static_cast<TestRecorder*>(p[1])->log = &log;
    Mix();
    Mix();
    ASSERT_EQ(log.size(), 512u);
    EXPECT_EQ(log[255], 0.25f);
    // 300 samples fill the first frame and 44 of the second. Index 43 there is the last real
    // sample, and from 44 on the frame must be zero.
    EXPECT_EQ(log[256 + 43], 0.25f);
    EXPECT_EQ(log[256 + 44], 0.0f);
    EXPECT_EQ(log[511], 0.0f);
    Release(v);
    Mix();
}

TEST_F(VoiceTest, UnavailableSourceRingsOutItsDecayThenStops) {
    for (bool endsVoice : {false, true}) {
        std::vector<float> log;
        std::vector<PlugIn*> p;
        Voice* v = Create(0, {{nullptr, &gSourceDesc, 1}, {nullptr, &gRecorderDesc, 1}}, &p);
        auto* src = static_cast<TestSource*>(p[0]);
        // The source has nothing to give from the first frame on, so all the recorder sees is the
        // silence fed in for the tail.
        src->total = 0;
        src->endsVoice = endsVoice;
        auto* rec = static_cast<TestRecorder*>(p[1]);
        rec->log = &log;
        rec->SetDecaySamples(512.0f);  // a reverb tail of two frames
        // The voice takes its decay length from its plug-ins, here from the recorder alone.
        EXPECT_EQ(v->GetDecaySamples(), 512.0f);
        EXPECT_EQ(Mix(), BUFFERSTATUS_AVAILABLE);
        EXPECT_EQ(Mix(), BUFFERSTATUS_AVAILABLE);
        // 512 samples of decay cover exactly two frames. In the third the recorder is no longer
        // run, so the log stays at 512.
        EXPECT_EQ(Mix(), BUFFERSTATUS_UNAVAILABLE);
        EXPECT_EQ(log.size(), 512u);
        for (float s : log) ASSERT_EQ(s, 0.0f);
        if (endsVoice) {
            // The decay check of the third frame found the tail played out.
            EXPECT_TRUE(v->IsExpelled());
            EXPECT_EQ(v->GetExpelCause(), EXPEL_DECAYDONE);
            EXPECT_EQ(system->GetNumVoices(), 0);
        } else {
            // Running out of input is not the end of a voice: without BeginDecay it keeps its
            // place in the list and could play again.
            EXPECT_EQ(v->GetState(), VOICESTATE_PLAYING);
            EXPECT_EQ(system->GetNumVoices(), 1) << "a voice that did not end stays until released";
        }
        // An expelled voice has left the playing list but still belongs to its creator, so it is
        // released in both cases.
        Release(v);
        Mix();
    }
}

TEST_F(VoiceTest, ChannelMapsAcceptAndRefuseCounts) {
    const uint8_t sameAnyMap[] = {CHANNELMAP_ANY, CHANNELMAP_SAME, CHANNELMAP_END};
    EXPECT_TRUE(IsChannelMapSupported(nullptr, sameAnyMap, 3, 3));
    // ANY does not match a count of 0, so a map needs an explicit 0 entry to accept a plug-in
    // without input.
    EXPECT_FALSE(IsChannelMapSupported(nullptr, sameAnyMap, 0, 0));
    EXPECT_FALSE(IsChannelMapSupported(nullptr, sameAnyMap, 2, 4));
    // Three pairs with the same input count: 1 to 2, 1 to 4 and 1 to 6. Input and output must
    // match within one pair, so 2 to 2 fails although 2 appears as an output.
    const uint8_t panMap[] = {1, 2, 1, 4, 1, 6, CHANNELMAP_END};
    EXPECT_TRUE(IsChannelMapSupported(nullptr, panMap, 1, 4));
    EXPECT_FALSE(IsChannelMapSupported(nullptr, panMap, 2, 2));
    // Input and output are tested separately against the set, so 4 to 6 passes although the counts
    // differ, while 3 is not in the set.
    const uint8_t fold[] = {CHANNELMAP_1246, CHANNELMAP_1246, CHANNELMAP_END};
    EXPECT_TRUE(IsChannelMapSupported(nullptr, fold, 4, 6));
    EXPECT_FALSE(IsChannelMapSupported(nullptr, fold, 3, 6));
    const uint8_t bad[] = {0xF0, 1, CHANNELMAP_END};
    EXPECT_FALSE(IsChannelMapSupported(nullptr, bad, 1, 1));
    EXPECT_TRUE(Reported("Invalid input entry in Channelmap!"));
}

TEST_F(VoiceTest, PlugInOrderChecksFollowTheDebugFeature) {
    Voice* v = Create(0, {{nullptr, &gRecorderDesc, 1}, {nullptr, &gSourceDesc, 1}});
    EXPECT_TRUE(Reported("Input Plugins are not allowed to follow Standard PlugIns!"));
    // The wrong order is reported but the voice is created anyway, so it has to be released like
    // any other.
    Release(v);
    ClearReports();
    system->DisableDebugFeatures();
    v = Create(0, {{nullptr, &gRecorderDesc, 1}, {nullptr, &gSourceDesc, 1}});
    EXPECT_EQ(ReportCount(), 0u);
    Release(v);
    Mix();
}

TEST_F(VoiceTest, FailedPlugInCreationReleasesTheVoice) {
    system->Lock();
    // Fetched first so that any memory the registry needs is already counted in live and cannot
    // upset the comparison below.
    system->GetPlugInRegistry();
    system->Unlock();
    TestParams::failCreate = true;
    const int live = allocator.live;
    // The recorder is created before the second plug-in fails, so the cleanup has to undo a
    // finished plug-in, a failed one and the voice itself.
    Voice* v = Create(0, {{nullptr, &gRecorderDesc, 1}, {nullptr, &gParamsDesc, 1}});
    // Reset before the checks, as the flag is shared by all tests.
    TestParams::failCreate = false;
    EXPECT_EQ(v, nullptr);
    EXPECT_EQ(allocator.live, live);
    // Now the voice's own block fails, before there is any plug-in to create.
    allocator.failNamed = "qv::audio::core::Voice";
    EXPECT_EQ(Create(0, {{nullptr, &gRecorderDesc, 1}}), nullptr);
}

TEST_F(VoiceTest, VoiceListGrowthFailureExpelsTheNewVoice) {
    allocator.failNamed = "qv::audio::core::System::mpVoiceListNodes";
    // Creation succeeds, because the voice list grows only when the next frame inserts the voice.
    // The failure therefore cannot be returned to the caller and shows as an expel cause instead.
    Voice* v = Create(0, {{nullptr, &gRecorderDesc, 1}});
    Mix();
    EXPECT_TRUE(v->IsExpelled());
    EXPECT_EQ(v->GetExpelCause(), EXPEL_LISTALLOC);
    Release(v);
    Mix();
}

TEST_F(VoiceTest, PriorityReachesTheVoiceAtTheNextFrame) {
    Voice* v = Create(0, {{nullptr, &gRecorderDesc, 1}});
    system->Lock();
    v->SetPriority(20.0f);
    // The new value is still waiting in the command buffer, so the getter returns the default of
    // 100 until the next frame.
    EXPECT_EQ(v->GetPriority(), 100.0f);
    system->Unlock();
    Mix();
    EXPECT_EQ(v->GetPriority(), 20.0f);
    Release(v);
    Mix();
}

TEST_F(VoiceTest, ReleaseAllOnSystemReleaseFreesVoicesEvenExpelledOnes) {
    Voice* a = Create(0, {{nullptr, &gRecorderDesc, 1}});
    // The pointer is dropped on purpose: nothing but the system's own release can free this voice.
    Create(0, {{nullptr, &gRecorderDesc, 1}});
    Mix();
    system->Lock();
    a->Expel(EXPEL_BUDGET);
    system->Unlock();
    // Expel takes effect at once and removes the voice from the playing list, but the iterator
    // below still visits it until it is released.
    EXPECT_EQ(system->GetNumVoices(), 1);
    VoiceIterator it(system);
    int seen = 0;
    for (Voice* v = it.Get(); v != nullptr; v = it.Next()) ++seen;
    EXPECT_EQ(seen, 2);
    // TearDown's Release frees both; the allocator check there proves it.
}

// Plug-in base: attributes and events.

class PlugInTest : public VoiceTest {
  protected:
    void SetUp() override {
        VoiceTest::SetUp();
        std::vector<PlugIn*> p;
        voice = Create(0, {{nullptr, &gParamsDesc, 1}}, &p);
        params = static_cast<TestParams*>(p[0]);
        // The lock stays held from here to TearDown. Tests may call locked functions directly, but
        // must unlock around a Mix of their own.
        system->Lock();
    }
    void TearDown() override {
        // The release needs the lock held since SetUp. The Mix after unlocking carries it out
        // while the Mixer still exists, since the base TearDown destroys it.
        voice->Release();
        system->Unlock();
        Mix();
        VoiceTest::TearDown();
    }
    Voice* voice = nullptr;
    TestParams* params = nullptr;
};

TEST_F(PlugInTest, AttributesArriveThroughTheCommandBuffer) {
    params->SetAttribute(0, 0.5f);
    // Starts at -1, so the 0 read next proves that GetAttribute wrote the stored value and did not
    // leave the variable alone.
    float f = -1;
    params->GetAttribute(0, &f);
    EXPECT_EQ(f, 0.0f);
    // The value set above reaches the attribute's slot only when a frame executes the command, so
    // the lock is given up for one frame and taken again.
    system->Unlock();
    Mix();
    system->Lock();
    params->GetAttribute(0, &f);
    EXPECT_EQ(f, 0.5f);
    EXPECT_EQ(ReportCount(), 0u);
}

TEST_F(PlugInTest, AttributeChecks) {
    const uint32_t before = system->GetCommandIndex();
    params->SetAttribute(3, 1.0f);
    EXPECT_TRUE(Reported("qv::audio::core::PlugIn::SetAttribute() - Invalid attribute."));
    EXPECT_EQ(system->GetCommandIndex(), before) << "an invalid index posts nothing";
    // Attribute 0 ranges from -1 to 1.
    params->SetAttribute(0, 2.0f);
    EXPECT_TRUE(Reported("lies outside of the extreme range for that Parameter."));
    // 1.5 lies inside the range of 0 to 4, so only the check for whole numbers can object.
    params->SetAttribute(2, 1.5f);
    EXPECT_TRUE(Reported("Specified attribute is of type enum, yet supplied value is not integral."));
    ClearReports();
    params->SetAttribute(2, 2.0f);
    EXPECT_EQ(ReportCount(), 0u);
    float f;
    // Attribute 1 is stored as a double and attribute 0, used further down, as a float. The
    // pointer's type has to match, since a double written through a float pointer would overrun
    // it.
    params->GetAttribute(1, &f);
    EXPECT_TRUE(Reported("Specified attribute is not a float. Provide a pointer to a double."));
    double d;
    params->GetAttribute(0, &d);
    EXPECT_TRUE(Reported("Specified attribute is not a double. Provide a pointer to a float."));
}

TEST_F(PlugInTest, EventParametersAreWalkedWithoutGaps) {
#pragma pack(push, 4)
    // The walk over the block puts the pointer straight after the 8 bytes of the double. Packing
    // to 4 keeps the compiler from adding padding, and the assertion below holds the layout to
    // that.
    struct Params {
        double value;
        void* pointer;
    } block{2.5, this};
#pragma pack(pop)
    static_assert(sizeof(Params) == 8 + sizeof(void*));
    params->Event(0, &block);
    EXPECT_EQ(params->lastDouble, 2.5);
    EXPECT_EQ(params->lastPointer, this);
    EXPECT_EQ(ReportCount(), 0u);
    // The first parameter of event 0 ranges from 0 to 10.
    block.value = 11.0;
    params->Event(0, &block);
    EXPECT_TRUE(Reported("qv::audio::core::PlugIn::Event() - Specified value lies outside of the extreme range for that parameter."));
}

TEST_F(PlugInTest, OutputParametersAreCheckedAfterTheEvent) {
    float out = 0.0f;
    params->Event(1, &out);
    EXPECT_EQ(out, 0.5f);
    // Output parameters are checked on the value the plug-in wrote, not on what the caller passed
    // in. 0.5 is inside 0 to 1 and passes; the 3.0 set next is not.
    EXPECT_EQ(ReportCount(), 0u);
    params->writeBack = 3.0f;
    params->Event(1, &out);
    EXPECT_TRUE(Reported("VIRorarEvev is returning a value that lies outside of the extreme range for the parameter."));
    params->Event(3, nullptr);
    EXPECT_TRUE(Reported("qv::audio::core::PlugIn::Event() - Invalid event."));
    // The invalid event 3 never reached the plug-in, so only the two calls of event 1 are counted.
    EXPECT_EQ(params->events, 2);
}

TEST_F(PlugInTest, ConstructorParametersAreChecked) {
    // Inside the range of 0 to 3 but not whole, so only the integral check reports it. The voice
    // is created all the same and has to be released.
    float enumValue = 1.5f;
    std::vector<PlugIn*> p(1);
    PlugInConfig config{&enumValue, &gParamsDesc, 1};
    Voice* v = Voice::CreateInstance(0, 1, &config, p.data(), system);
    EXPECT_TRUE(Reported("Specified parameter is of type enum, yet supplied value is not integral."));
    v->Release();
    ClearReports();
    // The recorder declares no constructor parameters, so passing a block at all is reported.
    PlugInConfig toRecorder{&enumValue, &gRecorderDesc, 1};
    v = Voice::CreateInstance(0, 1, &toRecorder, p.data(), system);
    EXPECT_TRUE(Reported("This plugin does not use Constructor Parameters."));
    v->Release();
}

// Registry

class RegistryTest : public AudioTest {};

TEST_F(RegistryTest, RegistersOnceAndEnumeratesNewestFirst) {
    system->Lock();
    PlugInRegistry* r = system->GetPlugInRegistry();
    EXPECT_EQ(r->RegisterPlugInRunTime(&gSourceDesc), &gSourceDesc);
    EXPECT_EQ(r->RegisterPlugInRunTime(&gRecorderDesc), &gRecorderDesc);
    // Registering again returns the same handle and adds no entry, so the count stays at 2.
    EXPECT_EQ(r->RegisterPlugInRunTime(&gSourceDesc), &gSourceDesc);
    EXPECT_EQ(r->GetNumRegistered(), 2);
    EXPECT_EQ(gRecorderDesc.registryIndex, 1);
    EXPECT_EQ(r->GetPlugInHandle(MakeId('T', 'R', 'e', 'c')), &gRecorderDesc);
    EXPECT_EQ(r->GetPlugInHandle(MakeId('N', 'o', 'n', 'e')), nullptr);
    uint32_t guid;
    // Puts the enumeration back to its start, which is the plug-in registered last. The third call
    // then finds nothing and returns false.
    r->EnumerateReset();
    ASSERT_TRUE(r->EnumerateGuid(&guid));
    EXPECT_EQ(guid, gRecorderDesc.guid);
    ASSERT_TRUE(r->EnumerateGuid(&guid));
    EXPECT_EQ(guid, gSourceDesc.guid);
    EXPECT_FALSE(r->EnumerateGuid(&guid));
    system->Unlock();
}

TEST_F(RegistryTest, EventParametersFollowConstructorParametersAndAttributes) {
    system->Lock();
    PlugInRegistry* r = system->GetPlugInRegistry();
    // The index is the sum of everything before it: 1 constructor parameter, 3 attributes and the
    // 2 parameters of event 0 give 6.
    EXPECT_EQ(r->GetEventParameter(&gParamsDesc, 1, 0), &gTestParamTable[6]);
    // Attributes start after the single constructor parameter, so attribute 2 is entry 1 + 2 = 3.
    EXPECT_EQ(r->GetAttribute(&gParamsDesc, 2), &gTestParamTable[3]);
    EXPECT_EQ(r->GetParameterType(r->GetEventParameter(&gParamsDesc, 0, 1)), PARAMETERTYPE_POINTER);
    EXPECT_EQ(r->GetPlugInHelp(&gParamsDesc), nullptr);
    EXPECT_TRUE(Reported("Tool side information not registered."));
    // Runs parallel to the run-time table, entry for entry, so tools[6] describes
    // gTestParamTable[6]. These tables are static because the global descriptor keeps pointing at
    // them after the test.
    static ParameterDescToolSide tools[7] = {};
    tools[6].units = "linear";
    static EventDescToolSide events[3] = {{"EVENT_A", "AParams", "A", "a"}, {"EVENT_B", "BParams", "B", "b"}, {"EVENT_C", nullptr, "C", "c"}};
    static PlugInDescToolSide tool = {"help text", tools, events};
    LinkToolSide(&gParamsDesc, &tool);
    EXPECT_STREQ(r->GetPlugInHelp(&gParamsDesc), "help text");
    EXPECT_STREQ(r->GetParameterUnits(&gTestParamTable[6]), "linear");
    EXPECT_STREQ(r->GetEventNameCppEnum(&gParamsDesc, 2), "EVENT_C");
    // Event 2 has no parameters and thus no struct to name.
    r->GetEventNameCppStruct(&gParamsDesc, 2);
    EXPECT_TRUE(Reported("This function should only be called for events that have parameters."));
    // Unlocked on purpose, so that the next call shows the missing-lock report.
    system->Unlock();
    r->GetNumEvents(&gParamsDesc);
    EXPECT_TRUE(Reported("qv::audio::core::PlugInRegistry::GetNumEvents() - This function must be called within"));
}

// Load monitor

TEST_F(VoiceTest, LoadMonitorExpelsTheLeastImportantVoiceFirst) {
    // Gets two frames of age before the others exist, which later decides between two voices of
    // equal priority.
    Voice* old50 = Create(0, {{nullptr, &gRecorderDesc, 1}});
    Mix();
    Mix();
    Voice* new50 = Create(0, {{nullptr, &gRecorderDesc, 1}});
    Voice* keep = Create(0, {{nullptr, &gRecorderDesc, 1}});
    system->Lock();
    old50->SetPriority(50.0f);
    new50->SetPriority(50.0f);
    system->Unlock();
    Mix();
    // new50 was created in the frame just before the current one: key 0.
    system->Lock();
    // Both voices have priority 50, so age decides and the younger one goes first. Once it is
    // expelled it is no longer a candidate, and old50 is next.
    EXPECT_EQ(CpuLoadMonitor::PickVictim(system), new50);
    new50->Expel(EXPEL_BUDGET);
    EXPECT_EQ(CpuLoadMonitor::PickVictim(system), old50);
    old50->Expel(EXPEL_BUDGET);
    // keep still has the default priority of 100, which exempts it even when it is the only voice
    // left.
    EXPECT_EQ(CpuLoadMonitor::PickVictim(system), nullptr) << "priority 100 is never expelled";
    system->Unlock();
    for (Voice* v : {old50, new50, keep}) Release(v);
    Mix();
}

TEST_F(VoiceTest, LoadMonitorWithFullBudgetNeverExpels) {
    Voice* v = Create(0, {{nullptr, &gRecorderDesc, 1}});
    system->Lock();
    v->SetPriority(1.0f);
    system->Unlock();
    Mix();
    CpuLoadMonitor monitor;
    monitor.Init(system);
    // A budget of 100 percent switches expulsion off altogether, so not even the enormous cost set
    // next matters. At 90 percent the same cost brings the voice down.
    system->SetLoadBudgetPercent(100.0f);
    v->ResetCost(1e12f);
    monitor.Begin();
    monitor.Update();
    EXPECT_FALSE(v->IsExpelled());
    system->SetLoadBudgetPercent(90.0f);
    monitor.Begin();
    monitor.Update();
    EXPECT_TRUE(v->IsExpelled());
    EXPECT_EQ(v->GetExpelCause(), EXPEL_BUDGET);
    Release(v);
    Mix();
}

// Game threads read the voice list and the voices' states under the lock, so
// the output thread's frame cycle and load monitor (which run without it)
// expel voices only after taking it.
TEST_F(VoiceTest, TheFrameAndTheLoadMonitorExpelVoicesUnderTheLock) {
    std::vector<PlugIn*> p;
    Voice* tail = Create(0, {{nullptr, &gSourceDesc, 1}, {nullptr, &gRecorderDesc, 1}}, &p);
    static_cast<TestSource*>(p[0])->total = 0;
    static_cast<TestSource*>(p[0])->endsVoice = true;
    // One frame of tail, so three frames are more than enough for the decay check to find it
    // finished.
    static_cast<TestRecorder*>(p[1])->SetDecaySamples(256.0f);
    Voice* costly = Create(0, {{nullptr, &gRecorderDesc, 1}});
    system->Lock();
    costly->SetPriority(1.0f);
    system->Unlock();
    // Cleared before the frames run, so a missing-lock report found at the end must come from the
    // frame cycle or the load monitor.
    ClearReports();
    for (int i = 0; i < 3; ++i) Mix();
    EXPECT_TRUE(tail->IsExpelled()) << "by the decay check";
    CpuLoadMonitor monitor;
    monitor.Init(system);
    system->SetLoadBudgetPercent(90.0f);
    // Set after the last Mix, so that no further mixing comes between this cost and the check that
    // reads it.
    costly->ResetCost(1e12f);
    monitor.Begin();
    monitor.Update();
    EXPECT_TRUE(costly->IsExpelled()) << "by the load monitor";
    // Both voices have been expelled by now, so the absence of this report shows that both paths
    // took the lock first.
    EXPECT_FALSE(Reported("qv::audio::core::Voice::Expel() - This function must be called within"));
    Release(tail);
    Release(costly);
    Mix();
}

TEST_F(VoiceTest, ProfilerDiscardsItsFirstWindow) {
    system->Lock();
    Profiler* profiler = system->GetProfiler();
    system->Unlock();
    profiler->Begin();
    profiler->End();  // time 0: the first window closes at once, discarded
    EXPECT_EQ(profiler->GetLoad(), 0.0f);
    // The windows follow the system's clock, so the loop has to advance it: 200 frames of 256
    // samples at 48000 Hz are about 1.07 seconds.
    for (int i = 0; i < 200; ++i) {
        profiler->Begin();
        // volatile keeps the compiler from dropping the loop, so there is real work between Begin
        // and End to measure.
        volatile double sink = 0;
        for (int k = 0; k < 2000; ++k) sink = sink + k;
        profiler->End();
        system->AdvanceTime();
    }
    EXPECT_GT(profiler->GetLoad(), 0.0f);
}

}  // namespace
