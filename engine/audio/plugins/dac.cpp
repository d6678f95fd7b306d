// The output plug-in and its mixing thread.
#include "engine/audio/plugins/dac.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>

#include "engine/audio/core/kernels.h"
#include "engine/audio/core/mixer.h"
#include "engine/audio/core/profiler.h"
#include "engine/audio/core/voice.h"
#include "engine/audio/plugins/plugin_common.h"
#include "engine/thread/sync/mutex.h"
#include "engine/thread/thread.h"
#include "platform/clock/counter.h"
#include "platform/debug/debug_output.h"
#include "platform/dsound/dsound.h"


namespace qv::audio::plugins {
namespace ds = platform::dsound;

namespace {

// AdaptMixAhead keeps the mix-ahead between these two bounds. The upper one stays below half of
// the half-second device buffer, which SamplesToMix needs to tell a target that is ahead from one
// that has wrapped.
constexpr float PC_MIN_MIXAHEAD_MS = 20.0f;
constexpr float PC_MAX_MIXAHEAD_MS = 200.0f;

const char* const kModeNames[6] = {"Mono", "Stereo", "Quad", "5.1", "7.1", "Dolby Pro Logic II"};
// Indexed by mode like kModeNames, so both tables must keep the same order: mode 3 is "5.1" with 6
// channels.
const int kModeChannels[6] = {1, 2, 4, 6, 8, 2};
const int kProbeRates[5] = {22050, 24000, 32000, 44100, 48000};

// Class-wide state: there is one Dac.
std::atomic<int> sProcessingMode{Dac::PROCESSINGMODE_REALTIME};
// sRunning means a live Dac exists and sStarted means its output is on. A Dac can run without
// being started; its thread then still processes frames, so a queued start command gets carried
// out.
std::atomic<bool> sRunning{false};
std::atomic<bool> sStarted{false};
std::atomic<bool> sFadeInPending{false};
std::atomic<int> sOutputChannels{2};
int32_t sSupportedModes[6];
uint8_t sNumSupportedModes = 0;
// Filled in the ascending order of kProbeRates. SetSampleRate depends on that order when it takes
// the first rate that is high enough.
float sSupportedRates[7];
uint8_t sNumSupportedRates = 0;
Profiler* sProfiler = nullptr;
// Static storage keeps the monitor's address valid after a Dac is gone, because an output thread
// on its way out may still use it.
alignas(16) uint8_t sMonitorStorage[sizeof(CpuLoadMonitor)];
CpuLoadMonitor* sMonitor = nullptr;
// Room for one mixer frame at six channels, the widest layout that ProbeDevice tries.
alignas(16) float sInterleave[MIXER_FRAME_SIZE * 6];
MixerFrameInfo sFrameInfo;
Vy::Thread::Thread* sThread = nullptr;  // the live Dac's output thread
// Threads of Dacs a newer Dac replaced. They leave at their next frame; they
// are collected once ended, or when the System is released. Eight places,
// and a larger block from the System's allocator while more are on their way
// out at once (every one made while the game held the lock): a thread whose
// record were dropped would outlive the System.
constexpr int kRetiredPlaces = 8;
Vy::Thread::Thread* sRetiredFixed[kRetiredPlaces] = {};
Vy::Thread::Thread** sRetiredThreads = sRetiredFixed;
int sRetiredCapacity = kRetiredPlaces;
System* sRetiredOwner = nullptr;  // the System the grown block came from
std::atomic<bool> sSilentFlag{false};
// The live Dac and its generation. An output thread knows only its own
// generation and mixes while that is the live one: a Dac made at the address
// of a released one is never taken for it.
std::atomic<Dac*> sInstance{nullptr};
std::atomic<uint32_t> sLiveGeneration{0};
uint32_t sLastGeneration = 0;  // written under the System lock
// The generation of the Dac last replaced while its thread ran: that thread
// stops the Dac's device output on leaving, unless the Dac's release came first.
std::atomic<uint32_t> sRetiredGeneration{0};

// The 32-bit millisecond count wraps after about 49.7 days, so callers work with differences of
// two readings and do not compare the readings themselves.
uint32_t NowMs() { return uint32_t(platform::ReadPerformanceCounter() / 1000000u); }

// Only reports a failed call. A caller that depends on the result has to test it as well, as
// DeviceStart does with the lock.
void CheckResult(System* system, int result) {
    QVA_CHECK(system, !(result < 0), "!((HRESULT)(error) < 0)", "qv::audio::core::Dac - sound device call failed");
}

// Run-time parameter table: three read-back attributes, then the events.
ParameterDescRunTime sParameters[] = {
    {PARAMETERDIRECTION_OUTPUT, PARAMETERTYPE_ENUM, 0, 5, nullptr, nullptr},
    {PARAMETERDIRECTION_OUTPUT, PARAMETERTYPE_FLOAT32, 22050, 192000, nullptr, nullptr},
    {PARAMETERDIRECTION_OUTPUT, PARAMETERTYPE_FLOAT32, 0, 1, nullptr, nullptr},
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_FLOAT32, 0, 5, nullptr, nullptr},
    {PARAMETERDIRECTION_OUTPUT, PARAMETERTYPE_FLOAT32, 0, 1, nullptr, nullptr},
    {PARAMETERDIRECTION_OUTPUT, PARAMETERTYPE_POINTERTOSTRING, 0, 0, nullptr, nullptr},
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_FLOAT32, 0, 5, nullptr, nullptr},
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_FLOAT32, 0, 192000, nullptr, nullptr},
};
// Each number is the event's parameter count, taken from sParameters in order after the three
// attributes: 3 + 1 + 1 + 0 + 0 accounts for the remaining five rows.
EventDescRunTime sEvents[] = {{3, nullptr}, {1, nullptr}, {1, nullptr}, {0, nullptr}, {0, nullptr}};
const uint8_t sChannelMap[] = {6, 0, CHANNELMAP_END};

PlugInDescRunTime sDesc = {"Dac", &Dac::Size, &Dac::Create, nullptr, &Dac::Process, sChannelMap, sParameters, sEvents,
                           nullptr, nullptr, MakeId('D', 'a', 'c', '0'), PLUGINTYPE_STANDARD, 0, 3, 5, 0, 0, 0};

