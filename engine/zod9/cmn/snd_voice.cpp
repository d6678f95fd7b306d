// Legacy voices: allocation with stealing, groups, the 100 Hz update, the
// volume formula, speaker gains and the driver layer over the mixer.
#include "engine/zod9/cmn/snd_voice.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "engine/audio/core/system.h"
#include "engine/zod9/cmn/base/snd_codes.h"
#include "engine/zod9/cmn/base/snd_report.h"
#include "engine/zod9/cmn/base/snd_settings.h"
#include "engine/zod9/cmn/base/snd_util.h"
#include "engine/zod9/mix/mixer.h"

namespace Zod9 {

// SNDVOICEI_alloc points new voices at this one-segment table, so the envelope code has something
// to read before a timbre supplies its own. The eight bytes follow the layout that EnvDuration and
// EnvVolume expect.
const uint8_t kDefaultEnvelope[8] = {0xFF, 0xFF, 0xFF, 0x7F, 127, 0, 0, 0};

namespace {

constexpr float kOneOver127 = 0.007874016f;
constexpr int kMaxSpeakers = 5;

SNDVOICE* gVoices = nullptr;
// Holds the pan gains without any volume. SNDI_applygains multiplies them by the current volume,
// so a volume change does not need the pan worked out again.
float* gPlatformGains = nullptr;  // six per voice
uint8_t* gAzimuthTable = nullptr;  // one row of 256 per speaker
int gSpeakers = 0;
int gBuses = 1;
// Advances in steps of 256, which leaves the low byte of a handle free for the voice index.
int32_t gSerial = 0;
// Group 0 means "not grouped", so SNDI_groupid steps over 0 when this counter wraps.
uint8_t gGroupCounter = 0;

// Reports no voices while the array is null, so loops and index checks never reach it before
// start-up or after shutdown.
int VoiceCount() { return gVoices != nullptr ? gSnd.voiceCount : 0; }

// A segment takes 8 bytes: the duration in ticks, then the volume. The envelope is a plain byte
// pointer with no promise of alignment, hence memcpy instead of a cast.
int32_t EnvDuration(const SNDVOICE* v, int segment) {
    int32_t d;
    std::memcpy(&d, v->envelope + 8 * segment, 4);
    return d;
}
int32_t EnvVolume(const SNDVOICE* v, int segment) {
    int32_t d;
    std::memcpy(&d, v->envelope + 8 * segment + 4, 4);
    return d;
}

// Enters an envelope segment; false when the envelope is malformed.
void EnterSegment(SNDVOICE* v, int segment, const char* zeroMessage) {
    int32_t duration = EnvDuration(v, segment);
    // A negative duration becomes the longest possible one. At 100 updates a second that holds the
    // segment for about 248 days.
    if (duration < 0) duration = 0x7FFFFFFF;
    if (duration == 0) {
        SND_REPORT("%s", zeroMessage);
        duration = 1;  // a zero duration would divide by zero; take one tick
    }
    v->ticksleft = duration;
    // envvol and envslope are 16.16 fixed point. Going from 0 to volume 127 in 100 ticks gives
    // 8323072 / 100 = 83230 per tick, which ends 72 short of the target. The shortfall does not
    // build up, because the next segment computes its slope from the real envvol. The product is
    // 64-bit since a large volume times 65536 would not fit in 32 bits.
    const int64_t slope = (int64_t(EnvVolume(v, segment)) * 65536 - v->envvol) / duration;
    v->envslope = int32_t(slope > INT32_MAX ? INT32_MAX : slope < INT32_MIN ? INT32_MIN : slope);
}

// The low byte picks the voice and the whole value must then match. Handle 0x305 names voice 5,
// but once that voice is reallocated as 0x905 the old handle fails. Member voices store -1 and so
// can't be addressed by handle. A group master held in state 2 still counts as valid.
bool IsValidHandle(int32_t handle) {
    if (handle < 0) return false;
    const int index = handle & 0xFF;
    if (index >= VoiceCount()) return false;
    const SNDVOICE& v = gVoices[index];
    return v.state != 0 && v.handle == handle;
}

// Calls `action` on every master voice of the handle's group (in state 1).
template <typename Action>
void ForGroup(int master, Action action) {
    // Copied before the loop because the action may free the master, and FreeVoice zeroes its
    // group. Comparing against the live field would then miss the remaining layers.
    const int group = gVoices[master].group;
    if (group == 0) {
        action(master);
        return;
    }
    for (int i = 0; i < VoiceCount(); ++i)
        if (gVoices[i].group == group && gVoices[i].state == 1 && gVoices[i].mastervoice == -1 &&
            gVoices[i].handle != -1)
            action(i);
}

// The first entry of members is the master itself, so the action reaches the master as well as the
// other channels.
template <typename Action>
void ForMembers(int master, Action action) {
    const SNDVOICE& m = gVoices[master];
    for (int i = 0; i < m.channels && i < 6; ++i) action(m.members[i]);
}

// Common entry: -10 before start-up, the lock report, then the handle.
int Enter(int32_t handle, const char* name) {
    // Callers treat a negative result as an error code and anything else as the index of the
    // master voice.
    if (!gSnd.initialized) return SND_NOTINITIALIZED;
    qv::audio::core::System* system = qv::audio::core::System::GetInstance();
    if (system != nullptr) QVA_REQUIRE_LOCK(system, name);
    return SNDI_checkhandle(handle);
}

bool CheckVoice(int voice, const char* name, int line) {
    if (voice < 0 || voice >= VoiceCount()) {
        SND_REPORT("SND LIBRARY CHECKVOICE - VOICE OF %i OUT OF RANGE, %s LINE %i\n", voice, __FILE__, line);
        return false;
    }
    // A member voice is only reported here and the call goes on. Just an index outside the array
    // makes the caller give up.
    if (gVoices[voice].mastervoice != -1) SND_REPORT("%s - USE ON MASTER VOICE ONLY.\n", name);
    return true;
}

// The handle field is left as it is, since state 0 is enough for IsValidHandle to refuse it.
// Storing the tick in age lets SNDVOICEI_alloc reuse the voice that has been free the longest.
void FreeVoice(int v) {
    SNDVOICE& voice = gVoices[v];
    voice.state = 0;
    voice.group = 0;
    voice.groupmaster = 0;
    voice.age = gSnd.tickCounter;
}

}  // namespace

SNDVOICE* SNDVOICEI_get(int voice) { return voice >= 0 && voice < VoiceCount() ? &gVoices[voice] : nullptr; }

bool SNDVOICEI_init(int voices, int buses) {
    gBuses = buses;
    // Voices and their send levels share one block, with the floats placed after the last
    // SNDVOICE. Freeing gVoices therefore frees the sends too, and fxsends must never be freed
    // separately.
    const int bytes = voices * int(sizeof(SNDVOICE)) + voices * buses * int(sizeof(float));
    gVoices = static_cast<SNDVOICE*>(SNDI_alloc(bytes > 0 ? bytes : 16, "Common Voice State"));
    gPlatformGains = static_cast<float*>(SNDI_alloc(voices > 0 ? voices * 6 * int(sizeof(float)) : 16, "Platform voices"));
    if (gVoices == nullptr || gPlatformGains == nullptr) {
        SNDVOICEI_shutdown();
        return false;
    }
    std::memset(gVoices, 0, size_t(bytes));
    std::memset(gPlatformGains, 0, sizeof(float) * 6 * size_t(voices));
    float* sends = reinterpret_cast<float*>(gVoices + voices);
    for (int v = 0; v < voices; ++v) {
        gVoices[v].fxsends = sends + v * buses;
        for (int b = 0; b < buses; ++b) gVoices[v].fxsends[b] = 1.0f;
        // With -1 stored, no handle can match a voice that was never allocated.
        gVoices[v].handle = -1;
    }
    gSerial = 0;
    gGroupCounter = 0;
    return true;
}

void SNDVOICEI_shutdown() {
    SNDI_free(gAzimuthTable);
    gAzimuthTable = nullptr;
    SNDI_free(gPlatformGains);
    gPlatformGains = nullptr;
    SNDI_free(gVoices);
    gVoices = nullptr;
}

void SNDVOICEI_buildspeakers(int speakers, int lfe) {
    (void)lfe;
    static const float kSpeakerAzimuth[kMaxSpeakers] = {0.0f, 45.0f, 135.0f, 225.0f, 315.0f};
    // The count is clamped to 1..5 because both the azimuth list and the gain table have room for
    // five speakers.
    gSpeakers = speakers < 1 ? 1 : speakers > kMaxSpeakers ? kMaxSpeakers : speakers;
    SNDI_free(gAzimuthTable);
    // All five rows are allocated whatever the speaker count. SNDI_azimuthgain checks only against
    // kMaxSpeakers, and rows of absent speakers stay at zero.
    gAzimuthTable = static_cast<uint8_t*>(SNDI_alloc(256 * kMaxSpeakers, "Azimuth to Spkr Table"));
    if (gAzimuthTable == nullptr) return;
    std::memset(gAzimuthTable, 0, 256 * kMaxSpeakers);
    const float* az = kSpeakerAzimuth;
    const int last = gSpeakers - 1;
    for (int i = 0; i < 256; ++i) {
        // With one speaker there is nothing to pan between, so each direction gets the same gain,
        // 127 of 255 or about one half.
        if (gSpeakers == 1) {
            gAzimuthTable[i] = 127;
            continue;
        }
        // The circle is cut into 256 steps of 1.40625 degrees, so step 64 is 90 degrees.
        float a_az, b_az, x = float(i) * 1.40625f;
        int a = -1, b = -1;
        // Directions past the last speaker lie between it and speaker 0. The last speaker and x
        // are moved down by 360 degrees so the interval does not cross the wrap. With five
        // speakers, step 240 is 337.5 degrees: x becomes -22.5 between -45 and 0, and both
        // speakers get 180.
        if (x >= az[last] || (i == 0 && gSpeakers <= 4)) {
            a = 0;
            b = last;
            a_az = az[0];
            b_az = az[last] - 360.0f;
            x -= x >= az[last] ? 360.0f : 0.0f;
            if (i == 0) x = 0.0f;
        } else {
            for (int k = 0; k < last; ++k)
                if (x >= az[k] && x <= az[k + 1]) {
                    a = k;
                    b = k + 1;
                    break;
                }
            a_az = az[a];
            b_az = az[b];
        }
        // theta runs from 0 at speaker b to a quarter turn at speaker a. Using sine for one and
        // cosine for the other keeps the sum of the squared gains constant, so loudness does not
        // dip midway between two speakers.
        const float theta = (x - b_az) / (a_az - b_az) * 1.5707964f;
        gAzimuthTable[a * 256 + i] = uint8_t(std::lround(std::sin(theta) * 255.0f));
        gAzimuthTable[b * 256 + i] = uint8_t(std::lround(std::cos(theta) * 255.0f));
    }
}

// The step wraps at 256, so a full turn lands on the start again. A missing table or a speaker
// outside 0..4 gives silence.
uint8_t SNDI_azimuthgain(int speaker, int step) {
    return gAzimuthTable != nullptr && speaker >= 0 && speaker < kMaxSpeakers ? gAzimuthTable[speaker * 256 + (step & 255)]
                                                                              : 0;
}

int SNDI_checkhandle(int32_t handle) { return IsValidHandle(handle) ? (handle & 0xFF) : SND_INVALIDHANDLE; }

// Tries the next number until no live voice carries it, so an id is not shared with a group that
// is still sounding. The loop relies on one of the values 1..255 being unused.
int SNDI_groupid() {
    for (;;) {
        gGroupCounter = uint8_t(gGroupCounter + 1);
        if (gGroupCounter == 0) gGroupCounter = 1;
        bool used = false;
        for (int i = 0; i < VoiceCount() && !used; ++i) used = gVoices[i].state != 0 && gVoices[i].group == gGroupCounter;
        if (!used) return gGroupCounter;
    }
}

// An index outside the array comes back unchanged, so the caller must still check the result.
int SNDDRV_getmastervoice(int voice) {
    const SNDVOICE* v = SNDVOICEI_get(voice);
    if (v == nullptr) return voice;
    return v->mastervoice == -1 ? voice : v->mastervoice;
}

int SNDDRV_getsamplechan(int voice) {
    const int master = SNDDRV_getmastervoice(voice);
    const SNDVOICE* m = SNDVOICEI_get(master);
    if (m != nullptr)
        for (int i = 0; i < m->channels && i < 6; ++i)
            if (m->members[i] == voice) return i;
    SND_REPORT("SNDDRV_getsamplechan - COULDN'T FIND SAMPLE BLOCK INDEX.\n");
    return 0;
}

int SNDVOICEI_alloc(int count, int priority, int32_t* handle, int first, int end) {
    // The serial moves on even when the call later fails, so handle numbers can have gaps.
    gSerial += 256;
    if (gSerial < 0) gSerial = 0;
    if (end > VoiceCount()) end = VoiceCount();
    if (first < 0) first = 0;
    if (count < 1 || count > 6) return SND_NOTHINGFREE;
    int picked[6];
    int found = 0;
    auto isPicked = [&](int v) {
        for (int k = 0; k < found; ++k)
            if (picked[k] == v) return true;
        return false;
    };
    // Free voices are taken first, the one with the oldest age leading. Once this loop breaks, no
    // free voice is left in the range and the next loop sees only voices in use.
    while (found < count) {
        int best = -1;
        for (int v = first; v < end; ++v)
            if (gVoices[v].state == 0 && !isPicked(v) && (best < 0 || gVoices[v].age < gVoices[best].age)) best = v;
        if (best < 0) break;
        picked[found++] = best;
    }
    // Decides whether a sound may steal from its equals. A request with priority 50 can take
    // voices up to 50 when the setting is on, and up to 49 when it is off.
    const int threshold = gSnd.settings.stealequalpriority != 0 ? priority : priority - 1;
    while (found < count) {
        int best = -1;
        for (int v = first; v < end; ++v) {
            const SNDVOICE& c = gVoices[v];
            // Voices above priority 100 are never stolen. Member voices are candidates too, and
            // picking one costs its whole sound, as the stop below goes through the owner.
            if (isPicked(v) || c.priority > 100 || int(c.priority) > threshold) continue;
            if (best < 0 || c.priority < gVoices[best].priority ||
                (c.priority == gVoices[best].priority && c.age < gVoices[best].age))
                best = v;
        }
        if (best < 0) break;
        picked[found++] = best;
    }
    // Nothing has been stopped up to this point, so a request that can't be met leaves the playing
    // sounds alone.
    if (found < count) return SND_NOTHINGFREE;
    // Sorting makes the lowest index the master and assigns channels in rising order.
    // SNDVOICEI_update100hz walks upwards, so it meets the master before the other channels of the
    // same sound.
    for (int i = 1; i < found; ++i)
        for (int j = i; j > 0 && picked[j - 1] > picked[j]; --j) {
            const int t = picked[j];
            picked[j] = picked[j - 1];
            picked[j - 1] = t;
        }
    const int master = picked[0];
    for (int k = 0; k < found; ++k) {
        const int v = picked[k];
        // Either the voice was free from the start or an earlier pass stopped it, since one stop
        // can release several of the picked voices.
        if (gVoices[v].state == 0) continue;
        const int owner = gVoices[v].mastervoice == -1 ? v : gVoices[v].mastervoice;
        const int32_t victim = gVoices[owner].handle;
        // SNDstop acts on the victim's group, so stealing a single layer ends the other layers as
        // well.
        SNDstop(victim);
        if (IsValidHandle(victim)) SND_REPORT("SNDVOICEI_ALLOC - INTERNAL ERROR, COULDN'T STOP VOICE.\n");
        if (gVoices[v].state != 0) {
            SND_REPORT("SNDVOICEI_alloc - INTERNAL ERROR, STOLEN VOICE NOT STOPPED.\n");
            // Take it over cleanly so the mixer voice can be prepared again.
            if (MIX_getvoice(v) != nullptr && MIX_getvoice(v)->state != 0) MIX_stop(v);
            FreeVoice(v);
        }
    }
    *handle = gSerial | master;
    for (int k = 0; k < found; ++k) {
        SNDVOICE& v = gVoices[picked[k]];
        // The pointer into the shared block has to survive the memset, because nothing else
        // assigns it after SNDVOICEI_init.
        float* sends = v.fxsends;
        std::memset(&v, 0, sizeof v);
        v.fxsends = sends;
        v.state = 1;
        v.age = gSnd.tickCounter;
        v.priority = uint8_t(priority);
        // -1 means no release segment, in which case SNDrelease stops the sound at once.
        v.releaseseg = -1;
        v.envelope = kDefaultEnvelope;
        v.envsegments = 1;
        // 4096 is 1.0 in these 12-bit fixed-point multipliers.
        v.timemult = 4096;
        v.pitchmult = 4096;
        v.bank = -1;
        if (k == 0) {
            v.handle = *handle;
            v.mastervoice = -1;
            v.channels = uint8_t(found);
            for (int m = 0; m < found; ++m) v.members[m] = int16_t(picked[m]);
        } else {
            // Members keep channels at 0 from the memset, so ForMembers does nothing when handed a
            // member instead of a master.
            v.handle = -1;
            v.mastervoice = int16_t(master);
        }
    }
    return master;
}

void SNDVOICEI_free(int index) {
    if (index < 0 || index >= VoiceCount()) return;
    SNDVOICE& v = gVoices[index];
    if (v.group == 0) {
        if (v.state == 0)
            SND_REPORT("SNDVOICEI_free - VOICE %i ALREADY FREE.\n", index);
        else
            FreeVoice(index);
        return;
    }
    const int group = v.group;
    int counted = 0;
    int groupMaster = -1;
    for (int i = 0; i < VoiceCount(); ++i) {
        const SNDVOICE& c = gVoices[i];
        if (c.group != group || c.state == 0) continue;
        // Only masters have a handle other than -1, so this counts sounds and not channels.
        if (c.handle != -1) ++counted;
        if (c.groupmaster != 0) groupMaster = i;
    }
    // A group master must keep its handle valid while other layers play. Take a group of two
    // one-channel sounds, A being the group master. If A ends first it goes to state 2 instead of
    // being freed. When B ends, two handles are still counted and A is held, so both are released
    // together.
    if (counted > 1 && groupMaster >= 0) {
        if (gVoices[groupMaster].state == 2 && index != groupMaster && counted == 2) {
            FreeVoice(index);
            FreeVoice(groupMaster);
            return;
        }
        if (index == groupMaster && v.state == 1) {
            v.state = 2;
            return;
        }
    }
    FreeVoice(index);
}

void iSNDcalcvol(int index) {
    SNDVOICE& v = gVoices[index];
    const int env = v.envvol >> 16;
    // The constant is 1 / (127 * 127), which brings builtinvol and the envelope back to 0..1,
    // while progvol is already in that range. With builtinvol 64, progvol 0.5 and envelope 127 the
    // result is about 0.252.
    float final = float(v.builtinvol) * v.progvol * float(env) * 0.00006200012f;
    if (env < 0 || env > 127) {
        char segments[160] = "";
        int used = 0;
        // No further segment is added once 128 of the 160 bytes are used, which keeps the size
        // passed to snprintf positive for long envelopes.
        for (int s = 0; s < v.envsegments && used < int(sizeof segments) - 32; ++s)
            used += std::snprintf(segments + used, sizeof segments - size_t(used), "dur: %i vol: %i.\n",
                                  EnvDuration(&v, s), EnvVolume(&v, s));
        SND_REPORT("iSNDcalcvol - INTERNAL ERROR, ENVVOL %i, CURENV %i, DUR %i.\n%s", env, v.curseg, v.ticksleft,
                   segments);
    }
    if (final < 0.0f)
        SND_REPORT("iSNDcalcvol - INTERNAL ERROR, FINAL VOL %f BUILT IN %i PROG VOL %f ENV VOL %i.\n", double(final),
                   v.builtinvol, double(v.progvol), env);
    if (v.vollfo != nullptr && v.vollfolen != 0) {
        // An entry of 127 leaves the volume as it is and smaller ones scale it down.
        const int lfo = v.vollfo[v.vollfopos % v.vollfolen];
        final = float(lfo) * final * kOneOver127;
        if (final < 0.0f) SND_REPORT("iSNDcalcvol - INTERNAL ERROR, FINAL VOL %f LFO VOL %i.\n", double(final), lfo);
    }
    if (v.volcurve != nullptr) {
        // The curve replaces the volume instead of scaling it: the result so far becomes an index,
        // so 1.0 reads entry 127. The clamp is needed because out-of-range envelope values are
        // reported above but still flow into this sum.
        int i = SNDI_ftoround(final * 127.0f);
        i = i < 0 ? 0 : i > 127 ? 127 : i;
        const int curve = v.volcurve[i];
        if (curve < 0)
            SND_REPORT("iSNDcalcvol - INTERNAL ERROR, FINAL VOL %f VOL TABLE VOL %i.\n", double(final), curve);
        final = float(curve) / 127.0f;
    }
    v.finalvol = final;
}

// Pushes the stored finalvol to the mixer without recomputing it, so iSNDcalcvol has to run first
// when a volume input has changed.
void SNDI_applygains(int index) {
    SNDVOICE& v = gVoices[index];
    const float* gains = gPlatformGains + 6 * index;
    for (int o = 0; o < gSnd.outputChannels && o < 6; ++o)
        SNDMIX_setdrygain(index, o, float(v.drylevel) * v.finalvol * kOneOver127 * gains[o]);
    // Sends use neither drylevel nor the pan gains, so turning the dry level down leaves the
    // effect signal at its strength. The bus loop stops at the smaller of the two bus counts.
    for (int b = 0; b < gBuses && b < MIX_getbuscount(); ++b) SNDMIX_setwetgain(index, b, v.finalvol * v.fxsends[b]);
}

void SNDI_speakergains(int index) {
    SNDVOICE& v = gVoices[index];
    float* gains = gPlatformGains + 6 * index;
    for (int o = 0; o < 6; ++o) gains[o] = 0.0f;
    // A voice flagged lfe goes to output 5 alone and ignores its azimuth.
    if (v.lfe != 0) {
        gains[5] = 1.0f;
    } else {
        // azimuth is a 16-bit turn whose high byte is the table step. 0x4000 gives step 64, or 90
        // degrees, which on five speakers is shared equally by speakers 1 and 2.
        for (int s = 0; s < gSpeakers; ++s) gains[s] = float(SNDI_azimuthgain(s, v.azimuth >> 8)) / 255.0f;
    }
    SNDI_applygains(index);
}

void SNDI_computepitch(int index) {
    SNDVOICE& v = gVoices[index];
    // Zero marks the cached linear value as out of date. Code that changes detune or the LFO
    // position must clear it, while a new pitchmult needs only the last line of this method.
    if (v.lineardetune == 0) {
        int cents = v.detune;
        if (v.pitchlfo != nullptr && v.pitchlfolen != 0)
            cents += ((int(v.pitchlfo[v.pitchlfopos % v.pitchlfolen]) - 64) * v.pitchlfodepth) >> 6;
        v.lineardetune = iSNDdetunetolinear(cents);
    }
    v.effpitch = (uint32_t(v.lineardetune) * v.pitchmult) >> 12;
}

void SNDVOICEI_update100hz() {
    for (int i = 0; i < VoiceCount(); ++i) {
        SNDVOICE& v = gVoices[i];
        // Skips free voices and also group masters held in state 2, which no longer play and must
        // not run their envelopes.
        if (v.state != 1) continue;
        bool changed = false;
        // Pitch is handled on the master alone because SNDPLATFORM_setpitch copies it to each
        // channel. Volume LFO, fade and envelope below run per voice.
        if (v.mastervoice == -1 && v.pitchlfo != nullptr && v.pitchlfolen != 0) {
            v.pitchlfopos = uint8_t(v.pitchlfopos + 1);
            if (v.pitchlfopos >= v.pitchlfolen) v.pitchlfopos = 0;
            v.lineardetune = 0;
            SNDI_computepitch(i);
            SNDPLATFORM_setpitch(i);
        }
        if (v.vollfo != nullptr && v.vollfolen != 0) {
            v.vollfopos = uint8_t(v.vollfopos + 1);
            if (v.vollfopos >= v.vollfolen) v.vollfopos = 0;
            changed = true;
        }
        if (v.fadestep != 0.0f) {
            v.progvol += v.fadestep;
            // Both directions are tested so that rounding in the step can't carry the volume past
            // its target. Clearing the step ends the fade.
            if ((v.fadestep > 0.0f && v.progvol >= v.fadetarget) || (v.fadestep < 0.0f && v.progvol <= v.fadetarget)) {
                v.progvol = v.fadetarget;
                v.fadestep = 0.0f;
            }
            // Only a fade to a negative target gets here, such as SNDautovol with -1. A fade to 0
            // leaves the sound playing silently.
            if (v.progvol < 0.0f) {
                SNDstop(v.handle);
                // The stop has released the voice, so the envelope steps below must not touch it.
                continue;
            }
            changed = true;
        }
        v.ticksleft -= 1;
        if (v.envslope != 0) {
            // Envelope values come from the bank: keep the sum inside 32 bits.
            const int64_t next = int64_t(v.envvol) + v.envslope;
            v.envvol = int32_t(next > INT32_MAX ? INT32_MAX : next < INT32_MIN ? INT32_MIN : next);
            changed = true;
        }
        if (v.ticksleft == 0) {
            v.curseg = uint8_t(v.curseg + 1);
            // Running out of segments ends the sound, and through SNDstop its whole group.
            if (v.curseg >= v.envsegments) {
                SNDstop(v.handle);
                if (v.state != 1) continue;
            } else {
                EnterSegment(&v, v.curseg, "SNDBANKI_playtimbre - ENVELOPE IS MALFORMED, ENCOUNTERED A DURATION OF 0.\n");
            }
        }
        if (changed) {
            iSNDcalcvol(i);
            SNDI_applygains(i);
        }
    }
}

// Driver layer.

void SNDPLATFORM_setpitch(int voice) {
    if (!CheckVoice(voice, "SNDPLATFORM_setpitch", __LINE__)) return;
    const SNDVOICE& m = gVoices[voice];
    const float rate = qv::audio::core::System::GetInstance()->GetSampleRate();
    // The ratio of sample rate to output rate in 16.16. A 24000 Hz sample on 48000 Hz output gives
    // 32768, half a source frame per output frame. Without a usable output rate it falls back to
    // 1.0.
    const uint32_t base = rate > 0.0f ? uint32_t(double(m.samplerate) * 65536.0 / double(rate)) : 65536u;
    // effpitch is 12-bit fixed point, so 8192 doubles the base. The product needs 64 bits, and the
    // result is capped at the 32-bit maximum below instead of wrapping to a low pitch.
    const uint64_t pitch = (uint64_t(base) * m.effpitch) >> 12;
    ForMembers(voice, [&](int member) { MIXI_setpitch(member, uint32_t(pitch > 0xFFFFFFFFu ? 0xFFFFFFFFu : pitch)); });
}

void SNDPLATFORM_timemult(int voice, int timemult) {
    if (!CheckVoice(voice, "SNDPLATFORM_timemult", __LINE__)) return;
    ForMembers(voice, [&](int member) { MIX_settimemult(member, timemult); });
}

void SNDPLATFORM_lowpass(int voice, int cutoff) {
    if (!CheckVoice(voice, "SNDPLATFORM_lowpass", __LINE__)) return;
    const float rate = qv::audio::core::System::GetInstance()->GetSampleRate();
    // The mixer is given the cutoff as a fraction of half the output rate: 6000 at 48000 Hz
    // becomes 0.25. The high-pass call passes its cutoff unscaled.
    ForMembers(voice, [&](int member) { MIX_setlowpass(member, float(cutoff) / (rate / 2.0f)); });
}

void SNDPLATFORM_highpass(int voice, int cutoff) {
    if (!CheckVoice(voice, "SNDPLATFORM_highpass", __LINE__)) return;
    ForMembers(voice, [&](int member) { MIX_sethighpass(member, cutoff); });
}

void SNDPLATFORM_filteradd(int voice, const SNDFILTERDEF* definition) {
    if (!CheckVoice(voice, "SNDPLATFORM_filteradd", __LINE__)) return;
    int position = 0;
    // position numbers the channels in member order, so each mixer voice is told which channel of
    // the sound it is.
    ForMembers(voice, [&](int member) { MIX_filteradd(member, position++, definition); });
}

void SNDPLATFORM_filterremove(int voice, int priority) {
    if (!CheckVoice(voice, "SNDPLATFORM_filterremove", __LINE__)) return;
    ForMembers(voice, [&](int member) { MIX_filterremove(member, priority); });
}

int SNDPLATFORM_getcurframe(int voice) {
    if (!CheckVoice(voice, "SNDPLATFORM_getcurframe", __LINE__)) return -1;
    // The master's position stands for the whole sound.
    return MIX_getframe(voice);
}

void SNDPLATFORM_stop(int voice) {
    if (!CheckVoice(voice, "SNDPLATFORM_stop", __LINE__)) return;
    // Works from a copy of the member list, since the records it comes from are released below.
    // All mixer voices are stopped before the first release.
    int members[6];
    const int count = gVoices[voice].channels;
    for (int i = 0; i < count && i < 6; ++i) members[i] = gVoices[voice].members[i];
    for (int i = 0; i < count && i < 6; ++i)
        if (MIX_getvoice(members[i]) != nullptr && MIX_getvoice(members[i])->state != 0) MIX_stop(members[i]);
    for (int i = 0; i < count && i < 6; ++i)
        if (gVoices[members[i]].state != 0) SNDVOICEI_free(members[i]);
}

int SNDPLATFORM_start(int master, const SNDSTARTDATA* start) {
    SNDVOICE& m = gVoices[master];
    // Each channel is prepared and given gains here, then pitch, time and filters are set for the
    // sound, and only the last loop starts playback. This way no channel is heard before its
    // settings are in place. The gains use finalvol, which is 0 after allocation, so it must be
    // computed before this call.
    for (int i = 0; i < m.channels && i < 6; ++i) {
        const int member = m.members[i];
        MIX_playinit(member, m.samplerep, start->playtype, start->data[i], start->aux[i], start->timestretch[i],
                     m.channels, start->endframe, start->loopstart, start->loopend, start->version, i,
                     start->databytes[i], start->timestretchbytes[i]);
        SNDI_speakergains(member);
    }
    SNDPLATFORM_setpitch(master);
    SNDPLATFORM_timemult(master, m.timemult);
    SNDPLATFORM_lowpass(master, start->lowpass);
    SNDPLATFORM_highpass(master, start->highpass);
    for (int i = 0; i < m.channels && i < 6; ++i) MIX_play(m.members[i]);
    return 0;
}

}  // namespace Zod9

