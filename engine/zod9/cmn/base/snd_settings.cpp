// The settings record: read, apply, and the single-value accessors.
#include "engine/zod9/cmn/base/snd_settings.h"

#include "engine/audio/core/kernels.h"
#include "engine/zod9/cmn/base/snd_report.h"

namespace Zod9 {

SndGlobals gSnd;

// The result is 1 without SSE and 3 with it.
uint32_t SNDI_detectfeatures() { return 1u | (qv::audio::core::CpuFeatures::HasSse() ? 2u : 0u); }

// The two code spaces share numbers with different meanings, so a code must be converted exactly
// once: legacy -9 gives -2, and converting that -2 again would fall to the default and give -6.
int ToResult(int code) {
    switch (code) {
        case 0: return RESULT_OK;
        case -19: return -1;
        case -18: return -7;
        case -15: return -8;
        case -14: return -4;
        case -10: return -9;
        case -9:
        case -6: return -2;
        case -8: return -10;
        case -7: return -11;
        default: return -6;
    }
}

int SNDSYS_getdefaults(SNDSYSDEFAULTS* out) {
    // Only the first call fills in the start values and detects the processor; later calls copy
    // out whatever the setters have stored since.
    if (!gSnd.defaultsRead) {
        gSnd.defaultsRead = true;
        gSnd.processorFeatures = SNDI_detectfeatures();
        SNDSYSDEFAULTS& d = gSnd.settings;
        d = SNDSYSDEFAULTS{};
        d.maxvoices = 255;
        d.randomseed = 0;
        d.maxbanks = 16;
        d.voices = 32;
        d.stealequalpriority = 1;
        d.usesse = 1;
        d.resamplequality = 25;
        d.maxstreams = 16;
        d.speakers = 5;
        d.lfechannels = 1;
    }
    *out = gSnd.settings;
    return 0;
}

int SNDSYS_setdefaults(const SNDSYSDEFAULTS* in) {
    SNDSYSDEFAULTS scratch;
    // The copy itself is not used. The call makes sure that the defaults and processorFeatures are
    // filled in before they are read below, even when a setter is the first call into the library.
    SNDSYS_getdefaults(&scratch);
    SNDSYSDEFAULTS& s = gSnd.settings;
    // On a running library the record is first put back to what was applied, so any other field
    // that differs in the input is dropped, and the call still returns 0.
    if (gSnd.initialized) {
        // Only the resample quality may change on a running library.
        s = gSnd.applied;
        s.resamplequality = in->resamplequality;
        gSnd.applied.resamplequality = in->resamplequality;
        return 0;
    }
    // maxvoices is read-only for callers: the library's value is saved across the copy and put
    // back before it serves as the limit for voices.
    const uint8_t maxvoices = s.maxvoices;
    s = *in;
    s.maxvoices = maxvoices;
    if (s.maxstreams > kMaxStreamsLimit) s.maxstreams = kMaxStreamsLimit;
    if (s.voices > s.maxvoices) s.voices = s.maxvoices;
    // Without the SSE bit a request for SSE is turned off quietly, so applied never asks for
    // something the processor lacks.
    if ((gSnd.processorFeatures & 2u) == 0) s.usesse = 0;
    gSnd.voiceCount = s.voices;
    gSnd.variableTimerPeriod = 10.0f;
    // applied is the record that calls on a running library start from, so it is taken after the
    // limits above. Reading the defaults alone sets neither it nor voiceCount.
    gSnd.applied = s;
    return 0;
}

namespace System {
int GetDefaults(SNDSYSDEFAULTS* out) { return ToResult(SNDSYS_getdefaults(out)); }
int SetDefaults(const SNDSYSDEFAULTS* in) { return ToResult(SNDSYS_setdefaults(in)); }
bool IsInitialized() { return gSnd.initialized; }
}  // namespace System

namespace Settings {
namespace {

constexpr const char* kBeforeInit = "qv::audio::core::System::SetVoices - CAN ONLY BE CALLED BEFORE SND IS INITIALIZED.\n";

// Changes one setting by reading the whole record, editing a local copy and storing it back, so
// the other fields keep their values and pass through the limits of SNDSYS_setdefaults again. The
// results of both calls are dropped; 0 says nothing about whether the change took effect.
template <typename Change>
int Apply(Change change) {
    SNDSYSDEFAULTS d;
    System::GetDefaults(&d);
    change(d);
    System::SetDefaults(&d);
    return 0;
}

// Reports but does not stop the caller. The setter still runs, and SNDSYS_setdefaults then leaves
// the field as it was applied.
void CheckNotInitialized() {
    if (gSnd.initialized) SND_REPORT("%s", kBeforeInit);
}

}  // namespace

int SetMaxBanks(int value) {
    if (gSnd.initialized)
        SND_REPORT("qv::audio::core::System::SetMaxBanks() - CAN ONLY BE CALLED BEFORE ZOD9 IS INITIALIZED.\n");
    return Apply([&](SNDSYSDEFAULTS& d) { d.maxbanks = uint16_t(value); });
}
int GetMaxBanks(int* value) {
    SNDSYSDEFAULTS d;
    System::GetDefaults(&d);
    *value = d.maxbanks;
    return 0;
}
int SetVoices(int value) {
    CheckNotInitialized();
    return Apply([&](SNDSYSDEFAULTS& d) { d.voices = uint8_t(value); });
}
int GetVoices(int* value) {
    SNDSYSDEFAULTS d;
    System::GetDefaults(&d);
    *value = d.voices;
    return 0;
}
int GetMaxVoices(int* value) {
    *value = 0;
    SNDSYSDEFAULTS d;
    System::GetDefaults(&d);
    *value = d.maxvoices;
    return 0;
}
int SetMaxStreams(int value) {
    CheckNotInitialized();
    // Values above the limit clamp rather than wrap through the byte field.
    const int clamped = value > kMaxStreamsLimit ? kMaxStreamsLimit : value;
    // The clamp comes before the cast: 300 is stored as 32, where the bare cast would give 44.
    return Apply([&](SNDSYSDEFAULTS& d) { d.maxstreams = uint8_t(clamped); });
}
int SetStealEqualPriority(int value) {
    CheckNotInitialized();
    return Apply([&](SNDSYSDEFAULTS& d) { d.stealequalpriority = uint8_t(value); });
}
int SetRandomSeed(int value) {
    CheckNotInitialized();
    return Apply([&](SNDSYSDEFAULTS& d) { d.randomseed = uint32_t(value); });
}
// Takes a fraction and stores whole percent, cutting the rest: 0.255 is stored as 25 and read back
// as 0.25. There is no start check because this setting may change while the library runs.
int SetResampleQuality(float value) {
    return Apply([&](SNDSYSDEFAULTS& d) { d.resamplequality = uint8_t(int(value * 100.0f)); });
}
int GetResampleQuality(float* value) {
    SNDSYSDEFAULTS d;
    System::GetDefaults(&d);
    *value = float(d.resamplequality) / 100.0f;
    return 0;
}
// Makes no report on a running library, where the value is simply not taken over.
int SetUseSse(int value) {
    return Apply([&](SNDSYSDEFAULTS& d) { d.usesse = uint8_t(value); });
}
int SetReservedValues(int a, int b) {
    return Apply([&](SNDSYSDEFAULTS& d) {
        d.reserved[0] = a;
        d.reserved[1] = b;
    });
}
}  // namespace Settings

}  // namespace Zod9
