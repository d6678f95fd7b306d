// The Mixer's run of all voice chains for one frame.
#include "engine/audio/core/mixer.h"

#include <cstring>

#include "engine/audio/core/kernels.h"
#include "engine/audio/core/plugin.h"
#include "engine/audio/core/system.h"
#include "engine/audio/core/voice.h"
#include "platform/clock/counter.h"

namespace qv::audio::core {
namespace {

// Runs each voice's plug-ins in chain order, passing the signal on by swapping the input and
// output buffers. Process lays out the buffers and calls RunVoice for every voice in the frame's
// list. A voice with an input stage first goes through RunInputStage, which repeats its plug-ins
// until a whole frame is gathered in the accumulation buffer; the remaining plug-ins then run once
// each on full frames. A source that runs dry is handed to the voice's DecayTail, whose status
// decides whether the chain goes on.
constexpr int kScratchBytes = 22528;
alignas(128) uint8_t sScratch[kScratchBytes];

// Keeps the low 32 bits; unsigned subtraction still gives the right span across one wrap, as 0x10
// - 0xFFFFFFF0 = 0x20.
uint32_t Cycles() { return uint32_t(platform::ReadTimeStampCounter()); }

}  // namespace

Mixer::Mixer(System* system) : mpSystem(system) {
    system->GetStackAllocator()->Init(sScratch, sScratch + kScratchBytes, system);
    // A voice whose first plug-in takes input it was never given reads silence, not stale memory.
    std::memset(mStorage, 0, sizeof mStorage);
}

// Looks at the input buffer because a plug-in swaps after writing, so its result is found there.
void Mixer::CheckFloats(int channels, int samples) {
    for (int c = 0; c < channels; ++c) VerifyFloats(samples, mpInput->GetChannel(c), 100000.0f, mpSystem);
}

// Gathers one frame from the plug-ins 0 to mLastInputIndex. Each pass asks backwards how much
// input is needed, runs forwards, and appends the result to mpAccumulation. Returns
// BUFFERSTATUS_UNAVAILABLE only when the frame got no samples at all.
int Mixer::RunInputStage(Voice* voice) {
    PlugIn** plugIns = voice->PlugIns();
    PlugInFunctions* fns = voice->mpPlugInFunctions;
    const int last = voice->mLastInputIndex;
    int produced = 0;
    // A pass may yield no samples, so progress is not certain. The counter reaches 1 after 999
    // passes, which ends the loop.
    int passesLeft = 1000;
    int lastChannels = 0;
    float lastRate = 0.0f;
    int status = BUFFERSTATUS_AVAILABLE;
    bool firstPass = true;

    while (produced < MIXER_FRAME_SIZE) {
        if (passesLeft == 1) {
            ReportFailure(mpSystem, "infiniteLoopTest", "Mixer stuck in infinite loop", __FILE__, __LINE__);
            // End the frame on silence rather than spin for ever.
            if (produced == 0) { status = BUFFERSTATUS_UNAVAILABLE; break; }
            status = BUFFERSTATUS_UNAVAILABLE;
        }
        // Plug-ins multiply into the factor, so without this reset one pass would carry over into
        // the next.
        mPitchFactor = 1.0f;
        const int wanted = MIXER_FRAME_SIZE - produced;
        int request = wanted;
        int sourceRequest = wanted;
        if (status == BUFFERSTATUS_AVAILABLE) {
            // Requests travel from the last plug-in to the source: if plug-in 1 needs 128 samples
            // to make 256, plug-in 0 is asked for 128. sourceRequest keeps that figure for
            // DecayTail.
            for (int k = last; k >= 0; --k) {
                if (k == 0) sourceRequest = request;
                const uint32_t t = Cycles();
                QVA_CHECK(mpSystem, fns[k].preProcess != nullptr, "pPreProcessFn", "qv::audio::core::Mixer::Process() - missing pre-process function");
                int need = fns[k].preProcess != nullptr
                               ? fns[k].preProcess(plugIns[k], this, k > voice->mNumPrimed, request)
                               : 0;
                // A channel holds one frame, so a larger need is cut to that and the rest is made
                // in later passes.
                if (need > MIXER_FRAME_SIZE) need = MIXER_FRAME_SIZE;
                request = need;
                const uint32_t spent = Cycles() - t;
                // The first pass overwrites last frame's figure; later passes, and the process
                // loop below, add to it.
                plugIns[k]->SetCycles(firstPass ? spent : plugIns[k]->GetCycles() + spent);
            }
            QVA_CHECK(mpSystem, request == 0, "samplesToRequest == 0", "Source plugin requested input samples!");

            for (int k = 0; k <= last; ++k) {
                const uint32_t t = Cycles();
                status = fns[k].process(plugIns[k], this, k > voice->mNumPrimed);
                plugIns[k]->SetCycles(plugIns[k]->GetCycles() + (Cycles() - t));
                if (status == BUFFERSTATUS_UNAVAILABLE) {
                    QVA_CHECK(mpSystem, k == 0, "plugInIndex == 0", "A non-source PlugIn returned BUFFERSTATUS_UNAVAILABLE.");
                    // If the voice still has a tail, DecayTail makes the status available again
                    // and the later plug-ins process its output; otherwise the pass ends here.
                    status = voice->DecayTail(plugIns[k], sourceRequest, this);
                    if (status == BUFFERSTATUS_UNAVAILABLE) break;
                } else if (k == 0) {
                    // The source delivered, so the next dry spell counts its tail from zero.
                    voice->mDecayProduced = 0.0f;
                }
                if (mpFrameInfo->checks) CheckFloats(mNumChannels, int(mNumSamples));
                QVA_CHECK(mpSystem, GetSrcSampleRate() >= 0, "GetSrcSampleRate() >= 0", "Invalid sample rate");
                if (plugIns[k]->GetPlugInDescRunTime()->type != PLUGINTYPE_INPUT_SOURCE)
                    QVA_CHECK(mpSystem, GetSrcNumChannels() == plugIns[k]->GetOutputChannels(),
                              "GetSrcNumChannels() == pPlugIn->GetOutputChannels()", "Invalid number of channels output by Input Plugin!");
            }
        }
        firstPass = false;

        if (status == BUFFERSTATUS_AVAILABLE) {
            int samples = int(mNumSamples);
            QVA_CHECK(mpSystem, wanted >= samples, "initialSamplesToRequest >= GetSrcNumSamples()", "Input PlugIns produced more samples than requested!");
            if (samples > wanted) samples = wanted;
            if (samples > 0) {
                for (int c = 0; c < mNumChannels; ++c)
                    std::memcpy(mpAccumulation->GetChannel(c) + produced, mpInput->GetChannel(c), sizeof(float) * size_t(samples));
                // Remembered because a later pass that fails may leave other values in the
                // members.
                lastChannels = mNumChannels;
                lastRate = mSourceSampleRate;
                const float rate = GetOutputSampleRate();
                // Moves the time on by what was produced, so the next pass starts where this one
                // ended; 128 samples at 48000 Hz add about 2.67 ms.
                if (rate > 0.0f) mTime += double(samples) / double(rate);
            }
            produced += samples;
            QVA_CHECK(mpSystem, produced <= MIXER_FRAME_SIZE, "samplesProduced <= MIXER_FRAME_SIZE", "Input PlugIns produced too many samples!");
            QVA_CHECK(mpSystem, GetSrcSampleRate() == GetOutputSampleRate(), "GetSrcSampleRate() == GetOutputSampleRate()",
                      "Input PlugIns did not resample to System Sample rate!\n");
        }
        if (status == BUFFERSTATUS_UNAVAILABLE) {
            // A source that ends within the frame still gives a full one: with 100 of 256 samples
            // produced, the other 156 of each channel are zeroed and the status becomes available,
            // so the rest of the chain runs.
            if (produced > 0) {
                for (int c = 0; c < lastChannels; ++c)
                    std::memset(mpAccumulation->GetChannel(c) + produced, 0, sizeof(float) * size_t(MIXER_FRAME_SIZE - produced));
                mNumChannels = uint8_t(lastChannels);
                mSourceSampleRate = lastRate;
                status = BUFFERSTATUS_AVAILABLE;
            }
            break;
        }
        --passesLeft;
    }

    // The frame goes into the output buffer and is swapped, just as a plug-in would do it, so the
    // next plug-in finds it as input.
    for (int c = 0; c < mNumChannels; ++c)
        std::memcpy(mpOutput->GetChannel(c), mpAccumulation->GetChannel(c), sizeof(float) * MIXER_FRAME_SIZE);
    SwapBuffers();
    mNumSamples = MIXER_FRAME_SIZE;
    return status;
}

// Runs one voice and leaves its result in status, whatever the previous voice left there. The
// plug-ins after the input stage run only while the status stays available.
void Mixer::RunVoice(Voice* voice, int& status) {
    const uint32_t t = Cycles();
    mPitchFactor = 1.0f;
    int start;
    // 255 marks a voice without an input stage; its first plug-in then runs in the loop below.
    if (voice->mLastInputIndex == 255) {
        status = BUFFERSTATUS_AVAILABLE;
        start = 0;
    } else {
        mTime = mpFrameInfo->time;
        status = RunInputStage(voice);
        start = voice->mLastInputIndex + 1;
    }
    // The input stage has moved mTime on; the other plug-ins work on the whole frame and need its
    // start time.
    mTime = mpFrameInfo->time;
    PlugIn** plugIns = voice->PlugIns();
    for (int s = start; s < voice->mNumPlugIns && status == BUFFERSTATUS_AVAILABLE; ++s) {
        PlugIn* plugIn = plugIns[s];
        const uint32_t ts = Cycles();
        // The signal the input stage left must fit the first plug-in after it.
        if (s == start && start > 0)
            QVA_CHECK(mpSystem, GetSrcNumChannels() == plugIn->GetInputChannels(), "GetSrcNumChannels() == pPlugIn->GetInputChannels()",
                      "Invalid number of channels output by Input Plugins!");
        status = voice->mpPlugInFunctions[s].process(plugIn, this, s > voice->mNumPrimed);
        if (status == BUFFERSTATUS_AVAILABLE) {
            if (mpFrameInfo->checks)
                for (int c = 0; c < plugIn->GetOutputChannels(); ++c)
                    VerifyFloats(MIXER_FRAME_SIZE, mpInput->GetChannel(c), 100000.0f, mpSystem);
            QVA_CHECK(mpSystem, plugIn->GetDecaySamples() >= plugIn->GetLatencyInSamples(),
                      "pPlugIn->mDecaySamples >= pPlugIn->mLatencyInSamples", "qv::audio::core::Mixer::Process() - latency exceeds decay");
            if (s == 0) voice->mDecayProduced = 0.0f;
        } else {
            QVA_CHECK(mpSystem, s == 0, "plugInIndex == 0", "A non-source PlugIn returned BUFFERSTATUS_UNAVAILABLE.");
            status = voice->DecayTail(plugIn, MIXER_FRAME_SIZE, this);
        }
        plugIn->SetCycles(Cycles() - ts);
    }
    // From now on the index test passed to the plug-ins is false for the whole chain. A voice that
    // gave nothing keeps its old mark.
    if (status == BUFFERSTATUS_AVAILABLE) voice->mNumPrimed = voice->mNumPlugIns;
    voice->mCycles = Cycles() - t;
    voice->AddCost(float(voice->mCycles));
}

// Building the buffers anew also undoes the swaps of the last frame, after which mpInput and
// mpOutput may have been crossed.
void Mixer::PrepareBuffers() {
    mpInput = SampleBuffer::Construct(mBufferHeaders[0], MAX_ROUTE_CHANNELS, MIXER_FRAME_SIZE, mStorage[0], mpSystem);
    mpOutput = SampleBuffer::Construct(mBufferHeaders[1], MAX_ROUTE_CHANNELS, MIXER_FRAME_SIZE, mStorage[1], mpSystem);
    mpAccumulation = SampleBuffer::Construct(mBufferHeaders[2], MAX_ROUTE_CHANNELS, MIXER_FRAME_SIZE, mStorage[2], mpSystem);
}

// Returns the status of the last voice in the list, or BUFFERSTATUS_UNAVAILABLE when the list is
// empty.
int Mixer::Process(MixerFrameInfo* frameInfo) {
    const uint32_t t = Cycles();
    mpFrameInfo = frameInfo;
    PrepareBuffers();
    int status = BUFFERSTATUS_UNAVAILABLE;
    for (int i = 0; i < frameInfo->numVoices; ++i) RunVoice(frameInfo->voices[i].voice, status);
    mCycles = Cycles() - t;
    return status;
}

}  // namespace qv::audio::core
