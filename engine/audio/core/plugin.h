// The base of every plug-in. A plug-in lives inside its voice's allocation;
// attributes are 8-byte slots that change through the command buffer, events
// are synchronous calls checked against the descriptor's parameter table.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/audio/core/plugin_desc.h"

namespace qv::audio::core {

class System;
class Voice;

class PlugIn {
  public:
    static PlugIn* CreateInstance(void* memory, Voice* voice, PlugInDescRunTime* desc, const PlugInConfig* config,
                                  uint8_t inputChannels);

    virtual void ReleaseEvent();
    virtual void EventEvent(int event, void* params);
    // Processor cycles the plug-in's System timer used when it last ran; 0
    // for plug-ins without one.
    virtual int GetTimerCost();
    virtual ~PlugIn() = default;

    void SetAttribute(int attribute, float value);
    void GetAttribute(int attribute, float* pValue);
    void GetAttribute(int attribute, double* pValue);
    void Event(int event, void* params);
    static uint32_t SetAttributeHandler(struct CommandRecord* record);

    System* GetSystem() const { return mpSystem; }
    Voice* GetVoice() const { return mpVoice; }
    const PlugInDescRunTime* GetPlugInDescRunTime() const { return mpPlugInDescRunTime; }
    // Latency and decay change on the mixing thread and are read by game
    // threads, so they move as relaxed atomics.
    float GetLatencyInSamples() const { return mLatencyInSamples.load(std::memory_order_relaxed); }
    float GetDecaySamples() const { return mDecaySamples.load(std::memory_order_relaxed); }
    // Changes the plug-in's decay; the voice keeps the sum of all of them.
    void SetDecaySamples(float samples);
    void SetLatencyInSamples(float samples) { mLatencyInSamples.store(samples, std::memory_order_relaxed); }
    uint32_t GetCycles() const { return mCycles; }
    void SetCycles(uint32_t cycles) { mCycles = cycles; }
    int GetInputChannels() const { return mInputChannels; }
    int GetOutputChannels() const { return mOutputChannels; }
    // The instance name; only named plug-ins (the SubMix) set one.
    const char* GetName() const { return mpName; }

    // Attribute slot access for the derived plug-ins. Slots written on the
    // mixing thread (read-back attributes) are read by game threads, so the
    // words move with relaxed atomic loads and stores.
    float AttributeFloat(int i) const {
        const uint32_t bits = __atomic_load_n(reinterpret_cast<const uint32_t*>(&mpAttribute[i]), __ATOMIC_RELAXED);
        float f;
        __builtin_memcpy(&f, &bits, 4);
        return f;
    }
    double AttributeDouble(int i) const {
        const uint64_t bits = __atomic_load_n(&mpAttribute[i], __ATOMIC_RELAXED);
        double d;
        __builtin_memcpy(&d, &bits, 8);
        return d;
    }

  protected:
    // Takes its base fields from the creation under way (CreateInstance), so
    // a derived plug-in constructed in place keeps them.
    PlugIn();
    void SetAttributeStorage(uint64_t* slots) { mpAttribute = slots; }
    void SetName(const char* name) { mpName = name; }
    // Input plug-ins that adopt the channel count delivered from above.
    void SetInputChannels(int n) { mInputChannels = uint8_t(n); }
    // Source plug-ins whose sound changes format re-plan the chain with it.
    void SetOutputChannels(int n) { mOutputChannels = uint8_t(n); }
    void SetAttributeFloatNow(int i, float v) {
        uint32_t bits;
        __builtin_memcpy(&bits, &v, 4);
        __atomic_store_n(reinterpret_cast<uint32_t*>(&mpAttribute[i]), bits, __ATOMIC_RELAXED);
    }
    void SetAttributeDoubleNow(int i, double v) {
        uint64_t bits;
        __builtin_memcpy(&bits, &v, 8);
        __atomic_store_n(&mpAttribute[i], bits, __ATOMIC_RELAXED);
    }

  private:
    const ParameterDescRunTime* AttributeEntry(int attribute) const;

    System* mpSystem = nullptr;
    Voice* mpVoice = nullptr;
    uint64_t* mpAttribute = nullptr;
    PlugInDescRunTime* mpPlugInDescRunTime = nullptr;
    const char* mpName = nullptr;
    std::atomic<float> mLatencyInSamples{0.0f};
    std::atomic<float> mDecaySamples{0.0f};
    uint32_t mCycles = 0;
    uint8_t mInputChannels = 0;
    uint8_t mOutputChannels = 0;
};

// True when a float holds a whole number.
bool IsIntegral(float value);

}  // namespace qv::audio::core