using namespace Zod9;

int SNDplaysetdef(SNDPLAYOPTS* o) {
    if (o == nullptr) {
        SND_REPORT("SNDplaysetdef - POINTER PASSED WAS NULL.\n");
        return 0;
    }
    *o = SNDPLAYOPTS{127, 60, 127, 127, 0, 0, 4096, 4096, 65535, 0};
    return 0;
}

// Most values are only reported. timemult alone is corrected, to 2048..8192, which is half to
// double when 4096 is 1.0.
void SNDI_checkplayopts(SNDPLAYOPTS* o) {
    if (o->keynum > 127) SND_REPORT("SNDI_checkplayopts - KEYNUM OF %i OUT OF RANGE 0..127.\n", o->keynum);
    if (o->velocity > 127) SND_REPORT("SNDI_checkplayopts - VELOCITY OF %i OUT OF RANGE 0..127.\n", o->velocity);
    if (o->vol > 127) SND_REPORT("SNDI_checkplayopts - VOL OF %i OUT OF RANGE 0..127.\n", o->vol);
    if (o->drylevel > 127) SND_REPORT("SNDI_checkplayopts - DRYLEVEL OF %i OUT OF RANGE 0..127.\n", o->drylevel);
    if (o->fxlevel0 > 127) SND_REPORT("SNDI_checkplayopts - FXLEVEL0 OF %i OUT OF RANGE 0..127.\n", o->fxlevel0);
    if (o->timemult > 8192) {
        SNDI_warn("[SNDPLAYOPTS] Warning - timemult of %i out of range, clamping to 0x2000.\n", o->timemult);
        o->timemult = 8192;
    } else if (o->timemult < 2048) {
        SNDI_warn("[SNDPLAYOPTS] Warning - timemult of %i out of range, clamping to %i.\n", o->timemult, 2048);
        o->timemult = 2048;
    }
}

