// Voice creation, release, priorities, expulsion and the decay accounting.
#include "engine/audio/core/voice.h"

#include <cstring>
#include <new>

#include "engine/audio/core/mixer.h"
#include "engine/audio/core/plugin.h"
#include "engine/audio/core/plugin_registry.h"
#include "engine/audio/core/system.h"

namespace qv::audio::core {
namespace {

// Builds a voice and its plug-ins in one block of memory and moves it between the System's
// stage-sorted list and the list of expelled voices. Insertion, release and priority changes are
// posted as commands, take effect inside ProcessFrame, and return the size of their record. A
// voice that begins to decay is fed silence by DecayTail, which counts the samples produced, until
// RunDecayCheck sees the target reached and expels it. Expelled voices keep their memory until
// they are released. The System lock guards both lists.
struct VoiceCommand {
    CommandRecord record;
    Voice* voice;
};
struct PriorityCommand {
    CommandRecord record;
    Voice* voice;
    float priority;
};
// Records keep 8-byte multiples so every record's function pointer is aligned.
static_assert(sizeof(VoiceCommand) % 8 == 0 && sizeof(PriorityCommand) % 8 == 0);

// Values up to 127 stand for exactly that many channels, so 0 matches a plug-in with no input. Any
// other value not handled here clears `valid`, which lets the caller tell a bad map entry from a
// mere mismatch.
bool MatchesCount(uint8_t spec, int n, bool* valid) {
    *valid = true;
    if (spec <= 127) return n == spec;
    if (spec == CHANNELMAP_ANY) return n > 0;
    if (spec == CHANNELMAP_1246) return n == 1 || n == 2 || n == 4 || n == 6;
    *valid = false;
    return false;
}

// A previous type of 5 means that no plug-in has come yet. Input types must rise along the chain,
// though INPUT_PROCESS may repeat, and once a standard plug-in has come only standard ones may
// follow. Violations are reported and nothing is refused.
void CheckOrder(System* system, int previous, int current) {
    if (previous == 5) {
        QVA_CHECK(system, current == PLUGINTYPE_INPUT_SOURCE || current == PLUGINTYPE_STANDARD,
                  "currentType==PLUGINTYPE_STANDARD", "Invalid PlugIn order!");
    } else if (previous == PLUGINTYPE_STANDARD) {
        QVA_CHECK(system, current == PLUGINTYPE_STANDARD, "currentType==PLUGINTYPE_STANDARD",
                  "Input Plugins are not allowed to follow Standard PlugIns!");
    } else if (previous <= PLUGINTYPE_INPUT_2) {
        QVA_CHECK(system, current == PLUGINTYPE_STANDARD || current > previous, "currentType > previousTypeDebug",
                  "Invalid Input PlugIn order!");
    } else {
        QVA_CHECK(system, previous == PLUGINTYPE_INPUT_PROCESS, "previousTypeDebug==PLUGINTYPE_INPUT_PROCESS",
                  "Invalid PlugIn order!");
        QVA_CHECK(system, current == PLUGINTYPE_INPUT_PROCESS || current == PLUGINTYPE_STANDARD,
                  "currentType==PLUGINTYPE_STANDARD", "Invalid PlugIn order!");
    }
}

}  // namespace

// The map is a row of input/output pairs, and one pair that fits on both sides is enough. For 1
// channel in and 2 out, the pair ANY, SAME matches the input but fails on 2 == 1, and a following
// pair 1, 2 then gives true.
bool IsChannelMapSupported(PlugInRegistry*, const uint8_t* map, int inputChannels, int outputChannels) {
    System* system = System::GetInstance();
    for (; map[0] != CHANNELMAP_END; map += 2) {
        bool valid;
        const bool inMatch = MatchesCount(map[0], inputChannels, &valid);
        if (!valid) ReportFailure(system, "0", "Invalid input entry in Channelmap!", __FILE__, __LINE__);
        if (!inMatch) continue;
        bool outMatch;
        // SAME has a meaning for outputs alone, so it is handled here and not in MatchesCount.
        if (map[1] == CHANNELMAP_SAME) {
            outMatch = outputChannels == inputChannels;
        } else {
            outMatch = MatchesCount(map[1], outputChannels, &valid);
            if (!valid) ReportFailure(system, "0", "Invalid output entry in Channelmap!", __FILE__, __LINE__);
        }
        if (outMatch) return true;
    }
    return false;
}

// Works in two passes: the first validates the configs and adds up the size, the second builds the
// plug-ins in the block. The caller's pPlugInPtrs are filled on success only. The voice returned
// is not in the list yet; the next frame's commands put it there.
Voice* Voice::CreateInstance(int processingStage, int numPlugIns, const PlugInConfig* pPlugInConfigs,
                             PlugIn** pPlugInPtrs, System* system) {
    QVA_REQUIRE_LOCK(system, "qv::audio::core::Voice::CreateInstance");
    QVA_CHECK(system, processingStage >= PROCESSINGSTAGE_SOURCEVOICE && processingStage <= PROCESSINGSTAGE_MASTERINGVOICE,
              "processingStage >= PROCESSINGSTAGE_SOURCEVOICE && processingStage <= PROCESSINGSTAGE_MASTERINGVOICE",
              "qv::audio::core::Voice::CreateInstance() - processingStage must be in the range of 0 to 255.");
    QVA_CHECK(system, numPlugIns >= 1, "numPlugIns >= 1", "qv::audio::core::Voice::CreateInstance() - A Voice must contain at least one PlugIn.");
    QVA_CHECK(system, pPlugInConfigs != nullptr, "pPlugInConfigs", "qv::audio::core::Voice::CreateInstance() - A pPlugInConfig list must be provided.");
    QVA_CHECK(system, pPlugInPtrs != nullptr, "pPlugInPtrs", "qv::audio::core::Voice::CreateInstance() - A pPlugInPtrs pointer must be provided.");
    // The checks report; what cannot be built is refused.
    if (numPlugIns < 1 || numPlugIns > 255 || pPlugInConfigs == nullptr || pPlugInPtrs == nullptr) return nullptr;

    // The order and alignments added up here must match the carving further down: pointer array,
    // function table at 8, then each instance at 16. If one side changes alone, the last plug-in
    // can run past the block.
    uintptr_t size = sizeof(Voice) + sizeof(PlugIn*) * size_t(numPlugIns);
    AddAlignedSize(size, sizeof(PlugInFunctions) * size_t(numPlugIns), 8);
    // The first plug-in is checked as having 0 inputs; after that each one takes the output count
    // of the one before it.
    int previousChannels = 0;
    int previousType = 5;
    const bool checks = system->IsDebugFeatureEnabled(DEBUGFEATURE_CHANNELCHECKS);
    for (int k = 0; k < numPlugIns; ++k) {
        const PlugInConfig& config = pPlugInConfigs[k];
        QVA_CHECK(system, config.plugInHandle != nullptr, "pPlugInConfig->plugInHandle",
                  "qv::audio::core::Voice::CreateInstance() - Invalid PlugInConfig.plugInHandle.");
        if (config.plugInHandle == nullptr) return nullptr;
        const PlugInDescRunTime* desc = config.plugInHandle;
        // These checks depend on the debug feature and only report, so creation goes on with the
        // channels as given.
        if (checks) {
            if (!IsChannelMapSupported(system->GetPlugInRegistry(), desc->channelMap, previousChannels,
                                       config.numOutputChannels)) {
                char info[512];
                std::snprintf(info, sizeof info,
                              "qv::audio::core::Voice::CreateInstance() - The %s PlugIn does not support the input or output channels specified in the qv::audio::core::PlugInConfig. If the channels specified are correct the PlugIn may be inserted at an incorrect position in the list.",
                              desc->name);
                ReportFailure(system, "0", info, __FILE__, __LINE__);
            }
            CheckOrder(system, previousType, desc->type);
        }
        previousType = desc->type;
        AddAlignedSize(size, uintptr_t(desc->sizeFunction(&config)), 16);
        previousChannels = config.numOutputChannels;
    }

    // The sizes were added up from offset 0 but are carved from real addresses; the two agree
    // because the block itself starts on a multiple of 16.
    void* memory = system->Alloc(int(size), "qv::audio::core::Voice", 16);
    if (memory == nullptr) return nullptr;
    auto* voice = new (memory) Voice();
    voice->mpSystem = system;
    voice->mCost.Reset(51200.0f);
    voice->mCreationFrame = system->GetFrameCount();
    voice->mAllocationSize = int32_t(size);
    voice->mNumPlugIns = uint8_t(numPlugIns);
    voice->mProcessingStage = uint8_t(processingStage);
    PlugIn** plugIns = voice->PlugIns();
    // ReleaseImmediate skips null entries, so a voice that fails halfway destroys just the
    // plug-ins that were made.
    for (int k = 0; k < numPlugIns; ++k) plugIns[k] = nullptr;
    uintptr_t cursor = reinterpret_cast<uintptr_t>(plugIns + numPlugIns);
    CarveAligned(voice->mpPlugInFunctions, cursor, sizeof(PlugInFunctions) * size_t(numPlugIns), 8);
    // 255 means that there is no input plug-in. It cannot be a real index, since at most 255
    // plug-ins are accepted and the last index is then 254.
    voice->mLastInputIndex = 255;

    // Plug-ins post commands for themselves while they are made (a SubMix
    // asks to be listed by name). When the voice fails, they go with it: a
    // command left behind would run on freed memory at the next frame.
    const uint32_t commandMark = system->GetCommandIndex();
    previousChannels = 0;
    for (int k = 0; k < numPlugIns; ++k) {
        const PlugInConfig& config = pPlugInConfigs[k];
        PlugInDescRunTime* desc = config.plugInHandle;
        if (desc->type <= PLUGINTYPE_INPUT_PROCESS) voice->mLastInputIndex = uint8_t(k);
        const int instanceSize = desc->sizeFunction(&config);
        voice->mpPlugInFunctions[k].instanceSize = uint16_t(instanceSize);
        void* at;
        CarveAligned(at, cursor, uintptr_t(instanceSize), 16);
        PlugIn* plugIn = PlugIn::CreateInstance(at, voice, desc, &config, uint8_t(previousChannels));
        if (plugIn == nullptr) {
            // Released first and discarded second, so that commands posted by the plug-ins'
            // ReleaseEvent are dropped too. The lock is held across both, so no frame can run them
            // in between.
            voice->ReleaseImmediate(true);
            system->DiscardCommandsFrom(commandMark);
            return nullptr;
        }
        plugIns[k] = plugIn;
        voice->mpPlugInFunctions[k].process = desc->processFunction;
        voice->mpPlugInFunctions[k].preProcess = desc->preProcessFunction;
        previousChannels = config.numOutputChannels;
    }
    for (int k = 0; k < numPlugIns; ++k) pPlugInPtrs[k] = plugIns[k];
    // Posted last, so the commands that the plug-ins posted while being made run before the voice
    // is listed.
    system->QueueCommand(&InsertCommand, voice);
    return voice;
}

// If the list cannot grow, the voice goes to the expelled list instead. It thus stays in one of
// the two lists, which is where ReleaseImmediate and VoiceIterator look for it.
uint32_t Voice::InsertCommand(CommandRecord* record) {
    Voice* voice = reinterpret_cast<VoiceCommand*>(record)->voice;
    if (!voice->mpSystem->InsertVoice(voice, voice->mAllocationSize)) {
        voice->mState = VOICESTATE_EXPELLED;
        voice->mExpelCause = EXPEL_LISTALLOC;
        voice->mpSystem->GetExpelledVoices().PushFront(&voice->mListNode);
    }
    return sizeof(VoiceCommand);
}

bool System::InsertVoice(Voice* voice, int32_t allocationSize) {
    if (mNumVoices >= mVoiceListCapacity) {
        // Capacity grows in steps of 32: 0, 32, 64. The old array is kept until the new one is
        // filled, so a failed allocation leaves the list as it was.
        const int capacity = mVoiceListCapacity + 32;
        auto* nodes = static_cast<VoiceListNode*>(
            Alloc(int(sizeof(VoiceListNode)) * capacity, "qv::audio::core::System::mpVoiceListNodes", 16));
        if (nodes == nullptr) return false;
        if (mNumVoices != 0) std::memcpy(nodes, mpVoiceListNodes, sizeof(VoiceListNode) * mNumVoices);
        Free(mpVoiceListNodes);
        mpVoiceListNodes = nodes;
        mVoiceListCapacity = uint16_t(capacity);
    }
    // The search stops at the first stage that is not lower, so a new voice goes ahead of its
    // equals: with stages 0, 10, 10, 255 a new 10 lands at index 1.
    int at = 0;
    while (at < mNumVoices && mpVoiceListNodes[at].voice->GetProcessingStage() < voice->GetProcessingStage()) ++at;
    std::memmove(&mpVoiceListNodes[at + 1], &mpVoiceListNodes[at], sizeof(VoiceListNode) * size_t(mNumVoices - at));
    mpVoiceListNodes[at] = VoiceListNode{voice, allocationSize};
    ++mNumVoices;
    return true;
}

// Closes the gap and keeps the stage order. False means that the voice was not in the sorted list,
// which ReleaseImmediate takes to mean that it is expelled.
bool System::RemoveVoice(Voice* voice) {
    for (int i = 0; i < mNumVoices; ++i) {
        if (mpVoiceListNodes[i].voice != voice) continue;
        std::memmove(&mpVoiceListNodes[i], &mpVoiceListNodes[i + 1], sizeof(VoiceListNode) * size_t(mNumVoices - i - 1));
        --mNumVoices;
        return true;
    }
    return false;
}

// The voice stays valid until the next frame runs the command. Commands posted for it earlier run
// first; nothing may be posted for it afterwards, as it would run on freed memory.
void Voice::Release() {
    QVA_REQUIRE_LOCK(mpSystem, "qv::audio::core::Voice::Release");
    mpSystem->QueueCommand(&ReleaseCommand, this);
}

uint32_t Voice::ReleaseCommand(CommandRecord* record) {
    reinterpret_cast<VoiceCommand*>(record)->voice->ReleaseImmediate(false);
    return sizeof(VoiceCommand);
}

// The plug-ins live inside the voice's block, so their destructors are called by hand and a single
// Free returns everything.
void Voice::ReleaseImmediate(bool creationFailed) {
    // Copied out because the voice is already destroyed when Free is called.
    System* system = mpSystem;
    if (!creationFailed && !system->IsExecutingCommands())
        ReportNotFromCommandQueue("qv::audio::core::Voice::ReleaseImmediate", __FILE__, __LINE__, system);
    PlugIn** plugIns = PlugIns();
    for (int k = 0; k < mNumPlugIns; ++k) {
        if (plugIns[k] == nullptr) continue;
        plugIns[k]->ReleaseEvent();
        plugIns[k]->~PlugIn();
    }
    // A voice whose creation failed was never put into a list, so there is nothing to unlink.
    if (!creationFailed && !system->RemoveVoice(this)) system->GetExpelledVoices().Remove(&mListNode);
    this->~Voice();
    system->Free(this);
}

// Takes effect with the next frame's commands. Of several changes posted in one frame the last one
// wins, and one that finds no room in the buffer is dropped.
void Voice::SetPriority(float priority) {
    QVA_REQUIRE_LOCK(mpSystem, "qv::audio::core::Voice::SetPriority");
    auto* command = static_cast<PriorityCommand*>(mpSystem->GetCommandSlot(sizeof(PriorityCommand)));
    if (command == nullptr) return;
    command->record.execute = &SetPriorityHandler;
    command->voice = this;
    command->priority = priority;
}

uint32_t Voice::SetPriorityHandler(CommandRecord* record) {
    auto* command = reinterpret_cast<PriorityCommand*>(record);
    command->voice->mPriority = command->priority;
    return sizeof(PriorityCommand);
}

float Voice::GetLatency() {
    QVA_REQUIRE_LOCK(mpSystem, "qv::audio::core::Voice::GetLatency");
    float samples = 0.0f;
    // The count starts at the second plug-in, so the first one's latency is left out. Latencies of
    // 100, 480 and 960 samples at 48000 Hz give 1440 / 48000 = 0.03 seconds.
    for (int k = 1; k < mNumPlugIns; ++k) samples += PlugIns()[k]->GetLatencyInSamples();
    const float rate = mpSystem->GetSampleRate();
    // The sample rate is 0 until it has been set, and the result is then 0 instead of a division
    // by zero.
    return rate > 0.0f ? samples / rate : 0.0f;
}

float Voice::GetDecayTime() {
    QVA_REQUIRE_LOCK(mpSystem, "qv::audio::core::Voice::GetDecayTime");
    const float rate = mpSystem->GetSampleRate();
    return rate > 0.0f ? GetDecaySamples() / rate : 0.0f;
}

// Acts on a playing voice only, so a second call cannot restart the tail and an expelled voice
// cannot come back to life.
void Voice::BeginDecay() {
    if (mState != VOICESTATE_PLAYING) return;
    mDecayTarget = GetDecaySamples();
    mState = VOICESTATE_DECAYING;
}

void Voice::Expel(int cause) {
    QVA_REQUIRE_LOCK(mpSystem, "qv::audio::core::Voice::Expel");
    // mListNode can be linked just once, so a repeated call must stop here before it reaches the
    // PushFront below.
    if (mState == VOICESTATE_EXPELLED) return;
    mState = VOICESTATE_EXPELLED;
    mExpelCause = uint8_t(cause);
    // An expelled voice is no longer mixed, so its cost and cycle counts are cleared, along with
    // those of its plug-ins.
    mCost.Reset(0.0f);
    mCycles = 0;
    PlugIn** plugIns = PlugIns();
    for (int k = 0; k < mNumPlugIns; ++k) {
        QVA_CHECK(mpSystem, plugIns[k] != nullptr, "mpPlugIns[i]", "qv::audio::core::Voice::Expel() - missing plug-in");
        if (plugIns[k] != nullptr) plugIns[k]->SetCycles(0);
    }
    const bool removed = mpSystem->RemoveVoice(this);
    QVA_CHECK(mpSystem, removed, "removed", "Expelled Voice Not found!");
    mpSystem->GetExpelledVoices().PushFront(&mListNode);
}

void Voice::RunDecayCheck(System* system) {
    // Walk backwards: an expelled voice leaves the list under the cursor.
    for (int i = system->GetNumVoices() - 1; i >= 0; --i) {
        if (i >= system->GetNumVoices()) continue;
        Voice* voice = system->GetVoiceList()[i].voice;
        if (voice->mState != VOICESTATE_DECAYING) continue;
        // The tail may grow while it plays out, so the target is raised to the present length but
        // not lowered.
        if (voice->GetDecaySamples() > voice->mDecayTarget) voice->mDecayTarget = voice->GetDecaySamples();
        // With a target of 4800 and buffers of 1024 samples, 4 buffers make 4096 and the voice
        // stays; the fifth makes 5120 and the next check expels it.
        if (voice->mDecayTarget <= voice->mDecayProduced) voice->Expel(EXPEL_DECAYDONE);
    }
}

// Supplies silence in place of input while the tail lasts. At the end it reports that no data is
// available but leaves the voice listed; RunDecayCheck takes it out under the lock.
int Voice::DecayTail(PlugIn* plugIn, int samples, Mixer* mixer) {
    if (GetDecaySamples() > mDecayTarget) mDecayTarget = GetDecaySamples();
    if (mDecayTarget <= mDecayProduced) {
        mNumPrimed = 0;
        return BUFFERSTATUS_UNAVAILABLE;
    }
    // Whole buffers are counted, so the total may pass the target by part of the last one.
    mDecayProduced += float(samples);
    SampleBuffer* in = mixer->GetInputBuffer();
    for (int c = 0; c < plugIn->GetOutputChannels(); ++c) std::memset(in->GetChannel(c), 0, sizeof(float) * size_t(samples));
    mixer->SetSrcNumSamples(samples);
    // The silence carries the plug-in's channels at the output rate.
    mixer->SetSrcNumChannels(plugIn->GetOutputChannels());
    mixer->SetSrcSampleRate(mixer->GetOutputSampleRate());
    return BUFFERSTATUS_AVAILABLE;
}

VoiceIterator::VoiceIterator(System* system) : mpSystem(system) {
    if (system->GetNumVoices() > 0) {
        mpVoice = system->GetVoiceList()[0].voice;
    } else {
        mIndex = -1;
        mpNode = system->GetExpelledVoices().First();
        mpVoice = mpNode != nullptr ? Voice::FromListNode(mpNode) : nullptr;
    }
}

// Goes through the sorted list and then the expelled one, with mIndex at -1 marking the second
// part. Two listed voices and one expelled give three voices and then null, which further calls
// repeat. Neither list may change during the walk, since the position is a bare index or node.
Voice* VoiceIterator::Next() {
    if (mIndex >= 0) {
        if (++mIndex < mpSystem->GetNumVoices()) return mpVoice = mpSystem->GetVoiceList()[mIndex].voice;
        mIndex = -1;
        mpNode = mpSystem->GetExpelledVoices().First();
    } else if (mpNode != nullptr) {
        mpNode = mpNode->next;
    }
    return mpVoice = (mpNode != nullptr ? Voice::FromListNode(mpNode) : nullptr);
}

}  // namespace qv::audio::core