// The last value in each row is the mode number that indexes kModeNames and kModeChannels.
const EnumMemberDescToolSide sModeMembers[] = {
    {"MODE_MONO", "Mono", "One channel.", 0},
    {"MODE_STEREO", "Stereo", "Two channels.", 1},
    {"MODE_QUAD", "Quad", "Four channels.", 2},
    {"MODE_5POINT1", "5.1", "Six channels.", 3},
    {"MODE_7POINT1", "7.1", "Eight channels; never offered by the device probe.", 4},
    {"MODE_PROLOGIC2", "ProLogic2", "Matrix-encoded stereo; never offered by the device probe.", 5},
};
const EnumDescToolSide sModeEnum = {"Mode", "Output mode of the sound device.", 6, sModeMembers};
// Describes the same eight parameters as sParameters, row for row, so a row added to one table
// belongs at the same place in the other.
const ParameterDescToolSide sToolParameters[] = {
    {"ATTRIBUTE_GETMODE", "Mode", "Current output mode.", "None", 1, 0, 5, &sModeEnum, nullptr},
    {"ATTRIBUTE_GETSAMPLERATE", "Sample rate", "Current output sample rate.", "hz", 48000, 22050, 48000, nullptr, nullptr},
    {"ATTRIBUTE_GETLATENCY", "Latency", "Time between the write position and the play cursor.", "seconds", 0, 0, 1, nullptr, nullptr},
    {"mode", "Mode", "Mode to ask about.", "None", 1, 0, 5, &sModeEnum, nullptr},
    {"isSupported", "Is supported", "1 when the device plays the mode.", "None", 0, 0, 1, nullptr, nullptr},
    {"pModeName", "Mode name", "Display name of the mode.", "N/A", 0, 0, 0, nullptr, nullptr},
    {"mode", "Mode", "Requested output mode; the best supported one is taken.", "None", 3, 0, 5, &sModeEnum, nullptr},
    {"sampleRate", "Sample rate", "Requested output rate; the nearest supported one at or above it is taken.", "hz", 48000, 22050, 48000, nullptr, nullptr},
};
const EventDescToolSide sToolEvents[] = {
    {"EVENT_ENUMERATEMODE", "EnumerateModeParams", "Enumerate mode", "Tells whether the device supports a mode."},
    {"EVENT_SETMODE", "SetModeParams", "Set mode", "Selects the output mode."},
    {"EVENT_SETSAMPLERATE", "SetSampleRateParams", "Set sample rate", "Selects the output sample rate."},
    {"EVENT_START", nullptr, "Start", "Starts output."},
    {"EVENT_STOP", nullptr, "Stop", "Stops output."},
};
const PlugInDescToolSide sToolSide = {
    "The output plug-in: it sits last on the mastering voice, runs the mixing thread and writes the mastering "
    "voice's samples to the sound device, or mixes silently at the wall clock's pace when there is none.",
    sToolParameters, sToolEvents};

}  // namespace

PlugInDescRunTime* Dac::GetPlugInDescRunTime() { return &sDesc; }
const PlugInDescToolSide* Dac::RegisterToolSide() { return LinkToolSide(&sDesc, &sToolSide); }
// Choose the mode before the Dac is made: Create decides by it whether to launch an output thread,
// and a later change neither adds nor removes that thread. StartOutput and StopOutput read the
// mode again when they deal with the device.
void Dac::SetProcessingMode(int mode) { sProcessingMode = mode; }
bool Dac::IsStarted() { return sStarted; }
bool Dac::IsSilent() { return sSilentFlag; }
int Dac::GetOutputChannels() { return sOutputChannels; }

Dac::Dac() { SetAttributeStorage(mAttributes); }

namespace {

// Takes the pointer by reference so that the slot is emptied after the delete and a second call
// does nothing. It blocks until the thread has ended.
void JoinThread(Vy::Thread::Thread*& thread) {
    if (thread == nullptr) return;
    thread->WaitForExit();
    delete thread;
    thread = nullptr;
}

}  // namespace

// Collects the retired threads and the current one, then goes back to the fixed array. ThreadLoop
// takes the processing mutex and the System lock before it can leave, so a caller holding either
// one could wait forever. The grown block goes back to the System that supplied it, which
// therefore must still be able to free it.
void Dac::JoinOutputThread() {
    for (int i = 0; i < sRetiredCapacity; ++i) JoinThread(sRetiredThreads[i]);
    JoinThread(sThread);
    if (sRetiredThreads != sRetiredFixed) {
        sRetiredOwner->Free(sRetiredThreads);
        sRetiredThreads = sRetiredFixed;
        sRetiredCapacity = kRetiredPlaces;
        sRetiredOwner = nullptr;
    }
}

// The last output thread, of a replaced Dac or of a released one still on its
// way out, may be waiting for the System lock the caller holds, so it is never
// waited for here: it leaves at its next frame and is collected later. The
// place it takes is reserved first, while the Dac can still refuse to be made.
bool Dac::ReserveRetiredPlace(System* system) {
    // Only threads that have already ended are joined here, so the wait inside JoinThread does not
    // hold up the caller.
    for (int i = 0; i < sRetiredCapacity; ++i) {
        Vy::Thread::Thread*& retired = sRetiredThreads[i];
        if (retired != nullptr && retired->GetStatus() == Vy::Thread::Thread::kStatusEnded) JoinThread(retired);
    }
    // Without a current thread nothing will be retired, so no place is needed.
    if (sThread == nullptr) return true;
    for (int i = 0; i < sRetiredCapacity; ++i)
        if (sRetiredThreads[i] == nullptr) return true;
    // Every place is taken: twice as many.
    const int capacity = 2 * sRetiredCapacity;
    auto** grown = static_cast<Vy::Thread::Thread**>(
        system->Alloc(int(sizeof(Vy::Thread::Thread*)) * capacity, "qv::audio::core::Dac retired threads", 8));
    // The old array is still untouched at this point, so a failed allocation loses no thread
    // record.
    if (grown == nullptr) return false;
    // Growing from 8 to 16 copies places 0 to 7 and sets 8 to 15 to null, which leaves free places
    // for RetireOutputThread to find.
    for (int i = 0; i < capacity; ++i) grown[i] = i < sRetiredCapacity ? sRetiredThreads[i] : nullptr;
    if (sRetiredThreads != sRetiredFixed) sRetiredOwner->Free(sRetiredThreads);
    // JoinOutputThread later returns to the fixed array. Pointers left in it would then be joined
    // and deleted a second time.
    for (Vy::Thread::Thread*& moved : sRetiredFixed) moved = nullptr;  // the block holds them now
    sRetiredThreads = grown;
    sRetiredCapacity = capacity;
    sRetiredOwner = system;
    return true;
}

