// Routing between voices: the SubMix mix bin, which passes whatever its
// feeders added down its own voice, and the Send, which adds its input
// (scaled and folded to the SubMix's channels) into a connected SubMix.
// Connections change only in commands, on the mixing thread.
#pragma once

#include <cstdint>

#include "engine/audio/core/link_list.h"
#include "engine/audio/core/plugin.h"

namespace qv::audio::plugins {

using namespace qv::audio::core;

class SubMix;

struct SubMixConnection {
    LinkNode link;  // first: the list node is the record's address
    float* mixBuffer = nullptr;
    SubMix* mpSubMix = nullptr;
    uint32_t subMixChannels = 0;  // 0 when free

    bool IsConnected() const { return mpSubMix != nullptr; }
    void Attach(SubMix* subMix);
    // Detaches, adding `values` (one per SubMix channel, or null) to the
    // SubMix's declick values.
    void Detach(const float* values);
};

class SubMix final : public PlugIn {
  public:
#pragma pack(push, 4)
    struct ConstructorParams {
        const char* pName;
    };
#pragma pack(pop)

    static PlugInDescRunTime* GetPlugInDescRunTime();
    static const PlugInDescToolSide* RegisterToolSide();
    static int Size(const PlugInConfig*);
    static bool Create(PlugIn* plugIn, const void* params);
    static int Process(PlugIn* plugIn, Mixer* mixer, bool upstreamUnprimed);

    void ReleaseEvent() override;
    const char* GetSubMixName() const { return mName; }
    float* GetBuffer() const { return mpSubMixBuffer; }
    // The listed SubMix of this name, or null (mixing thread or inside the lock).
    static SubMix* FindByName(const char* name);

  private:
    friend struct SubMixConnection;
    SubMix() = default;
    static uint32_t ListCommand(CommandRecord* record);

    float* mpSubMixBuffer = nullptr;
    LinkList mConnections;
    struct InstanceNode {
        LinkNode node;  // first: the list node is the record's address
        SubMix* owner;
    } mInstanceNode{};
    float mDeclickValues[6] = {};
    char mName[64] = {};
    uint8_t mListed = 0;
    uint8_t mDeclickPending = 0;
};

class Send final : public PlugIn {
  public:
    enum Attribute { ATTRIBUTE_SETGAIN = 0 };
    enum EventNumber { EVENT_CONNECTBYPOINTER = 0, EVENT_CONNECTBYNAME = 1 };
#pragma pack(push, 4)
    struct ConnectByPointerParams {
        PlugIn* pSubMix;
    };
    struct ConnectByNameParams {
        const char* pName;
    };
#pragma pack(pop)

    static PlugInDescRunTime* GetPlugInDescRunTime();
    static const PlugInDescToolSide* RegisterToolSide();
    static int Size(const PlugInConfig*);
    static bool Create(PlugIn* plugIn, const void* params);
    static int Process(PlugIn* plugIn, Mixer* mixer, bool upstreamUnprimed);

    void ReleaseEvent() override;
    void EventEvent(int event, void* params) override;
    bool IsConnected() const { return mConnection.IsConnected(); }

  private:
    Send();
    static uint32_t ConnectByPointerCommand(CommandRecord* record);
    static uint32_t ConnectByNameCommand(CommandRecord* record);
    void DisconnectWithDeclick();

    alignas(8) uint64_t mAttributes[1] = {};
    SubMixConnection mConnection;
    float mLastValues[6] = {};
    float mPreviousGain = 1.0f;
    uint8_t mGainReset = 0;
};

// Route: adds a run of its input channels, unscaled, into a run of a
// SubMix's channels, and passes its input on unchanged.
class Route final : public PlugIn {
  public:
    enum EventNumber { EVENT_CONNECTBYPOINTER = 0 };
#pragma pack(push, 4)
    struct ConnectByPointerParams {
        PlugIn* pSubMix;
        float sourceChannel;
        float targetChannel;
        float numChannels;
    };
#pragma pack(pop)
    static PlugInDescRunTime* GetPlugInDescRunTime();
    static const PlugInDescToolSide* RegisterToolSide();
    static int Size(const PlugInConfig*) { return int(sizeof(Route)); }
    static bool Create(PlugIn* plugIn, const void* params);
    static int Process(PlugIn* plugIn, Mixer* mixer, bool upstreamUnprimed);
    void ReleaseEvent() override;
    void EventEvent(int event, void* params) override;
    bool IsConnected() const { return mConnection.IsConnected(); }

  private:
    Route() = default;
    static uint32_t ConnectCommand(CommandRecord* record);
    void DisconnectWithDeclick();

    SubMixConnection mConnection;
    float mLastValues[6] = {};
    uint8_t mSourceChannel = 0;
    uint8_t mTargetChannel = 0;
    uint8_t mNumChannels = 0;
};

}  // namespace qv::audio::plugins
