// PacketPlayer: plays raw sample data that the game hands over in small
// packets, queued and played in order without gaps through a decoder of the
// packet format. A "PacketPlayer" timer feeds packets to the decoder; the
// process function pulls the decoded samples. The game polls
// EVENT_ISPACKETDONE before it reuses a packet's memory.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/audio/core/decoder.h"
#include "engine/audio/core/plugin.h"
#include "engine/audio/core/timer.h"
#include "engine/audio/plugins/player_common.h"

namespace qv::audio::plugins {

using namespace qv::audio::core;

class PacketPlayer final : public PlugIn {
  public:
    enum Attribute { ATTRIBUTE_GETTIMEPLAYED = 0 };
    enum EventNumber { EVENT_PLAY = 0, EVENT_STOP = 1, EVENT_SUBMIT = 2, EVENT_ISPACKETDONE = 3 };
    enum Format { FORMAT_16BIT_INT_LE = 0 };
    enum RequestState : uint8_t {
        REQUESTSTATE_FREE = 0,
        REQUESTSTATE_QUEUED = 1,
        REQUESTSTATE_PLAYING = 2,
        REQUESTSTATE_STOPPED = 4,
    };

    // Owned by the game; untouched until EVENT_ISPACKETDONE says it is done.
    struct Packet {
        int32_t numSamples;  // per channel
        uint32_t userWord;   // not used by the player
        const void* pData;   // interleaved, in the play format
        Packet* pNext;       // the player's queue link while queued
    };
#pragma pack(push, 4)
    struct PlayParams {
        float sampleFormat;
        float sampleRate;
        float numChannels;
    };
    struct SubmitParams {
        Packet* packet;
    };
    struct IsPacketDoneParams {
        Packet* packet;
        float isPacketDone;
    };
#pragma pack(pop)

    class PacketQueue {
      public:
        void Enqueue(Packet* packet, System* system);
        Packet* Dequeue(System* system);
        bool Contains(const Packet* packet) const;
        bool IsEmpty() const { return mpHead == nullptr; }

      private:
        Packet* mpHead = nullptr;
        Packet* mpTail = nullptr;
    };

    static PlugInDescRunTime* GetPlugInDescRunTime();
    static const PlugInDescToolSide* RegisterToolSide();
    static int Size(const PlugInConfig* config);
    static bool Create(PlugIn* plugIn, const void* params);
    static int PreProcess(PlugIn* plugIn, Mixer* mixer, bool upstreamUnprimed, int samplesWanted);
    static int Process(PlugIn* plugIn, Mixer* mixer, bool upstreamUnprimed);
    void EventEvent(int event, void* params) override;
    void ReleaseEvent() override;
    int GetTimerCost() override { return int(mTimer.lastCycles); }

    bool IsPlaying() const { return mPlay.state >= REQUESTSTATE_QUEUED && mPlay.state <= 3; }

  private:
    struct Slot {
        Packet* packet;
        int32_t played;
        uint8_t ringIndex;
        // Set consumed on the mixing thread once the decoder is done with the
        // packet; game threads read it to answer EVENT_ISPACKETDONE.
        std::atomic<uint8_t> state;
        void Clear() {
            packet = nullptr;
            played = 0;
            ringIndex = 0;
            state = DECODESLOT_FREE;
        }
    };
    struct PlayRequest {
        Decoder* pDecoder;
        float sampleRate;
        uint16_t scratchSize;
        uint8_t state;
        uint8_t numChannels;
        uint8_t codec;
    };
    struct RequestBlock {
        int32_t samplesSubmitted;
        uint8_t codec;
        uint8_t lastSlot;
    };

    PacketPlayer() { SetAttributeStorage(mAttributes); }
    static uint32_t PlayCommand(CommandRecord* record);
    static uint32_t StopCommand(CommandRecord* record);
    static uint32_t SubmitCommand(CommandRecord* record);
    static void Timer(void* userData, float frameDuration);
    bool SetUp();
    void SubmitPackets(bool continuous);

    alignas(8) uint64_t mAttributes[1] = {};
    TimerHandle mTimer;
    RequestBlock* mpRequest = nullptr;
    Slot mSlots[kDecodeSlots] = {};
    Decoder* mpCurrentDecoder = nullptr;
    PacketQueue mQueue;
    PlayRequest mPlay = {};
    int32_t mSamplesPlayed = 0;
    float mPreviousSampleRate = 0.0f;
    uint16_t mSamplesRequested = 0;
    uint16_t mDcOffsetOffset = 0;
    uint8_t mMaxChannels = 0;
    Declick mDeclick;
    uint8_t mNextSlotToFill = 0;
    uint8_t mSlotConsumed = 0;
    uint8_t mTimerRegistered = 0;
};

}  // namespace qv::audio::plugins
