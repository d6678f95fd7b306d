// The start-up settings record and the process-wide legacy state that every
// part of the library reads. All of it is guarded by the audio core's System
// lock; the settings are applied before the library starts.
#pragma once

#include <cstdint>

#include "engine/zod9/cmn/base/snd_codes.h"

struct SNDSYSDEFAULTS {
    uint8_t maxvoices;        // read-only upper bound of the voice count
    uint32_t randomseed;
    uint16_t maxbanks;
    uint8_t voices;
    uint8_t stealequalpriority;
    uint8_t usesse;
    uint8_t resamplequality;  // percent
    uint8_t maxstreams;       // packet-player slots and stream slots; at most 32
    uint8_t speakers;
    uint8_t lfechannels;
    int32_t reserved[2];
};

namespace Zod9 {

constexpr int kMaxStreamsLimit = 32;
constexpr int kMaxOutputChannels = 6;

// Legacy codes (0).
int SNDSYS_getdefaults(SNDSYSDEFAULTS* out);
int SNDSYS_setdefaults(const SNDSYSDEFAULTS* in);

namespace System {
// Zod9 results of the two above.
int GetDefaults(SNDSYSDEFAULTS* out);
int SetDefaults(const SNDSYSDEFAULTS* in);
bool IsInitialized();
}  // namespace System

// Setters and getters of single settings; each returns 0.
namespace Settings {
int SetMaxBanks(int value);
int GetMaxBanks(int* value);
int SetVoices(int value);
int GetVoices(int* value);
int GetMaxVoices(int* value);
int SetMaxStreams(int value);
int SetStealEqualPriority(int value);
int SetRandomSeed(int value);
int SetResampleQuality(float value);
int GetResampleQuality(float* value);
int SetUseSse(int value);
int SetReservedValues(int a, int b);
}  // namespace Settings

// Process-wide state of the legacy library.
struct SndGlobals {
    bool defaultsRead = false;
    SNDSYSDEFAULTS settings{};
    SNDSYSDEFAULTS applied{};
    bool initialized = false;
    uint16_t voiceCount = 0;
    uint32_t tickCounter = 0;
    uint8_t outputChannels = 0;
    float variableTimerPeriod = 10.0f;
    uint32_t processorFeatures = 1;  // bit 1: SSE may be used
    void (*removeAllBanks)(int) = nullptr;
    void (*destroyAllStreams)() = nullptr;
};
extern SndGlobals gSnd;

// Processor feature word: bit 0 always, bit 1 when the processor has SSE.
uint32_t SNDI_detectfeatures();

}  // namespace Zod9
