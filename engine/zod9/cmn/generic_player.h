// The generic file player: plays one sound file at a time, streamed from a
// file through the engine's file-system Stream or from a complete image in
// memory, without the caller knowing its format. The registered format
// players inspect the first bytes; the one that recognises them plays the
// file, and every control and query is forwarded to it.
//
// Every operation but CreateInstance and Release expects the caller to hold
// the audio core's System lock. Results: 0 (RESULT_OK), -2 out of memory or
// format not recognised, -4 library not started, no stream buffer or no
// format player attached, -5 busy, -7 stream buffer already set.
#pragma once

#include <cstdint>

#include "engine/filesys/stream.h"
#include "engine/zod9/mix/variable_clients.h"

namespace Zod9 {

// The play parameters a format player reads through the pointer it is given.
struct PlayParams {
    float volume;
    float pitch;  // 1.0 unchanged
    float dry;
    float* wet;   // one level per effect bus
    float lowpass;
    float highpass;
};

enum FileFormat : int32_t { kFormatMp3 = 0, kFormatAiff = 1, kFormatWave = 2 };

// The operations of a format player; `state` is what its start returned.
struct PlayerDriver {
    void* (*startMem)(PlayParams* params, const uint8_t* data, int bytes);
    void* (*startStream)(PlayParams* params, const uint8_t* first, int bytes, const char* name,
                         qv::core::filesys::TapStruct* stream, int* consumed, int fileSize);
    int (*pause)(void* state);
    int (*resume)(PlayParams* params, void* state);
    int (*stop)(void* state);  // also frees the state
    int (*setDry)(PlayParams* params, void* state);
    int (*setWet)(PlayParams* params, int bus, void* state);
    int (*setPitch)(PlayParams* params, void* state);
    int (*setVolume)(PlayParams* params, void* state);
    int (*setLowPass)(PlayParams* params, void* state);
    int (*setHighPass)(PlayParams* params, void* state);
    int (*getStatus)(void* state, int* status);
    int (*getPosition)(void* state, float* seconds);
    int (*getLength)(void* state, float* seconds);
    // 0 more data needed, 1 a chunk of *chunkSize bytes, 2 the last chunk.
    int (*parse)(const uint8_t* data, uint32_t available, uint32_t requestId, void* state, uint32_t* chunkSize);
};

// A confidence from 0 (not this format) to 100, with the driver and format.
using PlayerDetector = int (*)(const uint8_t* data, int bytes, const PlayerDriver** driver, int* format);

struct PlayerDriverLink {
    PlayerDriverLink* next;
    PlayerDriverLink* previous;
    PlayerDetector detect;
};

class GenericPlayer {
  public:
    enum Status : int { kPlaying = 0, kPaused = 1, kStopped = 2, kFinished = 3 };
    static constexpr int kMinimumStreamBuffer = 0x12000;

    static int CreateInstance(GenericPlayer** player);
    // Stops the player, destroys its stream and frees it; takes the lock itself.
    int Release();

    int SetStreamBuffer(void* buffer, int size, int readBlockSize);
    int PlayFile(const char* name, int64_t offset = 0, int size = -1);
    int PlayMem(const void* data, int bytes);
    int Pause();
    int Resume();
    int Stop();
    int SetDry(float level);
    int SetWet(int bus, float level);
    int SetPitch(float pitch);
    int SetVolume(float volume);
    int SetAutoVolume(float seconds, float target);
    int SetLowPass(float cutoff);
    int SetHighPass(float cutoff);
    int GetVolume(float* volume);
    int GetPlayStatus(int* status);
    int GetCurPosInTime(float* seconds);
    int GetLengthInTime(float* seconds);
    int GetFileFormat(int* format);

    static int LinkAiffPlayer();
    static int LinkWavePlayer();
    // Also links the mixer's MPEG Layer III decoder.
    static int LinkMp3Player();
    // Registers a format player once (the link functions' common step).
    static void RegisterFormat(PlayerDriverLink* link);
    // Detection over the registered format players, newest first: the first
    // with a confidence of 95 or more. False when none recognises the data.
    static bool Detect(const uint8_t* data, int bytes, const PlayerDriver** driver, int* format);

  private:
    GenericPlayer() = default;
    bool Enter(const char* name) const;
    int BusyCheck();
    static qv::core::filesys::Stream::ParseReturnValue ParseStream(const uint8_t* data, uint32_t available,
                                                                   uint32_t requestId, void* player,
                                                                   qv::core::filesys::Stream::FilterFunction filter,
                                                                   void* filterContext, uint32_t* chunkSize);
    qv::core::filesys::Stream::ParseReturnValue ParseLocked(const uint8_t* data, uint32_t available,
                                                            uint32_t requestId, uint32_t* chunkSize);
    static void AutoVolumeTick(void* player);
    void EndAutoVolume();

    const PlayerDriver* mpDriver = nullptr;
    void* mpState = nullptr;
    PlayParams mParams{};
    int32_t mFormat = 0;
    const char* mpName = nullptr;
    SNDCLIENT mAutoVolumeClient{};
    int32_t mAutoActive = 0;
    int32_t mAutoPaused = 0;
    float mAutoStep = 0.0f;
    int32_t mAutoTicksLeft = 0;
    uint8_t* mpStreamBuffer = nullptr;
    int32_t mStreamBufferSize = 0;
    int32_t mFileSize = -1;
    int32_t mStatus = kFinished;
    uint32_t mStreamRequest = 0;
    qv::core::filesys::TapStruct* mpStream = nullptr;
};

}  // namespace Zod9
