// The per-stream controls: each stores its value for later sounds of the
// stream and applies it to the current sound.
#include <cmath>

#include "engine/audio/core/system.h"
#include "engine/zod9/cmn/base/snd_codes.h"
#include "engine/zod9/cmn/base/snd_report.h"
#include "engine/zod9/cmn/base/snd_settings.h"
#include "engine/zod9/cmn/base/snd_util.h"
#include "engine/zod9/cmn/snd_stream_internal.h"
#include "engine/zod9/mix/mixer.h"

namespace Zod9 {
namespace {

// Member position to source channel, by channel count.
const int8_t kMemberSource[7][6] = {
    {-1, -1, -1, -1, -1, -1}, {0, -1, -1, -1, -1, -1}, {1, 2, -1, -1, -1, -1}, {-1, -1, -1, -1, -1, -1},
    {1, 2, 3, 4, -1, -1},     {-1, -1, -1, -1, -1, -1}, {1, 0, 2, 3, 4, 5},
};

// One turn of 360 degrees is 65536 azimuth units, so 65536 / 360 = 182.04445; 90 degrees come to
// 16384, and 360 wraps to 0 once cut to 16 bits.
constexpr float kDegreesToAzimuth = 182.04445f;

// Common entry of the controls: the stream, or null with the code in *result.
StreamObject* Enter(int stream, const char* name, int* result) {
    if (!gSnd.initialized) {
        *result = SND_NOTINITIALIZED;
        return nullptr;
    }
    qv::audio::core::System* system = qv::audio::core::System::GetInstance();
    if (system != nullptr) QVA_REQUIRE_LOCK(system, name);
    StreamObject* s = SNDSTRMI_get(stream);
    *result = s != nullptr ? 0 : SND_INVALIDHANDLE;
    return s;
}

// The master voice of the stream's sound, or null.
SNDVOICE* Master(const StreamObject* s) {
    // A negative handle means no sound. A handle can also outlive its sound, so SNDI_checkhandle
    // must confirm it on each call; with null the controls only keep the stored value.
    if (s->voice < 0) return nullptr;
    const int master = SNDI_checkhandle(s->voice);
    return master >= 0 ? SNDVOICEI_get(master) : nullptr;
}

// A nonzero step marks the client as registered, and the code keeps the two in agreement: the
// client leaves the list first, then the step goes to 0, and a second call does nothing.
void EndRamp(SourceChannel& c) {
    if (c.step == 0.0f) return;
    SNDI_clientremove(&c.client);
    c.step = 0.0f;
}

void ApplySourceVolume(StreamObject* s, int source) {
    SNDVOICE* m = Master(s);
    if (m == nullptr) return;
    // The same source sits in a different member depending on the sound's channel count: source 1
    // is member 0 of a stereo sound, while a mono sound has no member for it and nothing is
    // applied.
    const int member = SNDSTRMI_sourcemember(m->channels, source);
    if (member < 0) return;
    const int voice = m->members[member];
    SNDVOICEI_get(voice)->fadestep = 0.0f;
    SNDSTRMI_setvoicevolume(voice, s->channels[source].volume);
}

void RampTick(void* context) {
    auto* c = static_cast<SourceChannel*>(context);
    c->volume += c->step;
    // The test depends on the ramp's direction, and landing on the target exactly removes any
    // overshoot: from 0.95 with a step of 0.1 and a target of 1.0 the sum 1.05 becomes 1.0.
    // Setting the step to 0 marks the ramp as finished.
    if ((c->step > 0.0f && c->volume >= c->target) || (c->step < 0.0f && c->volume <= c->target)) {
        c->volume = c->target;
        c->step = 0.0f;
    }
    ApplySourceVolume(c->owner, c->number);
    if (c->step == 0.0f) SNDI_clientremove(&c->client);
}

// A negative source turns the whole layout by the angle, keeping the members' offsets to each
// other; a single source takes the angle as absolute. kDefaultAzimuth puts the plain layout back
// in both cases.
void ApplyAzimuth(StreamObject* s, int source, float degrees) {
    SNDVOICE* m = Master(s);
    if (m == nullptr) return;
    for (int i = 0; i < m->channels; ++i) {
        if (source >= 0 && SNDSTRMI_membersource(m->channels, i) != source) continue;
        const int voice = m->members[i];
        const uint16_t layout = uint16_t(kChannelAzimuthOffsets[m->channels][i]);
        uint16_t azimuth = layout;
        // With a layout offset of 57344, turning the whole stream by 90 degrees gives 16384 +
        // 57344 = 73728, which wraps to 8192 in 16 bits.
        if (degrees != kDefaultAzimuth)
            azimuth = uint16_t(SNDI_ftoround(degrees * kDegreesToAzimuth) + (source < 0 ? layout : 0));
        SNDVOICEI_get(voice)->azimuth = azimuth;
        SNDI_speakergains(voice);
        SNDI_applygains(voice);
    }
}

}  // namespace

int SNDSTRMI_membersource(int channels, int member) {
    if (channels < 1 || channels > 6 || member < 0 || member >= 6) return -1;
    // Layouts of 3 and 5 channels have no mapping. With 6 channels the first two members are
    // swapped: member 0 plays source 1 and member 1 source 0.
    return kMemberSource[channels][member];
}

int SNDSTRMI_sourcemember(int channels, int source) {
    // Inverse of SNDSTRMI_membersource by search. The test on a negative source matters, as -1
    // would otherwise match the unused entries of the table.
    for (int i = 0; i < 6; ++i)
        if (SNDSTRMI_membersource(channels, i) == source && source >= 0) return i;
    return -1;
}

void SNDSTRMI_setvoicevolume(int voice, float volume) {
    SNDVOICE* v = SNDVOICEI_get(voice);
    if (v == nullptr) return;
    v->progvol = volume;
    v->finalvol = volume;
    SNDI_applygains(voice);
}

}  // namespace Zod9