// `previous` is null when the last Dac was released while its thread was
// still on its way out.
void Dac::RetireOutputThread(Dac* previous) {
    // The current thread is moved into the first free place and sThread is cleared, so that Create
    // can store the new thread there without losing the old one.
    if (sThread == nullptr) return;
    // Leaves a claim for the departing thread: at the end of ThreadLoop it looks for its own
    // generation here and, if it finds it, releases the old Dac's device.
    if (previous != nullptr) sRetiredGeneration = previous->mGeneration;
    for (int i = 0; i < sRetiredCapacity; ++i) {
        if (sRetiredThreads[i] != nullptr) continue;
        sRetiredThreads[i] = sThread;
        sThread = nullptr;
        return;
    }
    // Reached only when every place is taken, which ReserveRetiredPlace rules out if it succeeded
    // earlier in the same Create.
    QVA_CHECK(System::GetInstance(), false, "0", "qv::audio::core::Dac - no place was reserved for the output thread");
}

int Dac::Size(const PlugInConfig*) { return int(sizeof(Dac)); }

// Builds the Dac in memory the caller supplies and makes it the live one. Every failing return
// comes before sInstance and sLiveGeneration change, so when creation fails a Dac that was already
// live stays live and keeps mixing.
bool Dac::Create(PlugIn* plugIn, const void*) {
    auto* dac = new (plugIn) Dac();
    System* system = dac->GetSystem();
    // Cleared before the first failing return, because ReleaseEvent decides by this pointer
    // whether there is a mixer to destroy.
    dac->mpMixer = nullptr;
    // A replaced Dac's thread may still be measuring with the monitor.
    Dac* previous = sInstance;
    if (previous == nullptr || sMonitor == nullptr) {
        sMonitor = new (sMonitorStorage) CpuLoadMonitor();
        sMonitor->Init(system);
    }
    // A replaced Dac's thread still reads the profiler: it is written only when it changes.
    Profiler* profiler = system->GetProfiler();
    if (profiler == nullptr) return false;
    if (sProfiler != profiler) sProfiler = profiler;
    // Offline mode launches no thread and so needs no place. Asking before the mixer is allocated
    // means that a refusal here has nothing to give back.
    if (sProcessingMode != PROCESSINGMODE_OFFLINE && !ReserveRetiredPlace(system)) return false;
    void* memory = system->Alloc(int(sizeof(Mixer)), "qv::audio::core::Mixer", 128);
    if (memory == nullptr) return false;
    dac->mpMixer = new (memory) Mixer(system);

    // A new Dac begins stopped, even if the one it replaces was playing; it needs its own start
    // event.
    sStarted = false;
    sFadeInPending = false;
    dac->SetAttributeFloatNow(ATTRIBUTE_GETLATENCY, 0.0f);
    // In offline mode no probe follows and both counts stay 0. SetMode then settles on stereo and
    // SetSampleRate leaves the 48000 set below alone.
    sNumSupportedRates = 0;
    sNumSupportedModes = 0;
    dac->SetAttributeFloatNow(ATTRIBUTE_GETSAMPLERATE, 48000.0f);
    dac->SetAttributeFloatNow(ATTRIBUTE_GETMODE, float(MODE_STEREO));
    sOutputChannels = 2;
    system->SetSampleRate(48000.0f);
    dac->mPcMixAheadMs = 30.0f;
    dac->mLoopTime = dac->mPreviousLoopTime = 0;
    sRunning = true;
    sSilentFlag = false;
    // Zero means "no Dac" in sLiveGeneration and "no claim" in sRetiredGeneration, so the counter
    // skips it when it wraps: 4294967295 is followed by 1.
    if (++sLastGeneration == 0) ++sLastGeneration;
    dac->mGeneration = sLastGeneration;
    // The pointer is stored before the generation, so a thread that sees its own number as the
    // live one also finds the matching Dac.
    sInstance = dac;
    sLiveGeneration = dac->mGeneration;
    // Offline frames are driven by calls to OfflineModeMixFrame, so neither a device nor a thread
    // is needed.
    if (sProcessingMode == PROCESSINGMODE_OFFLINE) return true;

    dac->ProbeDevice();
    // Has to come before sThread is assigned below, or the only record of the previous thread
    // would be overwritten.
    RetireOutputThread(previous);
    sThread = new Vy::Thread::Thread();
    // Gives the System the function that waits for these threads, so they can be collected even
    // after the Dac itself is gone.
    system->SetOutputThreadJoin(&JoinOutputThread);
    Vy::Thread::ThreadParameters parameters;
    parameters.mpStack = nullptr;
    parameters.mnStackSize = uint32_t(system->GetThreadStackSize());
    parameters.mnPriority = system->GetThreadPriority();
    parameters.mnProcessor = system->GetThreadProcessor();
    parameters.mbDisablePriorityBoost = false;
    parameters.mpName = "VIRorarEvev Dac";
    // The thread receives the generation by value, packed into the context pointer, and not the
    // Dac's address. It can then find out for itself that its Dac was released or replaced before
    // it got to run.
    const Vy::Thread::ThreadId threadId =
        sThread != nullptr ? sThread->Start(&ThreadLoop, reinterpret_cast<void*>(uintptr_t(dac->mGeneration)),
                                            &parameters, Vy::Thread::GetThreadRunWrapper())
                           : Vy::Thread::kThreadIdInvalid;
    QVA_CHECK(system, threadId != Vy::Thread::kThreadIdInvalid, "threadId != Vy::Thread::kThreadIdInvalid",
              "qv::audio::core::Dac - the output thread did not start");
    system->GetOutputThreadWord()->store(threadId, std::memory_order_relaxed);
    return true;
}