int SNDvol(int32_t handle, int vol) {
    const int master = Enter(handle, "SNDvol");
    if (master < 0) return master;
    if (vol < 0 || vol > 127) SND_REPORT("SNDvol - vol OF %i IS OUT OR RANGE.\n", vol);
    const float target = float(vol) / 127.0f;
    ForGroup(master, [&](int sound) {
        ForMembers(sound, [&](int member) {
            SNDVOICE& v = gVoices[member];
            // A direct volume cancels a running fade even when the level already matches, or the
            // next update would move it away again.
            v.fadestep = 0.0f;
            if (v.progvol != target) {
                v.progvol = target;
                iSNDcalcvol(member);
                SNDI_applygains(member);
            }
        });
    });
    return master;
}

int SNDautovol(int32_t handle, int ticks, int target) {
    const int master = Enter(handle, "SNDautovol");
    if (master < 0) return master;
    if (target < -1 || target > 127) SND_REPORT("SNDautovol - targetvol OF %i OUT OF RANGE.\n", target);
    // At least one tick, so the division below can't be by zero.
    if (ticks < 1) ticks = 1;
    const float goal = float(target) / 127.0f;
    ForGroup(master, [&](int sound) {
        ForMembers(sound, [&](int member) {
            SNDVOICE& v = gVoices[member];
            v.fadetarget = goal;
            // Ticks are hundredths of a second. From 1.0 to target 0 in 50 ticks the step is -0.02
            // and the fade lasts half a second. A target of -1 gives a goal just under zero, which
            // makes SNDVOICEI_update100hz stop the sound at the end.
            v.fadestep = (goal - v.progvol) / float(ticks);
        });
    });
    return master;
}

