// A voice: an ordered chain of plug-ins mixed once per frame, all in one
// allocation (record, plug-in pointers, function records, instances). Game
// threads create and release voices inside the System lock; the voice list
// itself changes only in commands on the mixing thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "engine/audio/core/link_list.h"
#include "engine/audio/core/plugin_desc.h"

namespace qv::audio::core {

class System;
class PlugIn;
class PlugInRegistry;

constexpr int PROCESSINGSTAGE_SOURCEVOICE = 0;
constexpr int PROCESSINGSTAGE_MASTERINGVOICE = 255;

// A three-sample moving average (voice cost, load monitor overhead).
struct MovingAverage {
    float value = 0.0f;
    float sample[2] = {0.0f, 0.0f};
    int toggle = 0;
    void Add(float x) {
        const float third = 1.0f / 3.0f;
        value = x * third + sample[0] * third + sample[1] * third;
        sample[toggle] = x;
        toggle = 1 - toggle;
    }
    void Reset(float x) { value = sample[0] = sample[1] = x; }
};

struct PlugInFunctions {
    PlugInPreProcessFunction preProcess;
    PlugInProcessFunction process;
    uint16_t instanceSize;
};

enum VoiceState : uint8_t { VOICESTATE_PLAYING = 0, VOICESTATE_DECAYING = 1, VOICESTATE_EXPELLED = 2 };
enum ExpelCause : uint8_t { EXPEL_NONE = 0, EXPEL_LISTALLOC = 1, EXPEL_BUDGET = 2, EXPEL_DECAYDONE = 3 };

class Voice {
  public:
    static Voice* CreateInstance(int processingStage, int numPlugIns, const PlugInConfig* pPlugInConfigs,
                                 PlugIn** pPlugInPtrs, System* system);
    void Release();
    void ReleaseImmediate(bool creationFailed);
    void SetPriority(float priority);
    float GetPriority() const { return mPriority; }
    float GetLatency();
    float GetDecayTime();
    void SetName(const char* name) { mpName = name; }
    const char* GetName() const { return mpName; }
    void BeginDecay();
    bool IsExpelled() const { return mState == VOICESTATE_EXPELLED; }
    void Expel(int cause);
    int GetExpelCause() const { return mExpelCause; }
    int GetState() const { return mState; }

    float GetCost() const { return mCost.value; }
    void AddCost(float x) { mCost.Add(x); }
    void ResetCost(float x) { mCost.Reset(x); }
    void RaiseCost(float x) {
        if (mCost.value < x) mCost.Reset(x);
    }

    int GetProcessingStage() const { return mProcessingStage; }
    int GetNumPlugIns() const { return mNumPlugIns; }
    PlugIn* GetPlugIn(int i) const { return PlugIns()[i]; }
    uint32_t GetCreationFrame() const { return mCreationFrame; }
    // One writer at a time (the mixing thread, or the creator before the
    // voice mixes); game threads read the total.
    void AddDecaySamples(float delta) { mDecaySamples.store(GetDecaySamples() + delta, std::memory_order_relaxed); }
    float GetDecaySamples() const { return mDecaySamples.load(std::memory_order_relaxed); }

    static Voice* FromListNode(LinkNode* node) {
        return reinterpret_cast<Voice*>(reinterpret_cast<uint8_t*>(node) - offsetof(Voice, mListNode));
    }
    // The decay check of the frame cycle: voices whose decay ran out leave.
    static void RunDecayCheck(System* system);

  private:
    friend class Mixer;
    Voice() = default;
    PlugIn** PlugIns() const {
        return reinterpret_cast<PlugIn**>(const_cast<uint8_t*>(reinterpret_cast<const uint8_t*>(this)) + sizeof(Voice));
    }
    static uint32_t InsertCommand(struct CommandRecord* record);
    static uint32_t ReleaseCommand(struct CommandRecord* record);
    static uint32_t SetPriorityHandler(struct CommandRecord* record);
    // Continues the voice on silence while its decay lasts; 0 when it ran out.
    int DecayTail(PlugIn* plugIn, int samples, class Mixer* mixer);

    MovingAverage mCost;
    System* mpSystem = nullptr;
    const char* mpName = "Unknown";
    PlugInFunctions* mpPlugInFunctions = nullptr;
    LinkNode mListNode;
    std::atomic<float> mDecaySamples{0.0f};
    float mDecayProduced = 0.0f;
    float mDecayTarget = 0.0f;
    uint32_t mCreationFrame = 0;
    float mPriority = 100.0f;
    uint32_t mCycles = 0;
    int32_t mAllocationSize = 0;
    uint8_t mNumPlugIns = 0;
    uint8_t mNumPrimed = 0;
    uint8_t mLastInputIndex = 255;
    uint8_t mState = VOICESTATE_PLAYING;
    uint8_t mProcessingStage = 0;
    uint8_t mExpelCause = EXPEL_NONE;
};

// Visits the sorted list in order, then the expelled voices.
class VoiceIterator {
  public:
    explicit VoiceIterator(System* system);
    Voice* Get() const { return mpVoice; }
    Voice* Next();

  private:
    System* mpSystem;
    Voice* mpVoice = nullptr;
    LinkNode* mpNode = nullptr;
    int mIndex = 0;
};

bool IsChannelMapSupported(PlugInRegistry* registry, const uint8_t* channelMap, int inputChannels,
                           int outputChannels);

}  // namespace qv::audio::core