using namespace Zod9;

int SNDSTRM_setvol(int stream, int channel, float volume) {
    int result;
    StreamObject* s = Enter(stream, "SNDSTRM_setvol", &result);
    if (s == nullptr) return result;
    if (volume < 0.0f || volume > 1.0f) SND_REPORT("SNDSTRM_setvol - VOLUME OF %f IS OUT OF RANGE.\n", double(volume));
    if (channel < -1 || channel > 5) {
        SND_REPORT("SNDSTRM_setvol - SOURCE CHANNEL OF %i IS OUT OF RANGE.\n", channel);
        return 0;
    }
    for (int c = 0; c < 6; ++c) {
        if (channel >= 0 && c != channel) continue;
        // Ends a running ramp before storing, or its next tick would move the volume away from the
        // new value. The stored volumes change even when no sound is playing.
        EndRamp(s->channels[c]);
        s->channels[c].volume = volume;
    }
    SNDVOICE* m = Master(s);
    if (m == nullptr) return 0;
    if (channel >= 0) {
        ApplySourceVolume(s, channel);
        return 0;
    }
    for (int i = 0; i < m->channels; ++i) {
        SNDVOICE* v = SNDVOICEI_get(m->members[i]);
        if (v->fadestep != 0.0f) SND_REPORT("SNDSTRM_setvol - INTERNAL ERROR, VOICE IS FADING.\n");
        if (v->progvol != volume) SNDSTRMI_setvoicevolume(m->members[i], volume);
    }
    return 0;
}

int SNDSTRM_autovol(int stream, int ms, int volume) {
    int result;
    StreamObject* s = Enter(stream, "SNDSTRM_autovol", &result);
    if (s == nullptr) return result;
    if (volume < 0 || volume > 127) SND_REPORT("SNDSTRM_autovol - VOLUME OF %i IS OUT OF RANGE.\n", volume);
    const float target = float(volume) / 127.0f;
    // Without a duration there is nothing to step through; SNDSTRM_setvol also ends the ramps
    // still running.
    if (ms < 1) return SNDSTRM_setvol(stream, -1, target);
    for (SourceChannel& c : s->channels) {
        // The client record is rewritten below, so it has to be out of the client list by then.
        EndRamp(c);
        c.target = target;
        // Each source ramps from its own volume, so all arrive together whatever they start from.
        // With a timer period of 10 ms, going from 1.0 to 0 in 500 ms takes steps of -0.02 over 50
        // ticks. A source already at the target gets a step of 0 and no client.
        c.step = (target - c.volume) * gSnd.variableTimerPeriod / float(ms);
        c.client = SNDCLIENT{nullptr, nullptr, &RampTick, &c};
        if (c.step != 0.0f) SNDI_clientadd(&c.client);
    }
    return 0;
}

