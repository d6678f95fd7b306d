// Small plug-ins for the core's tests: a source that plays a fixed number of
// samples of a constant, a standard plug-in that scales and records, and a
// plug-in with a parameter table for the attribute and event checks.
#pragma once

#include <cstring>
#include <new>
#include <vector>

#include "engine/audio/core/mixer.h"
#include "engine/audio/core/plugin.h"
#include "engine/audio/core/voice.h"

namespace zqaudio {

using namespace qv::audio::core;

// Supplies plug-ins whose output and side effects can be predicted exactly, each described by a
// run-time descriptor that tests put into a PlugInConfig. A voice is built by asking the
// descriptor for the size, constructing the object in the storage provided and then calling its
// process function each frame. Tests cast the returned PlugIn pointers back to these classes and
// set the public fields before the first frame. The descriptors and failCreate are globals shared
// by all tests in the process.
inline const uint8_t kSourceMap[] = {0, CHANNELMAP_ANY, CHANNELMAP_END};
// Entries are pairs of input and output counts. The 0 pair lets a plug-in stand first in a voice,
// for example 0 in and 1 out; the second pair makes a later plug-in keep its input's channel
// count.
inline const uint8_t kSameMap[] = {0, CHANNELMAP_ANY, CHANNELMAP_ANY, CHANNELMAP_SAME, CHANNELMAP_END};

// Plays `total` samples of `value` (all channels), `perPull` per process call.
class TestSource : public PlugIn {
  public:
    TestSource() = default;
    int total = 512;
    int perPull = 256;
    float value = 0.25f;
    int played = 0;
    int processCalls = 0;
    bool endsVoice = false;  // BeginDecay when the sound ends