int SNDpitchmult(int32_t handle, int pitchmult) {
    const int master = Enter(handle, "SNDpitchmult");
    if (master < 0) return master;
    if (pitchmult < 0 || pitchmult > 65535) SND_REPORT("SNDpitchmult - PITCHMULT OUT OF RANGE.\n");
    bool same = false;
    ForGroup(master, [&](int sound) {
        SNDVOICE& v = gVoices[sound];
        if (v.pitchmult == uint16_t(pitchmult)) {
            same = true;
            return;
        }
        v.pitchmult = uint16_t(pitchmult);
        SNDI_computepitch(sound);
        SNDPLATFORM_setpitch(sound);
    });
    // Returns 0 if at least one sound of the group already had this multiplier, even when others
    // were changed.
    return same ? 0 : master;
}

int SNDCTRL_timemult(int32_t handle, int timemult) {
    const int master = Enter(handle, "SNDCTRL_timemult");
    // Only this error is returned early. An invalid handle still gets the range warnings and then
    // yields 0, unlike the other controls, which pass the error code on.
    if (master == SND_NOTINITIALIZED) return master;
    if (timemult > 8192) {
        SNDI_warn("[SNDCTRL_timemult] Warning - timeMult of %i out of range, clamping to %i.\n", timemult, 8192);
        timemult = 8192;
    } else if (timemult < 2048) {
        SNDI_warn("[SNDCTRL_timemult] Warning - timeMult of %i out of range, clamping to %i.\n", timemult, 2048);
        timemult = 2048;
    }
    if (master < 0) return 0;
    ForGroup(master, [&](int sound) {
        gVoices[sound].timemult = uint16_t(timemult);
        SNDPLATFORM_timemult(sound, timemult);
    });
    return 0;
}

