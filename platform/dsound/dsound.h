// The sound output layer in the shape the output plug-in expects of
// DirectSound: a device object, one primary buffer that only carries the
// format, and looping secondary buffers with locking and cursors.
//
// Behind it one of three sinks plays the secondary buffer: SDL2 audio, a
// null sink that only advances the play cursor, or a WAV-file sink that
// appends every played sample to a file. The null and WAV sinks run on the
// wall clock or on a clock that tests advance by hand. Result codes follow
// the HRESULT rule: negative is failure.
#pragma once

#include <cstdint>

namespace platform::dsound {

constexpr int DS_OK = 0;
constexpr int DSERR_GENERIC = -1;
constexpr int DSERR_NODRIVER = -2;
constexpr int DSERR_BADFORMAT = -3;
constexpr int DSERR_INVALIDPARAM = -4;
constexpr int DSERR_BUFFERLOST = -5;

constexpr uint32_t DSSCL_PRIORITY = 2;
constexpr uint32_t DSBCAPS_PRIMARYBUFFER = 0x1;
constexpr uint32_t DSBCAPS_GLOBALFOCUS = 0x8000;
constexpr uint32_t DSBCAPS_GETCURRENTPOSITION2 = 0x10000;
constexpr uint32_t DSBPLAY_LOOPING = 0x1;
constexpr uint32_t DSCAPS_CERTIFIED = 0x40;

constexpr uint16_t WAVE_FORMAT_PCM = 1;
constexpr uint16_t WAVE_FORMAT_EXTENSIBLE = 0xFFFE;

struct WaveFormat {
    uint16_t formatTag;
    uint16_t channels;
    uint32_t samplesPerSec;
    uint32_t avgBytesPerSec;
    uint16_t blockAlign;
    uint16_t bitsPerSample;
    uint16_t extraSize;
    uint16_t validBitsPerSample;
    uint32_t channelMask;
    uint8_t subFormat[16];
};

struct BufferDesc {
    uint32_t size;  // 36
    uint32_t flags;
    uint32_t bufferBytes;
    uint32_t reserved;
    const WaveFormat* format;
};

// The part of the capability record the output plug-in reads.
struct Caps {
    uint32_t size;  // 96
    uint32_t flags;
    uint32_t minSecondarySampleRate;
    uint32_t maxSecondarySampleRate;
};

class SoundBuffer {
  public:
    virtual int SetFormat(const WaveFormat* format) = 0;
    virtual int Lock(uint32_t offset, uint32_t bytes, void** ptr1, uint32_t* bytes1, void** ptr2, uint32_t* bytes2,
                     uint32_t flags) = 0;
    virtual int Unlock(void* ptr1, uint32_t bytes1, void* ptr2, uint32_t bytes2) = 0;
    virtual int Play(uint32_t reserved1, uint32_t priority, uint32_t flags) = 0;
    virtual int Stop() = 0;
    virtual int GetCurrentPosition(uint32_t* playCursor, uint32_t* writeCursor) = 0;
    virtual uint32_t Release() = 0;

  protected:
    virtual ~SoundBuffer() = default;
};

class DirectSound {
  public:
    virtual int SetCooperativeLevel(void* window, uint32_t level) = 0;
    virtual int GetCaps(Caps* caps) = 0;
    virtual int CreateSoundBuffer(const BufferDesc* desc, SoundBuffer** out) = 0;
    virtual uint32_t Release() = 0;

  protected:
    virtual ~DirectSound() = default;
};

// Opens the default device of the configured sink; DSERR_NODRIVER when there
// is none (no sink, or SDL audio cannot start).
int DirectSoundCreate(DirectSound** out);

enum class Sink { kNone, kNull, kWavFile, kSdl };

struct DeviceOptions {
    Sink sink = Sink::kSdl;
    const char* wavPath = nullptr;  // kWavFile: the file written
    bool manualClock = false;       // null and WAV sinks: AdvanceClock drives them
    // Null and WAV sinks on the wall clock: the play cursor waits for the
    // writer instead of passing what it has not written yet, so a capture
    // holds every written sample once, in order, however late the writer.
    bool lossless = false;
    uint32_t channelCounts = (1u << 1) | (1u << 2) | (1u << 4) | (1u << 6);  // bit n: n channels accepted
    uint32_t minSampleRate = 8000;
    uint32_t maxSampleRate = 48000;
    bool certified = true;
    bool accept32Bit = false;
    uint32_t writeAheadFrames = 256;  // write cursor distance before the play cursor
};

// Process-wide; takes effect for devices created afterwards.
void Configure(const DeviceOptions& options);
const DeviceOptions& GetOptions();
// Manual clock: moves the play cursor of every playing buffer by `frames`.
void AdvanceClock(uint32_t frames);

// A WAV file's samples as 16-bit values (tests compare what was played).
bool ReadWavFile(const char* path, uint16_t* channels, uint32_t* sampleRate, int16_t** samples, uint32_t* frames);
void FreeWavSamples(int16_t* samples);

}  // namespace platform::dsound