// Finds out what the device can play by creating buffers and releasing them again: first each mode
// at 44100, then each rate with the widest mode that worked, then 32-bit samples. Without a device
// the lists stay empty, and DeviceStart later takes that as its cue to run silently.
void Dac::ProbeDevice() {
    mUse32Bit = 0;
    if (!CreateDirectSound()) return;
    ds::Caps caps{96, 0, 0, 0};
    CheckResult(GetSystem(), mpPcDirectSound->GetCaps(&caps));
    platform::DebugNotef("[qv::audio::core::Dac::CreateInstance] Capabilities:\n");
    platform::DebugNotef("    Driver is %scertified\n", (caps.flags & ds::DSCAPS_CERTIFIED) ? "" : "not ");
    int largest = 0;
    // Stops at 5.1, so the list ends up in ascending mode order with at most four entries.
    for (int mode = MODE_MONO; mode <= MODE_5POINT1; ++mode) {
        if (!CreateBuffers(kModeChannels[mode], 44100, false)) continue;
        sSupportedModes[sNumSupportedModes++] = mode;
        if (kModeChannels[mode] > largest) largest = kModeChannels[mode];
        ReleaseBuffers();
        platform::DebugNotef("    %-7s supported.\n", kModeNames[mode]);
    }
    // Rates are tried only with the largest channel count found. If just mono and stereo worked,
    // each rate is tried with 2 channels; if no mode worked, largest is 0 and every rate is
    // skipped.
    for (int rate : kProbeRates) {
        if (largest == 0 || uint32_t(rate) < caps.minSecondarySampleRate || uint32_t(rate) > caps.maxSecondarySampleRate)
            continue;
        if (!CreateBuffers(largest, rate, false)) continue;
        sSupportedRates[sNumSupportedRates++] = float(rate);
        ReleaseBuffers();
        platform::DebugNotef("    Sample rate %i supported.\n", rate);
    }
    // Assumed until disproved: one combination of mode and rate that fails clears the flag, and
    // the outer loop's condition then ends the search too. CreateBuffers cleans up after its own
    // failure, so there is nothing to release in that case.
    mUse32Bit = 1;
    for (int m = 0; m < sNumSupportedModes && mUse32Bit; ++m)
        for (int r = 0; r < sNumSupportedRates; ++r) {
            if (!CreateBuffers(kModeChannels[sSupportedModes[m]], int(sSupportedRates[r]), true)) {
                mUse32Bit = 0;
                break;
            }
            ReleaseBuffers();
        }
    // With an empty list the loops above test nothing and would leave the flag at 1.
    if (sNumSupportedModes == 0 || sNumSupportedRates == 0) mUse32Bit = 0;
    if (mUse32Bit) platform::DebugNotef("    32-bit PCM output supported.\n");
    // The device does not stay open between probing and playing; DeviceStart opens it again, and
    // CreateDirectSound expects to find no device open.
    ReleaseDirectSound();
}

bool Dac::CreateDirectSound() {
    QVA_CHECK(GetSystem(), mpPcDirectSound == nullptr, "!mpPcDirectSound", "qv::audio::core::Dac - device already open");
    if (mpPcDirectSound != nullptr) return true;
    if (ds::DirectSoundCreate(&mpPcDirectSound) < 0) {
        mpPcDirectSound = nullptr;
        return false;
    }
    // DirectSound accepts a new format on the primary buffer only at priority level or above, and
    // CreateBuffers sets that format.
    CheckResult(GetSystem(), mpPcDirectSound->SetCooperativeLevel(nullptr, ds::DSSCL_PRIORITY));
    return true;
}