int SNDCTRL_lowpass(int32_t handle, int cutoff) {
    const int master = Enter(handle, "SNDCTRL_lowpass");
    if (master < 0) return master;
    if (cutoff < 0 || cutoff > 65535) SND_REPORT("SNDCTRL_lowpass - lowpasscutoff OUT OF RANGE.\n");
    ForGroup(master, [&](int sound) { SNDPLATFORM_lowpass(sound, cutoff); });
    return master;
}

int SNDCTRL_highpass(int32_t handle, int cutoff) {
    const int master = Enter(handle, "SNDCTRL_highpass");
    if (master < 0) return master;
    if (cutoff < 0 || cutoff > 65535) SND_REPORT("SNDCTRL_highpass - highPassCutOff OUT OF RANGE.\n");
    ForGroup(master, [&](int sound) { SNDPLATFORM_highpass(sound, cutoff); });
    return master;
}

int SNDCTRL_filteradd(int32_t handle, const SNDFILTERDEF* definition) {
    const int master = Enter(handle, "SNDCTRL_filteradd");
    if (master < 0) return master;
    ForGroup(master, [&](int sound) { SNDPLATFORM_filteradd(sound, definition); });
    return master;
}

int SNDCTRL_filterremove(int32_t handle, int priority) {
    const int master = Enter(handle, "SNDCTRL_filterremove");
    if (master < 0) return master;
    ForGroup(master, [&](int sound) { SNDPLATFORM_filterremove(sound, priority); });
    return master;
}