int SNDSTRM_setazimuth(int stream, int channel, float degrees) {
    int result;
    StreamObject* s = Enter(stream, "SNDSTRM_setazimuth", &result);
    if (s == nullptr) return result;
    if ((degrees < 0.0f || degrees > 360.0f) && degrees != kDefaultAzimuth)
        SND_REPORT("SNDSTRM_setazimuth - AZIMUTH OF %f IS OUT OF RANGE.\n", double(degrees));
    if (channel < -1 || channel > 5) {
        SND_REPORT("SNDSTRM_setazimuth - SOURCE CHANNEL OF %i IS OUT OF RANGE.\n", channel);
        return 0;
    }
    if (channel == 5) {
        SND_REPORT("SNDSTRM_setazimuth - THE LFE CHANNEL CANNOT BE PANNED.\n");
        return 0;
    }
    s->defaultAzimuths = 0;
    for (int c = 0; c < 6; ++c) {
        if (channel >= 0 && c != channel) continue;
        s->channels[c].azimuth = degrees;
        // Marks a channel that was given its own angle. A call for the whole stream, or one that
        // restores the default, clears the mark.
        s->channels[c].individual = uint8_t(channel >= 0 && degrees != kDefaultAzimuth ? 1 : 0);
    }
    ApplyAzimuth(s, channel, degrees);
    return 0;
}

int SNDSTRM_pitchmult(int stream, int pitchmult) {
    int result;
    StreamObject* s = Enter(stream, "SNDSTRM_pitchmult", &result);
    if (s == nullptr) return result;
    if (pitchmult < 0) SND_REPORT("SNDSTRM_pitchmult - PITCHMULT OF %i IS OUT OF RANGE.\n", pitchmult);
    if (pitchmult > 16384) {
        SNDI_warn("[SNDSTRM_pitchmult] Warning - PITCHMULT OF %i IS OUT OF RANGE, CLAMPING TO 16384.\n", pitchmult);
        pitchmult = 16384;
    }
    s->options.pitchmult = uint16_t(pitchmult < 0 ? 0 : pitchmult);
    if (s->voice >= 0) SNDpitchmult(s->voice, s->options.pitchmult);
    return 0;
}

int SNDSTRM_timemult(int stream, int timemult) {
    int result;
    StreamObject* s = Enter(stream, "SNDSTRM_timemult", &result);
    if (s == nullptr) return result;
    if (timemult < 2048) {
        SNDI_warn("[SNDSTRM_timemult] Warning - timeMult of %i out of range, clamping to %i.\n", timemult, 2048);
        timemult = 2048;
    } else if (timemult > 8192) {
        SNDI_warn("[SNDSTRM_timemult] Warning - timeMult of %i out of range, clamping to %i.\n", timemult, 8192);
        timemult = 8192;
    }
    // Holds 2048 to 8192 after the clamp, and the sound gets the same clamped value: 1000 turns
    // into 2048, 9000 into 8192.
    s->options.timemult = uint16_t(timemult);
    if (s->voice >= 0) SNDCTRL_timemult(s->voice, timemult);
    return 0;
}

int SNDSTRM_lowpass(int stream, int cutoff) {
    int result;
    StreamObject* s = Enter(stream, "SNDSTRM_lowpass", &result);
    if (s == nullptr) return result;
    if (cutoff < 0 || cutoff > 65535) SND_REPORT("SNDSTRM_lowpass - lowpasscutoff OUT OF RANGE.\n");
    // Clamping comes before the cast, which by itself would turn 70000 into 4464 instead of 65535.
    s->options.lowpasscutoff = uint16_t(cutoff < 0 ? 0 : cutoff > 65535 ? 65535 : cutoff);
    if (s->voice >= 0) SNDCTRL_lowpass(s->voice, s->options.lowpasscutoff);
    return 0;
}