    // The object is constructed in place by Create, so the size has to cover the whole derived
    // class.
    static int Size(const PlugInConfig*) { return sizeof(TestSource); }
    static bool Create(PlugIn* p, const void*) {
        new (p) TestSource();
        return true;
    }
    int wanted = 256;
    // Remembers how many samples are wanted, as the Process call has no such parameter and must
    // not deliver more.
    static int Pre(PlugIn* p, Mixer*, bool, int samplesWanted) {
        static_cast<TestSource*>(p)->wanted = samplesWanted;
        return 0;
    }
    static int Process(PlugIn* p, Mixer* m, bool) {
        auto* self = static_cast<TestSource*>(p);
        ++self->processCalls;
        // The samples left are capped by perPull and then by wanted. With total 300, played 256
        // and both caps at 100 or more, n is 44; the call after that finds 0 left and reports the
        // source unavailable.
        int n = self->total - self->played;
        if (n <= 0) {
            if (self->endsVoice) self->GetVoice()->BeginDecay();
            return BUFFERSTATUS_UNAVAILABLE;
        }
        if (n > self->perPull) n = self->perPull;
        if (n > self->wanted) n = self->wanted;
        for (int c = 0; c < self->GetOutputChannels(); ++c) {
            float* out = m->GetInputBuffer()->GetChannel(c);
            for (int i = 0; i < n; ++i) out[i] = self->value;
        }
        // Counts samples per channel, so it advances once per call and not inside the channel
        // loop.
        self->played += n;
        m->SetSrcNumSamples(n);
        m->SetSrcNumChannels(self->GetOutputChannels());
        // Claiming the output rate as the source rate means the samples need no rate conversion,
        // so the constants reach the next plug-in unchanged.
        m->SetSrcSampleRate(m->GetOutputSampleRate());
        return BUFFERSTATUS_AVAILABLE;
    }
};

// Multiplies by `gain` and keeps every frame it saw (channel 0).
class TestRecorder : public PlugIn {
  public:
    float gain = 1.0f;
    // log and order belong to the test and stay null until it sets them; Process skips a null one.
    // Several recorders may share one order vector, and tag tells them apart.
    std::vector<float>* log = nullptr;
    std::vector<int>* order = nullptr;
    int tag = 0;
    static int Size(const PlugInConfig*) { return sizeof(TestRecorder); }
    static bool Create(PlugIn* p, const void*) {
        new (p) TestRecorder();
        return true;
    }
    static int Process(PlugIn* p, Mixer* m, bool) {
        auto* self = static_cast<TestRecorder*>(p);
        // The second condition handles channel 0 even when the source reports no channels, for
        // example when silence follows the end of a source.
        for (int c = 0; c < m->GetSrcNumChannels() || c < 1; ++c) {
            float* s = m->GetInputBuffer()->GetChannel(c);
            for (int i = 0; i < 256; ++i) s[i] *= self->gain;
        }
        if (self->log != nullptr) {
            const float* s = m->GetInputBuffer()->GetChannel(0);
            // A whole frame is added per call, so the log's size divided by 256 is the number of
            // calls.
            self->log->insert(self->log->end(), s, s + 256);
        }
        if (self->order != nullptr) self->order->push_back(self->tag);
        return BUFFERSTATUS_AVAILABLE;
    }
};

// Parameters: 1 constructor (enum), attributes float32 / float64 / enum,
// events of 2 (float64 + pointer), 1 (output float32) and 0 parameters.
class TestParams : public PlugIn {
  public:
    // One 8-byte slot per attribute, enough for a float or a double. The base class is pointed at
    // this storage in Create, so it must live as long as the plug-in.
    alignas(8) uint64_t slots[3] = {};
    int events = 0;
    float writeBack = 0.5f;
    static int Size(const PlugInConfig*) { return sizeof(TestParams); }
    static bool Create(PlugIn* p, const void*) {
        auto* self = new (p) TestParams();
        self->SetAttributeStorage(self->slots);
        // Fails only after the object has been fully constructed, so the caller has a real plug-in
        // to clean up.
        return !failCreate;
    }
    static int Process(PlugIn*, Mixer*, bool) { return BUFFERSTATUS_AVAILABLE; }
    // Event 0 passes a double at offset 0 and a pointer at offset 8. The block may be aligned to
    // only 4 bytes, so the values are copied out with memcpy. Event 1 writes its result into the
    // caller's block, and event 2 just counts.
    void EventEvent(int event, void* params) override {
        ++events;
        if (event == 0) {
            std::memcpy(&lastDouble, params, 8);
            std::memcpy(&lastPointer, static_cast<uint8_t*>(params) + 8, sizeof(void*));
        }
        if (event == 1) std::memcpy(params, &writeBack, 4);
    }
    double lastDouble = 0;
    void* lastPointer = nullptr;
    // Static because creation goes through a plain function pointer before a test has any object
    // to configure. A test that sets it has to reset it.
    static inline bool failCreate = false;
};

// One flat table in fixed order: constructor parameters, attributes, then the parameters of each
// event. Entry 0 is the constructor's, 1 to 3 are attributes, 4 and 5 belong to event 0, and 6 to
// event 1.
inline ParameterDescRunTime gTestParamTable[] = {
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_ENUM, 0, 3, nullptr, nullptr},
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_FLOAT32, -1, 1, nullptr, nullptr},
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_FLOAT64, 0, 100, nullptr, nullptr},
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_ENUM, 0, 4, nullptr, nullptr},
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_FLOAT64, 0, 10, nullptr, nullptr},
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_POINTER, 0, 0, nullptr, nullptr},
    {PARAMETERDIRECTION_OUTPUT, PARAMETERTYPE_FLOAT32, 0, 1, nullptr, nullptr},
};
// The counts split the tail of the parameter table among the events, so their sum must match the
// entries there: 2 + 1 + 0 = 3.
inline EventDescRunTime gTestEvents[] = {{2, nullptr}, {1, nullptr}, {0, nullptr}};

// Not const, because registration writes the registry index into the descriptor.
inline PlugInDescRunTime gSourceDesc = {"TestSource", &TestSource::Size, &TestSource::Create, &TestSource::Pre,
                                        &TestSource::Process, kSourceMap, nullptr, nullptr, nullptr, nullptr,
                                        MakeId('T', 'S', 'r', 'c'), PLUGINTYPE_INPUT_SOURCE, 0, 0, 0, 0, 0, 0};
inline PlugInDescRunTime gRecorderDesc = {"TestRecorder", &TestRecorder::Size, &TestRecorder::Create, nullptr,
                                          &TestRecorder::Process, kSameMap, nullptr, nullptr, nullptr, nullptr,
                                          MakeId('T', 'R', 'e', 'c'), PLUGINTYPE_STANDARD, 0, 0, 0, 0, 0, 0};
// The numbers 1, 3, 3 are the counts of constructor parameters, attributes and events, and must
// agree with the two tables.
inline PlugInDescRunTime gParamsDesc = {"TestParams", &TestParams::Size, &TestParams::Create, nullptr,
                                        &TestParams::Process, kSameMap, gTestParamTable, gTestEvents, nullptr, nullptr,
                                        MakeId('T', 'P', 'a', 'r'), PLUGINTYPE_STANDARD, 1, 3, 3, 0, 0, 0};

}  // namespace zqaudio