int SNDCTRL_drylevel(int32_t handle, int level) {
    const int master = Enter(handle, "SNDCTRL_drylevel");
    if (master < 0) return master;
    if (level < 0 || level > 127) SND_REPORT("SNDCTRL_drylevel - LEVEL OF %i OUT OF RANGE.\n", level);
    ForGroup(master, [&](int sound) {
        ForMembers(sound, [&](int member) {
            gVoices[member].drylevel = uint8_t(level);
            SNDI_applygains(member);
        });
    });
    return master;
}

int SNDfxlevel(int32_t handle, int bus, int level) {
    const int master = Enter(handle, "SNDfxlevel");
    if (master < 0) return master;
    if (bus < 0 || bus >= gBuses) {
        SND_REPORT("SNDfxlevel - BUS OF %i OUT OF RANGE.\n", bus);
        return master;  // there is no send slot to write
    }
    if (level < 0 || level > 127) SND_REPORT("SNDfxlevel - LEVEL OF %i OUT OF RANGE.\n", level);
    ForGroup(master, [&](int sound) {
        ForMembers(sound, [&](int member) {
            gVoices[member].fxsends[bus] = float(level) / 127.0f;
            SNDI_applygains(member);
        });
    });
    return master;
}

int SND3dpos(int32_t handle, int azimuth) {
    const int master = Enter(handle, "SND3dpos");
    if (master < 0) return master;
    ForGroup(master, [&](int sound) {
        SNDVOICE& v = gVoices[sound];
        // Only single-channel sounds can be moved. Channels of a wider sound keep the azimuths
        // they were given.
        if (v.channels != 1) return;
        // The cast to 16 bits wraps the sum round the circle: 0xF000 + 0x2000 becomes 0x1000, so
        // 337.5 plus 45 degrees ends at 22.5.
        v.azimuth = uint16_t(azimuth + v.panazimuth + v.chanazoffset[0]);
        SNDI_speakergains(sound);
    });
    return master;
}