// Creates the primary buffer, sets its format, then creates the looping secondary buffer that the
// thread writes to. On failure neither buffer is left behind. It also sets the block size and
// buffer length, so after probing these hold the values of the last attempt until DeviceStart
// calls it again.
bool Dac::CreateBuffers(int channels, int rate, bool use32Bit) {
    System* system = GetSystem();
    QVA_CHECK(system, mpPcDirectSound != nullptr, "mpPcDirectSound", "qv::audio::core::Dac - no sound device");
    if (mpPcDirectSound == nullptr) return false;
    // DirectSound requires a primary buffer to be described without a size or a format; the format
    // follows through SetFormat.
    const ds::BufferDesc primaryDesc{36, ds::DSBCAPS_PRIMARYBUFFER, 0, 0, nullptr};
    if (mpPcDirectSound->CreateSoundBuffer(&primaryDesc, &mpPrimaryBuffer) < 0) {
        mpPrimaryBuffer = nullptr;
        return false;
    }
    ds::WaveFormat format{};
    const int bytesPerSample = use32Bit ? 4 : 2;
    format.formatTag = ds::WAVE_FORMAT_EXTENSIBLE;
    format.channels = uint16_t(channels);
    format.samplesPerSec = uint32_t(rate);
    format.bitsPerSample = uint16_t(8 * bytesPerSample);
    format.validBitsPerSample = format.bitsPerSample;
    // One sample for every channel, in bytes: 6 channels at 16 bits give 12, and at 48000 Hz that
    // makes 576000 bytes per second.
    format.blockAlign = uint16_t(channels * bytesPerSample);
    format.avgBytesPerSec = format.blockAlign * uint32_t(rate);
    format.extraSize = 22;
    // Each mask has as many bits set as there are channels; 0x33, for example, has four. Any other
    // count is reported and leaves the mask at 0.
    switch (channels) {
        case 6: format.channelMask = 0x3F; break;
        case 4: format.channelMask = 0x33; break;
        case 2: format.channelMask = 0x3; break;
        case 1: format.channelMask = 0x4; break;
        default: ReportFailure(system, "0", "qv::audio::core::Dac - unsupported channel count", __FILE__, __LINE__); break;
    }
    static const uint8_t kPcm[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                     0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    std::memcpy(format.subFormat, kPcm, 16);
    // Mono and stereo at 16 bits fit the plain PCM format, which has no extension, so the extra
    // size goes back to 0.
    if (channels <= 2 && !use32Bit) {
        format.formatTag = ds::WAVE_FORMAT_PCM;
        format.extraSize = 0;
    }
    mPcMixBlockAlign = uint8_t(format.blockAlign);
    if (mpPrimaryBuffer->SetFormat(&format) < 0) {
        ReleaseBuffers();
        return false;
    }
    // Half a second of samples, 22050 at 44100 Hz, rounded up to whole mixer frames. Because the
    // length is a multiple of the frame, a frame written at a frame boundary does not straddle the
    // end of the buffer, and ThreadLoop counts on getting a single region from its lock.
    mBufferLength = int32_t(AlignUp(uint32_t(rate) * 500u / 1000u, MIXER_FRAME_SIZE));
    mHalfBufferLength = mBufferLength / 2;
    // The flags ask for accurate cursor positions, which SamplesToMix and AdaptMixAhead measure
    // against, and let the sound go on when another window has the focus.
    const ds::BufferDesc secondaryDesc{36, ds::DSBCAPS_GETCURRENTPOSITION2 | ds::DSBCAPS_GLOBALFOCUS,
                                       uint32_t(mBufferLength) * format.blockAlign, 0, &format};
    if (mpPcDirectSound->CreateSoundBuffer(&secondaryDesc, &mpPcSecondaryBuffer) < 0) {
        // Set to null before the cleanup, because ReleaseBuffers calls Release on any pointer that
        // is not null.
        mpPcSecondaryBuffer = nullptr;
        ReleaseBuffers();
        return false;
    }
    return true;
}

// Either pointer may be null, as after a half-finished CreateBuffers. Both are cleared so that a
// repeated call does nothing.
void Dac::ReleaseBuffers() {
    if (mpPcSecondaryBuffer != nullptr) mpPcSecondaryBuffer->Release();
    if (mpPrimaryBuffer != nullptr) mpPrimaryBuffer->Release();
    mpPcSecondaryBuffer = nullptr;
    mpPrimaryBuffer = nullptr;
}

void Dac::ReleaseDirectSound() {
    if (mpPcDirectSound != nullptr) mpPcDirectSound->Release();
    mpPcDirectSound = nullptr;
}

// Switches to pacing by the wall clock. The sample count and the start time are reset together,
// since SamplesToMix compares one with the other; mixing then goes on at the normal rate with no
// device to write to.
void Dac::GoSilent() {
    if (GetSystem()->IsDebugFeatureEnabled(DEBUGFEATURE_RANGEWARNINGS))
        std::printf("[qv::audio::core::Dac::Start] Warning - Couldn't create DirectSound, silent operation invoked.\n");
    ReleaseAll();
    mSilent = 1;
    sSilentFlag = true;
    mSilentSamples = 0.0;
    mSilentStartTime = NowMs();
}

void Dac::DeviceStart() {
    System* system = GetSystem();
    // The mode count is tested first, so a device whose probe found nothing usable is not opened
    // again.
    if (sNumSupportedModes == 0 || !CreateDirectSound()) {
        GoSilent();
        return;
    }
    // FillFrame writes 16-bit samples, so the buffers are made for 16 bits whatever the probe
    // found.
    mUse32Bit = 0;
    const bool success = CreateBuffers(sOutputChannels, int(AttributeFloat(ATTRIBUTE_GETSAMPLERATE)), false);
    QVA_CHECK(system, success, "success", "qv::audio::core::Dac::Start() - the device buffers could not be created");
    // Without buffers the Dac carries on silently, as on the other failures.
    if (!success) {
        GoSilent();
        return;
    }
    // Clears the whole buffer before playback, so the device plays silence until the first frames
    // are written. The lock may return the range in two parts, and the second is null when one was
    // enough.
    void *p1 = nullptr, *p2 = nullptr;
    uint32_t n1 = 0, n2 = 0;
    const uint32_t bytes = uint32_t(mBufferLength) * mPcMixBlockAlign;
    const int locked = mpPcSecondaryBuffer->Lock(0, bytes, &p1, &n1, &p2, &n2, 0);
    CheckResult(system, locked);
    if (locked >= 0) {
        std::memset(p1, 0, n1);
        if (p2 != nullptr) std::memset(p2, 0, n2);
        CheckResult(system, mpPcSecondaryBuffer->Unlock(p1, n1, p2, n2));
    }
    // The buffer loops without end, and from here on the thread has to keep writing ahead of the
    // device's cursor.
    if (mpPcSecondaryBuffer->Play(0, 0, ds::DSBPLAY_LOOPING) < 0) {
        std::printf("[qv::audio::core::Dac::Start] Warning - Couldn't play secondary buffer, silent operation invoked.\n");
        GoSilent();
        return;
    }
    mSilent = 0;
    sSilentFlag = false;
    platform::DebugNotef("[qv::audio::core::Dac::Start] Configuration:\n    Output channels : %i\n    Output rate     : %i\n    Output precision: %s\n",
                int(sOutputChannels), int(AttributeFloat(ATTRIBUTE_GETSAMPLERATE)), "16-bit");
}

// Resets all pacing state along with the device: writing begins at position 0, the mix-ahead may
// not grow during the first second, and the first regular adjustment is due after 20 seconds.
// SetMode and SetSampleRate come through here too when they restart the output.
void Dac::StartOutput() {
    if (sStarted) return;
    sFadeInPending = true;
    mWritePosition = 0;
    const double now = GetSystem()->GetTime();
    mNextAdjustmentTime = now + 20.0;
    // More milliseconds than the half-second buffer can hold, so the first margin measured
    // replaces it.
    mSmallestMargin = 1000.0f;
    mIncreaseAllowedTime = now + 1.0;
    // For five passes of the thread loop silence is written in place of mixed sound.
    mWarmUpCount = 5;
    if (sProcessingMode == PROCESSINGMODE_REALTIME) DeviceStart();
    // Set last, once the buffers or the silent clock are in place.
    sStarted = true;
}

void Dac::StopOutput() {
    if (!sStarted) return;
    sStarted = false;
    if (sProcessingMode == PROCESSINGMODE_REALTIME) ReleaseAll();
}

// Must be called with the System lock held. The mode query is answered at once in the caller's
// struct; the other events are only queued, so their effect shows after the command has run.
void Dac::EventEvent(int event, void* params) {
    QVA_REQUIRE_LOCK(GetSystem(), "qv::audio::core::Dac::EventEvent");
    switch (event) {
        case EVENT_ENUMERATEMODE: {
            auto* p = static_cast<EnumerateModeParams*>(params);
            // The fraction is cut off, and a mode outside 0 to 5 counts as stereo: asking for 7
            // returns the name "Stereo" and whether stereo is supported.
            int mode = int(p->mode);
            if (mode < 0 || mode > 5) mode = MODE_STEREO;
            // Points at a static string, which the caller must not free.
            p->pModeName = kModeNames[mode];
            p->isSupported = 0.0f;
            for (int i = 0; i < sNumSupportedModes; ++i)
                if (sSupportedModes[i] == mode) p->isSupported = 1.0f;
            break;
        }
        case EVENT_SETMODE:
            PostCommand(this, &SetModeCommand, static_cast<SetModeParams*>(params)->mode);
            break;
        case EVENT_SETSAMPLERATE:
            PostCommand(this, &SetSampleRateCommand, static_cast<SetSampleRateParams*>(params)->sampleRate);
            break;
        case EVENT_START:
            PostCommand(this, &StartCommand, NoPayload{});
            break;
        case EVENT_STOP:
            PostCommand(this, &StopCommand, NoPayload{});
            break;
        default:
            break;
    }
}

// Takes the requested mode or the next smaller one the device supports. If quad is asked for and
// only mono and stereo are supported, the search starts at index 1, passes over quad and settles
// on stereo with 2 channels. A mode not in the fallback list, such as 7.1, starts from 5.1. If
// nothing from the start point down is supported, the current mode stays.
void Dac::SetMode(int mode) {
    if (sNumSupportedModes == 0) {
        SetAttributeFloatNow(ATTRIBUTE_GETMODE, float(MODE_STEREO));
        sOutputChannels = 2;
        return;
    }
    static const int kFallback[4] = {MODE_5POINT1, MODE_QUAD, MODE_STEREO, MODE_MONO};
    int start = 0;
    for (int i = 0; i < 4; ++i)
        if (kFallback[i] == mode) start = i;
    for (int i = start; i < 4; ++i) {
        bool supported = false;
        for (int k = 0; k < sNumSupportedModes; ++k) supported |= sSupportedModes[k] == kFallback[i];
        if (!supported) continue;
        SetAttributeFloatNow(ATTRIBUTE_GETMODE, float(kFallback[i]));
        sOutputChannels = kModeChannels[kFallback[i]];
        // The channel count is fixed when the device buffers are created, so output that is
        // already playing has to be restarted.
        if (sStarted) {
            StopOutput();
            StartOutput();
        }
        return;
    }
}

// With all five rates supported, a request for 30000 gives 32000, and 96000 gives 48000 because
// nothing reaches it. The attribute and the System's rate are changed together, since the mixing
// code reads the attribute and the latency is computed from the System's rate.
void Dac::SetSampleRate(float rate) {
    if (sNumSupportedRates == 0) return;
    float chosen = sSupportedRates[sNumSupportedRates - 1];
    for (int i = 0; i < sNumSupportedRates; ++i)
        if (sSupportedRates[i] >= rate) {
            chosen = sSupportedRates[i];
            break;
        }
    SetAttributeFloatNow(ATTRIBUTE_GETSAMPLERATE, chosen);
    GetSystem()->SetSampleRate(chosen);
    if (sStarted) {
        StopOutput();
        StartOutput();
    }
}

// The payload type named here has to match the one EventEvent posted, a float for this command,
// because it determines both how the record is read and the size returned.
uint32_t Dac::SetModeCommand(CommandRecord* record) {
    auto* c = CommandOf<float>(record);
    // A replaced Dac's queued commands leave the live one's output alone.
    if (c->plugIn == sInstance) static_cast<Dac*>(c->plugIn)->SetMode(int(c->payload));
    return CommandSize<float>();
}

uint32_t Dac::SetSampleRateCommand(CommandRecord* record) {
    auto* c = CommandOf<float>(record);
    if (c->plugIn == sInstance) static_cast<Dac*>(c->plugIn)->SetSampleRate(c->payload);
    return CommandSize<float>();
}

// A start while already started is ignored. The monitor is begun here because ThreadLoop skipped
// its own Begin for this pass, output still being off, but will call End once it sees sStarted
// set.
uint32_t Dac::StartCommand(CommandRecord* record) {
    auto* dac = static_cast<Dac*>(CommandOf<NoPayload>(record)->plugIn);
    if (!sStarted && dac == sInstance) {
        dac->StartOutput();
        sMonitor->Reset();
        sMonitor->Begin();
    }
    return CommandSize<NoPayload>();
}

// Updates the monitor here because ThreadLoop no longer calls End for this pass once sStarted is
// false.
uint32_t Dac::StopCommand(CommandRecord* record) {
    auto* dac = static_cast<Dac*>(CommandOf<NoPayload>(record)->plugIn);
    if (sStarted && dac == sInstance) {
        dac->StopOutput();
        sMonitor->Update();
    }
    return CommandSize<NoPayload>();
}

// The exchange succeeds only for the live Dac, which then shuts down the shared state; a replaced
// one must leave that to its successor. Clearing sRunning and the live generation is what makes
// ThreadLoop leave without touching this object again.
void Dac::ReleaseEvent() {
    PlugIn::ReleaseEvent();
    Dac* self = this;
    if (sInstance.compare_exchange_strong(self, nullptr)) {
        sRunning = false;
        sLiveGeneration = 0;
        GetSystem()->GetOutputThreadWord()->store(0, std::memory_order_relaxed);
        StopOutput();
    } else {
        // A replaced Dac: the live one owns the shared state; only its own device goes.
        uint32_t mine = mGeneration;
        // Withdraws this Dac's claim if it is still there, so the departing thread does not
        // release the device through an object that is gone. Comparing first keeps another Dac's
        // claim in place.
        sRetiredGeneration.compare_exchange_strong(mine, 0);
        ReleaseAll();
    }
    if (mpMixer != nullptr) {
        // The mixer was built with placement new in memory from the System, so it is destroyed
        // explicitly before the memory is freed.
        mpMixer->~Mixer();
        GetSystem()->Free(mpMixer);
        mpMixer = nullptr;
    }
}

// Returns how many samples to mix now, in whole frames, or 0 when nothing is due. Silent output
// follows the wall clock; device output follows the buffer's write cursor plus the current
// mix-ahead.
int Dac::SamplesToMix() {
    if (!sStarted) return 0;
    const float rate = AttributeFloat(ATTRIBUTE_GETSAMPLERATE);
    if (mSilent) {
        // One second at 48000 Hz gives a target of 48000 samples, less what has already been
        // counted. The mask cuts this down to whole frames, which relies on the frame size being a
        // power of two; the remainder stays due for a later pass.
        const double target = double(NowMs() - mSilentStartTime) * rate * 0.001;
        int n = int(target - mSilentSamples);
        if (n < 0) n = 0;
        return n & ~(MIXER_FRAME_SIZE - 1);
    }
    System* system = GetSystem();
    QVA_CHECK(system, mpPcSecondaryBuffer != nullptr, "mpPcSecondaryBuffer", "qv::audio::core::Dac - no device buffer");
    if (mpPcSecondaryBuffer == nullptr) return 0;
    uint32_t play = 0, write = 0;
    CheckResult(system, mpPcSecondaryBuffer->GetCurrentPosition(&play, &write));
    const int writeSample = int(write / mPcMixBlockAlign);
    // DirectSound reports its cursors in bytes, hence the division above. With 30 ms at 48000 Hz
    // the target lies about 1440 samples past the write cursor, then is rounded up to a frame
    // boundary and wrapped into the buffer.
    int target = int(AlignUp(uint32_t(writeSample + int(mPcMixAheadMs * 0.001f * rate)), MIXER_FRAME_SIZE));
    if (target >= mBufferLength) target -= mBufferLength;
    const int d = target - mWritePosition;
    int samples = 0;
    // Distances past half the buffer mean that one side has wrapped. Take a length of 24000:
    // target 23000 with the writer at 100 gives 22900, so the writer is already ahead and nothing
    // is due. Target 1000 with the writer at 23000 gives -22000, so 1000 samples to the end plus
    // 1000 from the start are due.
    if (d >= 0 && d <= mHalfBufferLength) samples = d;
    else if (d > mHalfBufferLength || (d > -mHalfBufferLength && d < 0)) samples = 0;
    else samples = (mBufferLength - mWritePosition) + target;
    QVA_CHECK(system, samples >= 0, "samplesToMix >= 0", "qv::audio::core::Dac - negative sample count");
    if (samples < 0) samples = 0;
    // The samples written but not yet played. With the writer at 500, the play cursor at 23500 and
    // a length of 24000, the raw -23000 becomes 1000, about 21 ms at 48000 Hz.
    int distance = mWritePosition - int(play / mPcMixBlockAlign);
    if (distance < 0) distance += mBufferLength;
    SetAttributeFloatNow(ATTRIBUTE_GETLATENCY, float(distance) / system->GetSampleRate());
    return samples;
}

// Mixes one frame of the System's voices. The time is read before AdvanceTime moves it on, so the
// mixer sees the time at which this frame starts. A result of 0 makes FillFrame write silence.
int Dac::MixFrame() {
    System* system = GetSystem();
    sMonitor->Update();
    sFrameInfo.time = system->GetTime();
    sFrameInfo.voices = system->GetVoiceList();
    sFrameInfo.numVoices = system->GetNumVoices();
    sFrameInfo.outputSampleRate = AttributeFloat(ATTRIBUTE_GETSAMPLERATE);
    sFrameInfo.checks = system->IsDebugFeatureEnabled(DEBUGFEATURE_MIXERCHECKS);
    const int result = mpMixer->Process(&sFrameInfo);
    system->SetMixCycles(mpMixer->GetCycles());
    system->AdvanceTime();
    sMonitor->Begin();
    return result;
}

// Turns the mixer's buffer into 16-bit interleaved samples at the destination, which must hold one
// full frame of the device's block size.
void Dac::FillFrame(int16_t* destination, int mixed) {
    const int channels = sOutputChannels;
    const size_t bytes = size_t(MIXER_FRAME_SIZE) * mPcMixBlockAlign;
    if (!mixed) {
        std::memset(destination, 0, bytes);
        return;
    }
    System* system = GetSystem();
    // The mix has six channels. Folding down writes into the mixer's output buffer, and the swap
    // then makes that the input buffer, which is where ReorderWave reads; without the swap it
    // would take the unfolded channels.
    if (channels != 6) {
        float* src[6];
        float* dst[6];
        for (int c = 0; c < 6; ++c) src[c] = mpMixer->GetInputBuffer()->GetChannel(c);
        for (int c = 0; c < channels; ++c) dst[c] = mpMixer->GetOutputBuffer()->GetChannel(c);
        FoldDownCopy(dst, src, 1.0f, unsigned(channels), 6, MIXER_FRAME_SIZE, system);
        mpMixer->SwapBuffers();
    }
    ReorderWave(sInterleave, mpMixer->GetInputBuffer(), channels, MIXER_FRAME_SIZE, system);
    // Limits the samples to the range -1 to 1 before they are converted to 16 bits.
    ClipFloats(sInterleave, -1.0f, 1.0f, MIXER_FRAME_SIZE * channels);
    // Ramps up the first 128 samples of each channel: the gain is 0 at sample 0, 0.5 at 64 and
    // about 0.99 at 127. Unmixed frames return earlier, so the flag outlasts the warm-up and the
    // ramp falls on the first mixed sound.
    if (sFadeInPending) {
        for (int k = 0; k < 128; ++k)
            for (int c = 0; c < channels; ++c) sInterleave[k * channels + c] *= float(k) / 128.0f;
        sFadeInPending = false;
    }
    FloatsTo16(destination, sInterleave, MIXER_FRAME_SIZE * channels);
}

// Tunes the mix-ahead by how close the device's write cursor has come to the place where this pass
// began writing. A late pass raises it at once; a comfortable margin over 20 seconds lowers it.
void Dac::AdaptMixAhead(int startPosition) {
    System* system = GetSystem();
    uint32_t play = 0, write = 0;
    CheckResult(system, mpPcSecondaryBuffer->GetCurrentPosition(&play, &write));
    const float rate = AttributeFloat(ATTRIBUTE_GETSAMPLERATE);
    const int writeSample = int(write / mPcMixBlockAlign);
    // Undoes a wrap between the two positions. With a length of 24000, a cursor at 23500 and a
    // start at 300, the start becomes 24300 and the margin 800 samples, about 17 ms at 48000 Hz.
    if (writeSample >= startPosition + mHalfBufferLength) startPosition += mBufferLength;
    const double now = system->GetTime();
    // Less than about 10 ms of room counts as late, which is 480 samples at 48000 Hz. The
    // mix-ahead then grows by a tenth, from 30 to 33 ms for example, and the 20-second window
    // starts afresh.
    if (writeSample + int(rate * 0.01f) >= startPosition) {
        if (now > mIncreaseAllowedTime) mPcMixAheadMs *= 1.1f;
        mNextAdjustmentTime = now + 20.0;
        mSmallestMargin = 1000.0f;
    } else {
        const float margin = float(startPosition - writeSample) * 1000.0f / rate;
        if (margin < mSmallestMargin) mSmallestMargin = margin;
        if (now >= mNextAdjustmentTime) {
            mNextAdjustmentTime = now + 20.0;
            // Gives back half of what exceeds 10 ms: a smallest margin of 20 ms takes 5 ms off, so
            // 30 becomes 25. The result is held at the lower bound.
            if (mSmallestMargin > 15.0f && mSmallestMargin < 500.0f) {
                mPcMixAheadMs -= (mSmallestMargin - 10.0f) / 2.0f;
                if (mPcMixAheadMs < PC_MIN_MIXAHEAD_MS) mPcMixAheadMs = PC_MIN_MIXAHEAD_MS;
            }
            if (mSmallestMargin < 10.0f) mPcMixAheadMs += 10.0f - mSmallestMargin;
            mSmallestMargin = 1000.0f;
            QVA_CHECK(system, mPcMixAheadMs >= PC_MIN_MIXAHEAD_MS, "mPcMixAheadMs >= PC_MIN_MIXAHEAD_MS",
                      "qv::audio::core::Dac - mix-ahead below its minimum");
        }
    }
    // Applies to both branches, so repeated late passes cannot push the target past the upper
    // bound.
    if (mPcMixAheadMs > PC_MAX_MIXAHEAD_MS) mPcMixAheadMs = PC_MAX_MIXAHEAD_MS;
}

// The processing mutex is held for the whole loop, sleeps included. The thread of a newer Dac
// therefore waits at this lock until the older one has left, and two threads do not mix at once.
int32_t Dac::ThreadLoop(void* context) {
    const uint32_t generation = uint32_t(reinterpret_cast<uintptr_t>(context));
    System* system = System::GetInstance();
    // Frames run only on the holder of the processing mutex, and only a frame
    // releases a Dac: the Dac found here lives until one of this thread's own
    // frames releases it.
    system->GetProcessingMutex()->Lock();
    // The System lock keeps the three values consistent while they are read together. It is taken
    // after the processing mutex, and that order matters wherever both are needed.
    system->Lock();
    Dac* dac = sRunning && sLiveGeneration == generation ? sInstance.load() : nullptr;
    system->Unlock();
    // The Dac was released or replaced before this thread got going, so there is nothing it may
    // touch.
    if (dac == nullptr) {
        system->GetProcessingMutex()->Unlock();
        return 0;
    }
    Profiler* profiler = sProfiler;
    uint32_t wake = NowMs();
    dac->mLoopTime = wake;
    bool leave = false;
    while (sRunning && !leave && sLiveGeneration == generation) {
        profiler->Begin();
        if (sStarted) {
            sMonitor->Begin();
            dac->mPreviousLoopTime = dac->mLoopTime;
            dac->mLoopTime = NowMs();
            int n = dac->SamplesToMix();
            const int startPosition = dac->mWritePosition;
            while (n >= 1) {
                // Runs before each mixed frame and may carry out queued commands, including the
                // release of this Dac. That is why the generation is checked before `dac` is used
                // again.
                system->ProcessFrame();
                if (!sRunning || sLiveGeneration != generation) {
                    leave = true;  // released or replaced: `dac` may be gone
                    break;
                }
                // A stop carried out in that frame has released the device buffer, so nothing more
                // may be written in this pass.
                if (!sStarted) break;
                // Warm-up frames skip MixFrame altogether, so the System's time is not advanced by
                // them.
                const int mixed = dac->mWarmUpCount > 0 ? 0 : dac->MixFrame();
                if (dac->mSilent) {
                    dac->mSilentSamples += MIXER_FRAME_SIZE;
                } else {
                    void *p1 = nullptr, *p2 = nullptr;
                    uint32_t n1 = 0, n2 = 0;
                    const uint32_t bytes = uint32_t(MIXER_FRAME_SIZE) * dac->mPcMixBlockAlign;
                    const int locked = dac->mpPcSecondaryBuffer->Lock(uint32_t(dac->mWritePosition) * dac->mPcMixBlockAlign,
                                                                       bytes, &p1, &n1, &p2, &n2, 0);
                    CheckResult(system, locked);
                    QVA_CHECK(system, n1 == bytes, "bufferLength==(DWORD)(MIXER_FRAME_SIZE * mPcMixBlockAlign)",
                              "qv::audio::core::Dac - a frame lock must be one region");
                    // After a failed lock the frame is left out, but the write position below
                    // still moves on, so the pacing stays in step.
                    if (locked >= 0 && n1 == bytes) {
                        dac->FillFrame(static_cast<int16_t*>(p1), mixed);
                        CheckResult(system, dac->mpPcSecondaryBuffer->Unlock(p1, n1, nullptr, 0));
                    }
                }
                dac->mWritePosition += MIXER_FRAME_SIZE;
                if (dac->mWritePosition >= dac->mBufferLength && !dac->mSilent) dac->mWritePosition = 0;
                n -= MIXER_FRAME_SIZE;
            }
            if (leave) break;
            // Without a device buffer there is no cursor to measure, so silent or stopped output
            // is left out.
            if (sStarted && !dac->mSilent) dac->AdaptMixAhead(startPosition);
            // Counts passes of the outer loop, not frames, so one warm-up pass can write several
            // frames of silence or none.
            if (dac->mWarmUpCount > 0) --dac->mWarmUpCount;
        } else {
            // Frames go on while output is off, since a queued start is carried out through them.
            system->ProcessFrame();
            if (!sRunning || sLiveGeneration != generation) break;
        }
        // The schedule is absolute: each pass moves the wake time on by 10 ms, so a pass that took
        // 4 ms sleeps for 6. A thread that has fallen behind gets a negative value and sleeps 1 ms
        // per pass until it has caught up.
        wake += 10;
        int sleepMs = int(wake - NowMs());
        if (sleepMs < 0 || sleepMs > 200) sleepMs = 1;
        if (sStarted) sMonitor->End();
        profiler->End();
        Vy::Thread::Sleep(Vy::Thread::ThreadTime(sleepMs));
    }
    // A replaced Dac that is still alive stops its device here, on the thread
    // that wrote to it; a released one has done so already.
    uint32_t mine = generation;
    // Succeeds only if a newer Dac took over and the old one has not been released since;
    // ReleaseEvent clears the same word, so `dac` is not touched once it is gone.
    if (sRetiredGeneration.compare_exchange_strong(mine, 0)) dac->ReleaseAll();
    system->GetProcessingMutex()->Unlock();
    return 0;
}

// Mixes one frame per call on the calling thread, under the same processing mutex as ThreadLoop.
// The result stays in the mixer, as no device is written.
void Dac::OfflineModeMixFrame() {
    System* system = System::GetInstance();
    QVA_CHECK(system, sProcessingMode == PROCESSINGMODE_OFFLINE, "sProcessingMode == PROCESSINGMODE_OFFLINE",
              "Dac::OfflineModeMixFrame() is for ZURO automated testing. The Dac must first be set to offline mode via SetProcessingMode().");
    system->GetProcessingMutex()->Lock();
    if (sRunning) {
        sProfiler->Begin();
        if (sStarted) {
            sMonitor->Begin();
            system->ProcessFrame();
            // The frame just processed may have stopped, released or replaced the Dac, so the
            // state and the instance are read again before mixing.
            if (Dac* live = sInstance; sRunning && sStarted && live != nullptr) live->MixFrame();
            if (sRunning && sStarted) sMonitor->End();
        } else {
            system->ProcessFrame();
        }
        if (sRunning) sProfiler->End();
    }
    system->GetProcessingMutex()->Unlock();
}

}  // namespace qv::audio::plugins
