// A fixed set of file streams, each with its own buffer, lent to players:
// owners that play the same data share a stream, and a more important owner
// takes the stream of a less important one when all are busy. Found by its
// guid. Released through a command and a timer that waits for reads in
// flight. Everything runs inside the System lock.
#pragma once

#include <cstdint>

#include "engine/audio/core/link_list.h"
#include "engine/audio/core/system.h"
#include "engine/audio/core/timer.h"

namespace qv::core::filesys {
struct TapStruct;
}

namespace qv::audio::core {

using StreamLostCallback = void (*)(void* userData);

struct StreamDesc {
    double acquisitionTime;
    float priority;
    StreamLostCallback lostCallback;
    void* userData;
    qv::core::filesys::TapStruct* stream;
    int16_t refCount;
    uint8_t inUse;
};

class StreamPool {
  public:
    static StreamPool* CreateInstance(uint32_t guid, int numStreams, int bufferBytes, int maxRequests, System* system,
                                      ICoreAllocator* allocator, int readBlockSize);
    static StreamPool* GetInstance(uint32_t guid);
    StreamDesc* AcquireStream(float priority, StreamLostCallback lostCallback, void* userData);
    void ReleaseStream(StreamDesc* desc);
    void Release();
    int GetNumStreams() const { return mNumStreams; }
    StreamDesc* GetStream(int i) const { return &mpStreams[i]; }

  private:
    StreamPool() = default;
    void Acquire(StreamDesc* desc, float priority, StreamLostCallback lostCallback, void* userData);
    static uint32_t ReleaseCommand(CommandRecord* record);
    static void ReleaseTimer(void* userData, float frameDuration);

    System* mpSystem = nullptr;
    StreamDesc* mpStreams = nullptr;
    TimerHandle mTimer;
    ICoreAllocator* mpAllocator = nullptr;
    uint32_t mGuid = 0;
    struct ListNode {
        LinkNode node;  // first: the list node is the record's address
        StreamPool* owner;
    } mListNode{};
    uint8_t mNumStreams = 0;
};

}  // namespace qv::audio::core