int SNDrelease(int32_t handle) {
    const int master = Enter(handle, "SNDrelease");
    if (master < 0) return master;
    ForGroup(master, [&](int sound) {
        const SNDVOICE& m = gVoices[sound];
        for (int i = 0; i < m.channels && i < 6; ++i) {
            SNDVOICE& v = gVoices[m.members[i]];
            if (v.releaseseg < 0) {
                // This ends all channels at once, so the loop must not go on to members that have
                // just been released.
                SNDPLATFORM_stop(sound);
                return;
            }
            // Jumps only forwards, so a second release does not restart the release segment.
            // EnterSegment slopes from the present envvol, which avoids a step in volume.
            if (v.curseg < v.releaseseg && v.releaseseg < v.envsegments) {
                v.curseg = uint8_t(v.releaseseg);
                EnterSegment(&v, v.curseg, "SNDrelease - ENVELOPE IS MALFORMED, ENCOUNTERED A DURATION OF 0.\n");
            }
        }
    });
    return master;
}

int SNDstop(int32_t handle) {
    const int master = Enter(handle, "SNDstop");
    if (master < 0) return master;
    // Read before stopping, because FreeVoice clears it and the test below needs the old value.
    const int group = gVoices[master].group;
    ForGroup(master, [&](int sound) { SNDPLATFORM_stop(sound); });
    // A held group master ends with the last of its layers.
    if (group != 0 && gVoices[master].state == 2) FreeVoice(master);
    return master;
}