int SNDSTRM_highpass(int stream, int cutoff) {
    int result;
    StreamObject* s = Enter(stream, "SNDSTRM_highpass", &result);
    if (s == nullptr) return result;
    if (cutoff < 0 || cutoff > 65535) SND_REPORT("SNDSTRM_highpass - highpasscutoff OUT OF RANGE.\n");
    s->options.highpasscutoff = uint16_t(cutoff < 0 ? 0 : cutoff > 65535 ? 65535 : cutoff);
    if (s->voice >= 0) SNDCTRL_highpass(s->voice, s->options.highpasscutoff);
    return 0;
}

int SNDSTRM_drylevel(int stream, int level) {
    int result;
    StreamObject* s = Enter(stream, "SNDSTRM_drylevel", &result);
    if (s == nullptr) return result;
    if (level < 0 || level > 127) SND_REPORT("SNDSTRM_drylevel - LEVEL OF %i IS OUT OF RANGE.\n", level);
    s->options.drylevel = uint8_t(level < 0 ? 0 : level > 127 ? 127 : level);
    if (s->voice >= 0) SNDCTRL_drylevel(s->voice, s->options.drylevel);
    return 0;
}

int SNDSTRM_fxlevel(int stream, int bus, int level) {
    // The bus indexes the stream's send array below, so it is checked first; a bad bus therefore
    // returns SND_INVALIDHANDLE even before start-up.
    if (bus < 0 || bus >= MIX_getbuscount()) {
        SND_REPORT("SNDSTRM_fxlevel - BUS OF %i OUT OF RANGE.\n", bus);
        return SND_INVALIDHANDLE;
    }
    int result;
    StreamObject* s = Enter(stream, "SNDSTRM_fxlevel", &result);
    if (s == nullptr) return result;
    if (level < 0 || level > 127) SND_REPORT("SNDSTRM_fxlevel - LEVEL OF %i IS OUT OF RANGE.\n", level);
    s->sends[bus] = float(level) / 127.0f;
    if (SNDVOICE* m = Master(s)) {
        // SNDfxlevel addresses the sound by handle with the 0..127 level; the loop then writes the
        // scaled level into each member's send, 127 being 1.0, and renews its gains.
        SNDfxlevel(s->voice, bus, level);
        for (int i = 0; i < m->channels; ++i) {
            SNDVOICEI_get(m->members[i])->fxsends[bus] = s->sends[bus];
            SNDI_applygains(m->members[i]);
        }
    }
    return 0;
}

int SNDSTRM_filteradd(int stream, const SNDFILTERDEF* definition) {
    int result;
    StreamObject* s = Enter(stream, "SNDSTRM_filteradd", &result);
    if (s == nullptr || definition == nullptr) return s == nullptr ? result : SND_INVALIDHANDLE;
    if (definition->priority == 0) {
        SND_REPORT("SNDSTRM_filteradd - PRIORITY OF %i IS INVALID.\n", definition->priority);
        return 0;
    }
    if (s->filter.priority == definition->priority)
        SND_REPORT("SNDSTRM_filteradd - PRIORITY %i ALREADY IN USE.\n", definition->priority);
    // A stream holds one filter, and priority 0 means the place is free. While a filter of any
    // priority is set, a new one is ignored with result 0, so the old one must be removed first.
    if (s->filter.priority != 0) return 0;
    s->filter = *definition;
    if (s->voice >= 0) SNDCTRL_filteradd(s->voice, definition);
    return 0;
}

int SNDSTRM_filterremove(int stream, int priority) {
    int result;
    StreamObject* s = Enter(stream, "SNDSTRM_filterremove", &result);
    if (s == nullptr) return result;
    if (priority == 0) {
        SND_REPORT("SNDSTRM_filterremove - PRIORITY OF %i IS INVALID.\n", priority);
        return 0;
    }
    if (s->filter.priority != priority) return 0;
    s->filter = SNDFILTERDEF{};
    if (s->voice >= 0) SNDCTRL_filterremove(s->voice, priority);
    return 0;
}

int SNDSTRM_getprogvol(int stream) {
    int result;
    StreamObject* s = Enter(stream, "SNDSTRM_getprogvol", &result);
    if (s == nullptr) return result;
    // A live sound answers for itself. Otherwise source 0 stands for the stream, even if the
    // channels have different volumes; a stored 1.0 reads as 127.
    if (s->voice >= 0 && SNDI_checkhandle(s->voice) >= 0) return SNDCTRL_getprogvol(s->voice);
    return SNDI_ftoround(s->channels[0].volume * 127.0f);
}