int SNDover(int32_t handle) {
    if (!gSnd.initialized) return SND_NOTINITIALIZED;
    // A held group master still has a valid handle, so the group counts as playing until its
    // remaining layers end.
    return IsValidHandle(handle) ? 0 : 1;
}

int SNDCTRL_getcurtime(int32_t handle) {
    const int master = Enter(handle, "SNDCTRL_getcurtime");
    if (master < 0) return master;
    int result = SND_INVALIDHANDLE;
    ForGroup(master, [&](int sound) {
        // The first sound of the group with a usable position supplies the answer, and later ones
        // are ignored.
        if (result != SND_INVALIDHANDLE) return;
        const int frame = SNDPLATFORM_getcurframe(sound);
        // The result is in milliseconds of sample time: frame 24000 at 48000 Hz gives 500. Pitch
        // and time multipliers are not applied.
        if (frame >= 0 && gVoices[sound].samplerate != 0)
            result = SNDI_ftoround(float(frame) * 1000.0f / float(gVoices[sound].samplerate));
    });
    return result;
}

int SNDCTRL_getprogvol(int32_t handle) {
    const int master = Enter(handle, "SNDCTRL_getprogvol");
    if (master < 0) return master;
    // This is the level set by SNDvol or reached so far by a fade, without envelope, LFO or
    // built-in volume.
    const int vol = SNDI_ftoround(gVoices[master].progvol * 127.0f);
    if (vol < 0 || vol > 127) SND_REPORT("SNDCTRL_getprogvol - INTERNAL ERROR, VOL %i ILLEGAL.\n", vol);
    return vol;
}

int SNDtimeremaining(int32_t handle) {
    if (!gSnd.initialized) return SND_NOTINITIALIZED;
    const int master = Enter(handle, "SNDtimeremaining");
    if (master < 0) return SND_NOTIMELEFT;
    int64_t best = -1;
    ForGroup(master, [&](int sound) {
        const SNDVOICE& v = gVoices[sound];
        // Looping sounds have no end and are left out. If the group has nothing else, the result
        // is SND_NOTIMELEFT.
        if (v.loopend > 0) return;
        const int frame = SNDPLATFORM_getcurframe(sound);
        if (frame < 0) return;
        int64_t left;
        // Zero divisors and very low pitches are answered with the largest 32-bit value instead of
        // a division.
        if (v.effpitch <= 16 || v.samplerate == 0 || v.timemult == 0) {
            left = 0x7FFFFFFF;
        } else {
            // Counts in hundredths of a second. With 96000 frames left at 48000 Hz this is 200, an
            // effpitch of 8192 halves it to 100, and a timemult of 8192 to 50.
            left = int64_t(v.endframe - frame) * 100 / v.samplerate;
            left = left * 4096 / v.effpitch;
            left = left * 4096 / v.timemult;
        }
        // Layers can differ in length, so the longest one decides for the group.
        if (left > best) best = left;
    });
    return best < 0 ? SND_NOTIMELEFT : int(best);
}

int SNDPROFILE_voices(SNDPROFILEVOICES* profile) {
    profile->used = 0;
    profile->reserved = 0;
    int used = 0;
    const int count = gSnd.initialized ? VoiceCount() : 0;
    for (int i = 0; i < count; ++i)
        if (gVoices[i].state != 0) ++used;
    profile->used = int16_t(used);
    return used;
}
