// Banks and patches.
#include "engine/zod9/cmn/snd_bank.h"

#include <cstdint>
#include <cstring>

#include "engine/audio/core/endian.h"
#include "engine/audio/core/system.h"
#include "engine/zod9/cmn/base/snd_codes.h"
#include "engine/zod9/cmn/base/snd_report.h"
#include "engine/zod9/cmn/base/snd_settings.h"
#include "engine/zod9/cmn/base/snd_util.h"
#include "engine/zod9/cmn/snd_system.h"
#include "engine/zod9/mix/mixer.h"

namespace Zod9 {
namespace {

using qv::audio::core::ReadNative16;
using qv::audio::core::ReadNative32;

// The table of 4-byte patch offsets starts right after these bytes, so the entry of patch 3 lies
// at byte 20 + 4 * 3 = 32.
constexpr int kHeaderBytes = 20;
constexpr int kMaxTimbresPerPlay = 12;

// A null base marks a free slot. The slot borrows the caller's memory and never frees it.
struct BankSlot {
    const uint8_t* base;
    size_t size;  // 0: unknown
};

BankSlot* gSlots = nullptr;
int gSlotCount = 0;

// A null result stands for an unknown end, and the bounds checks below let everything pass when
// they get it.
const uint8_t* EndOf(const BankSlot& slot) { return slot.size != 0 ? slot.base + slot.size : nullptr; }

// The 16-bit count at byte 6 comes from the bank itself, so a stated size limits it to the table
// entries that fit. With a count of 10 in a 40-byte bank the table would need 60 bytes, so the
// result is (40 - 20) / 4 = 5.
int PatchCount(const uint8_t* bank, size_t size) {
    if (size != 0 && size < kHeaderBytes) return 0;
    int count = ReadNative16(bank + 6);
    if (size != 0 && size_t(kHeaderBytes) + 4 * size_t(count) > size) count = int((size - kHeaderBytes) / 4);
    return count;
}

bool ValidSlot(int handle) { return handle >= 0 && handle < gSlotCount && gSlots[handle].base != nullptr; }

// Bytes a channel's sample data needs at the least.
int64_t MinimumSampleBytes(int samplerep, int frames, int loopend) {
    // The loop end is the index of a frame that is itself played, hence the + 1. The larger of the
    // two extents decides.
    const int64_t last = frames > loopend + 1 ? frames : loopend + 1;
    if (samplerep == 8) return 2 * last;
    // These samples come in blocks of 15 bytes for 28 frames, and a started block counts in full:
    // 100 frames give (100 + 27) / 28 = 4 blocks, or 60 bytes.
    if (samplerep == 10) return (last + 27) / 28 * 15;
    // For other representations no size is worked out; asking for one byte still makes
    // SampleInside refuse an offset at or past the end.
    return 1;
}

bool SampleInside(const uint8_t* base, const uint8_t* end, int32_t offset, int64_t bytes) {
    if (end == nullptr) return true;
    const int64_t size = end - base;
    // Comparing the room left after the offset with the need avoids forming offset + bytes. The
    // first two tests must come first, so that the subtraction works on an offset within the bank.
    return offset >= 0 && offset <= size && size - offset >= bytes;
}

// Walks the timbres of a patch and hands their user data to the clients.
void SendPatchUserData(const uint8_t* bankbase, const uint8_t* end, const uint8_t* patch, int event) {
    const uint8_t* cursor = patch + 4;
    SNDTIMBRE timbre;
    // The parser's return value ends the walk, and the guard ends it after 256 timbres if the data
    // never signals a last one.
    for (int guard = 0; guard < 256; ++guard) {
        const int more = SNDI_parsetimbre(&cursor, bankbase, end, &timbre);
        // The timbre is sent before the result is tested, because the last timbre is parsed by the
        // same call that returns 0. The handle is -1 as no sound belongs to this event.
        SNDI_senduserdata(&timbre, -1, event);
        if (more == 0) break;
    }
}

// Four bytes are the patch header: the two ID letters, the platform byte at index 2 and one more.
// The timbres follow it.
bool PatchHeaderFits(const uint8_t* patch, const uint8_t* end) { return end == nullptr || end - patch >= 4; }

// Gives "remove all banks" the signature of the gSnd.removeAllBanks hook, which SNDbankadd fills
// in. The argument is ignored.
void RemoveAll(int) { SNDbankremove(-1); }

}  // namespace

bool SNDBANKI_init(int banks) {
    // The count stays 0 until the array exists, so after a failed allocation ValidSlot refuses
    // every handle instead of indexing a null array.
    gSlotCount = 0;
    // With no banks asked for, 16 bytes are still requested, so that a null result means failure
    // and not an empty table.
    gSlots = static_cast<BankSlot*>(SNDI_alloc(banks > 0 ? banks * int(sizeof(BankSlot)) : 16, "Bank List Array"));
    if (gSlots == nullptr) return false;
    std::memset(gSlots, 0, sizeof(BankSlot) * size_t(banks > 0 ? banks : 0));
    gSlotCount = banks;
    return true;
}

// Frees the slot table alone. The bank blocks belong to their callers, and voices are not stopped
// here.
void SNDBANKI_shutdown() {
    SNDI_free(gSlots);
    gSlots = nullptr;
    gSlotCount = 0;
}

const uint8_t* SNDBANKI_getppatch(const uint8_t* bank, int number, size_t size) {
    if (size != 0 && size < kHeaderBytes) return nullptr;
    // An unexpected version is reported, but the lookup goes on with the same layout.
    if (bank[4] != 4 && bank[4] != 5) SND_REPORT("SNDBANKI_getppatch - VERSION NUMBER %i NOT SUPPORTED.\n", bank[4]);
    if (number < 0) {
        SND_REPORT("SNDBANK_... - PATNUM OF %i IS NOT VALID.\n", number);
        return nullptr;
    }
    if (number >= PatchCount(bank, size)) return nullptr;
    const uint8_t* entry = bank + kHeaderBytes + 4 * number;
    const int32_t offset = int32_t(ReadNative32(entry));
    // A zero offset marks a number with no patch, so holes in the numbering are normal and not
    // reported.
    if (offset == 0) return nullptr;
    // Offsets count from their own table entry and not from the start of the bank. For patch 2 the
    // entry is at byte 28, so an offset of 100 leads to byte 128. The sum is 64 bits wide so that
    // an extreme offset cannot wrap past the check below.
    const int64_t at = int64_t(entry - bank) + offset;
    if (size != 0 && (at < 0 || at + 4 > int64_t(size))) return nullptr;
    return bank + at;
}

// Sends the timbre's records from the last to the first. Callers in this file pass event 0 when a
// bank is added, 1 when a timbre starts and 2 when the bank is removed; the handle is that of a
// sound just for event 1.
void SNDI_senduserdata(const SNDTIMBRE* timbre, int32_t handle, int event) {
    for (int i = timbre->userdatacount - 1; i >= 0; --i) {
        SNDUSERDATA record{event, timbre->userdata[i], timbre->userdatalength[i], handle};
        SNDSYS_senduserdata(&record);
    }
}

// Starts one timbre as its own sound and returns its handle, or an error code. The checks on
// channel count and sample data stand before the allocation, so a refused timbre takes no voices.
// After that the voice fields are filled in, and the platform start comes last.
int SNDBANKI_playtimbre(int bank, int patch, const uint8_t* base, const uint8_t* end, const SNDPLAYOPTS* o,
                        const SNDTIMBRE* t, int key, int velocity, int patchdetune) {
    const int channels = t->channels;
    if (channels < 1 || channels > 6) return SND_NOTHINGFREE;
    // Sample data that the bank does not hold is not played.
    const int64_t need = MinimumSampleBytes(t->samplerep, t->frames, t->loopend);
    for (int i = 0; i < channels; ++i)
        if (!SampleInside(base, end, t->dataoffset[i], need)) {
            SND_REPORT("SNDBANKI_playtimbre - SAMPLE DATA OUTSIDE THE BANK.\n");
            return SND_INVALIDHANDLE;
        }
    int32_t handle = -1;
    // Returns the index of the master voice and writes the sound's handle through the pointer. The
    // fields shared by the whole sound go to the master, the others to each voice in its members
    // list.
    const int master = SNDVOICEI_alloc(channels, t->priority, &handle, 0, gSnd.voiceCount);
    if (master < 0) return SND_NOTHINGFREE;
    int pan = t->pan;
    if (t->panspread != 0) pan += SNDI_randspread(t->panspread);
    // The random spread can push the pan out of 0 to 127, so the clamp has to follow it.
    pan = pan < 0 ? 0 : pan > 127 ? 127 : pan;
    const uint16_t panAzimuth = SNDI_pantoazimuth(pan);
    // Bank values are outside data: sum wide, then keep the 16-bit field's range.
    int64_t detune = int64_t(t->finetune) + (int64_t(key) - t->rootkey) * 100;
    // Each key away from the root is worth 100 units: key 64 on root 60 with a fine tune of -10
    // gives 390. The patch detune was drawn once by SNDBANK_play and is common to the timbres of
    // the patch, while the spread below is drawn anew for each timbre.
    if (patchdetune != 0) detune += patchdetune;
    if (t->detunespread != 0) detune += SNDI_randspread(t->detunespread);
    detune = detune > INT16_MAX ? INT16_MAX : detune < INT16_MIN ? INT16_MIN : detune;
    int vol = t->vol;
    if (t->volspread != 0) vol += SNDI_randspread(t->volspread);
    vol = vol < 0 ? 0 : vol > 127 ? 127 : vol;
    // Velocity scales the timbre's volume after the clamp: velocity 64 on volume 100 gives 6400 /
    // 127 = 50. With a velocity of at most 127 the result still fits the int8_t field it is stored
    // in.
    vol = velocity * vol / 127;
    SNDVOICE* m = SNDVOICEI_get(master);
    // The first envelope segment, shared by every member.
    int32_t duration, segmentVolume;
    // Copied byte by byte, since the envelope pointer may not be aligned for a 32-bit read.
    std::memcpy(&duration, t->envelope, 4);
    std::memcpy(&segmentVolume, t->envelope + 4, 4);
    // Envelope volumes carry 16 fraction bits, so that small slopes are not lost. The unsigned
    // cast keeps the shift defined for a negative start value.
    const int32_t envvol = int32_t(uint32_t(t->initenvvol) << 16);
    // A negative duration means a segment that holds practically without end. Dividing by so many
    // ticks makes the slope 0 for volumes in the usual range.
    int32_t ticks = duration < 0 ? 0x7FFFFFFF : duration;
    if (ticks == 0) {
        SND_REPORT("SNDBANKI_playtimbre - ENVELOPE IS MALFORMED, ENCOUNTERED A DURATION OF 0.\n");
        // One tick replaces the zero, which would otherwise be the divisor of the slope.
        ticks = 1;
    }
    // The change per tick that leads from the start volume to the segment's volume. From 0 to 100
    // in 50 ticks it is 6553600 / 50 = 131072, which is 2.0 in this format.
    int64_t slope64 = (int64_t(segmentVolume) * 65536 - envvol) / ticks;
    slope64 = slope64 > INT32_MAX ? INT32_MAX : slope64 < INT32_MIN ? INT32_MIN : slope64;
    const int32_t slope = int32_t(slope64);
    // Drawn once, outside the member loop, so that all channels run their volume LFO in step. The
    // zero test also guards the modulo, as it does for the pitch LFO.
    const uint8_t vollfopos = uint8_t(t->vollfostart != 0 ? SNDI_rand() % uint32_t(t->vollfostart) : 0);
    const uint8_t pitchlfopos =
        uint8_t(t->pitchlforandom != 0 && t->pitchlfolen != 0 ? SNDI_rand() % uint32_t(t->pitchlfolen) : 0);
    m->timemult = o->timemult;
    m->pitchmult = o->pitchmult;
    m->detune = int16_t(detune);
    m->lineardetune = 0;
    m->pitchlfo = t->pitchlfo;
    m->pitchlfolen = uint8_t(t->pitchlfolen);
    m->pitchlfodepth = int16_t(t->pitchlfodepth);
    m->pitchlfopos = pitchlfopos;
    m->bank = int16_t(bank);
    m->patchnum = int16_t(patch);
    m->samplerate = uint16_t(t->samplerate);
    m->samplerep = uint8_t(t->samplerep);
    m->endframe = t->frames;
    m->loopend = t->loopend;
    m->panazimuth = int16_t(panAzimuth);
    // Pitch is computed for the master alone, after its rate, detune, multipliers and pitch LFO
    // have been stored.
    SNDI_computepitch(master);
    const float progvol = float(o->vol) / 127.0f;
    for (int i = 0; i < channels; ++i) {
        SNDVOICE* v = SNDVOICEI_get(m->members[i]);
        // The channel's distance from its default direction. Narrowing to 16 bits wraps it round
        // the circle: 0x0100 against a default of 0xFF00 becomes 0x0200 and not a large negative
        // step.
        v->chanazoffset[i] = int16_t(t->azimuth[i] - uint16_t(kChannelAzimuthOffsets[channels][i]));
        m->chanazoffset[i] = v->chanazoffset[i];
        v->builtinvol = int8_t(vol);
        v->drylevel = o->drylevel;
        v->progvol = progvol;
        v->volcurve = t->volcurve;
        v->fadestep = 0.0f;
        v->envelope = t->envelope;
        v->envsegments = uint8_t(t->envsegments);
        v->releaseseg = int8_t(t->releaseseg);
        v->curseg = 0;
        v->envvol = envvol;
        v->ticksleft = ticks;
        v->envslope = slope;
        v->vollfo = t->vollfo;
        v->vollfolen = uint8_t(t->vollfolen);
        v->vollfopos = vollfopos;
        v->samplerate = uint16_t(t->samplerate);
        v->samplerep = uint8_t(t->samplerep);
        v->endframe = t->frames;
        v->loopend = t->loopend;
        // Index 5 exists only in a six-channel sound.
        v->lfe = i == 5 ? 1 : 0;
        iSNDcalcvol(m->members[i]);
    }
    if (channels == 1) {
        m->azimuth = uint16_t(panAzimuth + o->azimuth + m->chanazoffset[0]);
    } else {
        // This must run before the loop, which adds the channel offsets to the azimuth already in
        // each voice. The pan and the azimuth from the options are left out here, unlike in the
        // mono case.
        SetDefaultAzimuths(master);
        for (int i = 0; i < channels; ++i) {
            SNDVOICE* v = SNDVOICEI_get(m->members[i]);
            v->azimuth = uint16_t(v->azimuth + v->chanazoffset[i]);
        }
    }
    for (int i = 0; i < channels; ++i) {
        SNDVOICE* v = SNDVOICEI_get(m->members[i]);
        v->fxlevel = o->fxlevel0;
        for (int b = 0; b < MIX_getbuscount(); ++b) v->fxsends[b] = float(o->fxlevel0) / 127.0f;
    }
    SNDSTARTDATA start{};
    start.playtype = 1;
    for (int i = 0; i < channels; ++i) {
        start.data[i] = base + t->dataoffset[i];
        // Auxiliary offsets count from the data of the first channel, for every channel. With
        // dataoffset[0] = 1000 and an offset of 200 the data is at base + 1200. An offset of 0
        // means none, and one outside the bank is dropped without stopping the sound.
        const int64_t aux = int64_t(t->dataoffset[0]) + t->auxoffset[i];
        start.aux[i] = t->auxoffset[i] != 0 && (end == nullptr || (aux >= 0 && aux < end - base)) ? base + aux : nullptr;
        start.timestretch[i] = t->timestretch[i];
        start.timestretchbytes[i] = t->timestretchlength[i];
        // The room up to the end of the bank, not the length of this channel's samples; 0 says
        // that the end is unknown.
        start.databytes[i] = end != nullptr ? int32_t(end - base - t->dataoffset[i]) : 0;
    }
    start.endframe = t->frames;
    start.loopstart = t->loopstart;
    start.loopend = t->loopend;
    start.version = t->platformversion;
    start.lowpass = o->lowpasscutoff;
    start.highpass = o->highpasscutoff;
    SNDPLATFORM_start(master, &start);
    return handle;
}

}  // namespace Zod9

using namespace Zod9;

int SNDbankadd(int* handle, const void* data, size_t size) {
    if (!gSnd.initialized) return SND_NOTINITIALIZED;
    qv::audio::core::System* system = qv::audio::core::System::GetInstance();
    if (system != nullptr && system->IsLocked()) qv::audio::core::ReportInsideLock("SNDbankadd", __FILE__, __LINE__, system);
    const auto* bank = static_cast<const uint8_t*>(data);
    if (size != 0 && size < kHeaderBytes) {
        SND_REPORT("SNDbankadd - BANK DATA PASSED IN IS NOT A BANK.\n");
        *handle = SND_INVALIDHANDLE;
        return 8;
    }
    // A wrong tag or version is reported, but the bank is still added. Only a stated size below
    // the header size turns it away.
    if (std::memcmp(bank, "BNKl", 4) != 0) SND_REPORT("SNDbankadd - BANK DATA PASSED IN IS NOT A BANK.\n");
    if (bank[4] != 4 && bank[4] != 5) SND_REPORT("SNDbankadd - BANK VERSION %i UNSUPPORTED.\n", bank[4]);
    gSnd.removeAllBanks = &RemoveAll;
    SNDlock();
    int slot = -1;
    for (int i = 0; i < gSlotCount; ++i)
        if (gSlots[i].base == nullptr) {
            slot = i;
            break;
        }
    if (slot < 0) {
        SND_REPORT("SNDBANK_... - OUT OF BANK HANDLES.\n");
        *handle = SND_NOTHINGFREE;
    } else {
        *handle = slot;
        gSlots[slot] = BankSlot{bank, size};
    }
    SNDunlock();
    // Runs after the unlock, so here the clients get their data without the lock taken above.
    if (SNDSYS_userdataclientcount() > 0) {
        const uint8_t* end = size != 0 ? bank + size : nullptr;
        for (int p = 0; p < PatchCount(bank, size); ++p) {
            const uint8_t* patch = SNDBANKI_getppatch(bank, p, size);
            if (patch == nullptr || !PatchHeaderFits(patch, end)) continue;
            if (patch[0] != 'P' || patch[1] != 'T') SND_REPORT("SNDbankadd - PATCH ID INCORRECT.\n");
            if (patch[2] != 0) SND_REPORT("SNDbankadd - PATCH NOT FOR THIS PLATFORM.\n");
            SendPatchUserData(bank, end, patch, 0);
        }
    }
    return 8;
}

int SNDbankremove(int handle) {
    if (!gSnd.initialized) return SND_NOTINITIALIZED;
    if (handle == -1) {
        // Empty slots just return an error code, which is ignored.
        for (int i = 0; i < gSlotCount; ++i) SNDbankremove(i);
        return 0;
    }
    if (!ValidSlot(handle)) return SND_INVALIDHANDLE;
    SNDlock();
    // Sounds started from the bank read their samples straight from the caller's memory, so they
    // are stopped before the slot is given up and the caller may reuse the block.
    for (int v = 0; v < gSnd.voiceCount; ++v) {
        const SNDVOICE* voice = SNDVOICEI_get(v);
        if (voice != nullptr && voice->state != 0 && voice->handle != -1 && voice->bank == handle) SNDstop(voice->handle);
    }
    const BankSlot slot = gSlots[handle];
    const uint8_t* end = EndOf(slot);
    // The walk checks the patch IDs even with no client registered, which reveals a bank
    // overwritten while it was loaded. The slot is cleared after it.
    for (int p = 0; p < PatchCount(slot.base, slot.size); ++p) {
        const uint8_t* patch = SNDBANKI_getppatch(slot.base, p, slot.size);
        if (patch == nullptr || !PatchHeaderFits(patch, end)) continue;
        if (patch[0] != 'P' || patch[1] != 'T') SND_REPORT("SNDbankremove - PATCH ID INCORRECT - PROBABLY CORRUPTION.\n");
        if (SNDSYS_userdataclientcount() > 0) SendPatchUserData(slot.base, end, patch, 2);
    }
    gSlots[handle] = BankSlot{nullptr, 0};
    SNDunlock();
    return 0;
}

int SNDBANK_play(int bank, int patchnum, SNDPLAYOPTS* options) {
    if (!gSnd.initialized) return SND_NOTINITIALIZED;
    qv::audio::core::System* system = qv::audio::core::System::GetInstance();
    if (system != nullptr) QVA_REQUIRE_LOCK(system, "SNDBANK_play");
    // Takes the options as writable, so key and velocity are read from them after this call.
    SNDI_checkplayopts(options);
    if (!ValidSlot(bank)) return SND_INVALIDHANDLE;
    const BankSlot slot = gSlots[bank];
    if (patchnum < 0 || patchnum >= PatchCount(slot.base, slot.size)) return SND_INVALIDHANDLE;
    const uint8_t* patch = SNDBANKI_getppatch(slot.base, patchnum, slot.size);
    const uint8_t* end = EndOf(slot);
    if (patch == nullptr || !PatchHeaderFits(patch, end)) return SND_INVALIDHANDLE;
    const int key = options->keynum;
    const int velocity = options->velocity;
    const int group = SNDI_groupid();
    int32_t handles[kMaxTimbresPerPlay];
    int started = 0;
    int last = SND_INVALIDHANDLE;
    int patchdetune = 0;
    const uint8_t* cursor = patch + 4;
    SNDTIMBRE timbre;
    for (int index = 0;; ++index) {
        const int more = SNDI_parsetimbre(&cursor, slot.base, end, &timbre);
        // Drawn from the first timbre alone and kept for the rest, so that the layers of a patch
        // shift together.
        if (index == 0 && timbre.patchdetunespread != 0) patchdetune = SNDI_randspread(timbre.patchdetunespread);
        if (velocity >= timbre.vellow && velocity <= timbre.velhigh && key >= timbre.keylow && key <= timbre.keyhigh) {
            // Further matching timbres are skipped with a report, while those already started play
            // on.
            if (started == kMaxTimbresPerPlay) {
                SND_REPORT("SNDBANK_play - TOO MANY TIMBRES IN PATCH.\n");
            } else {
                const int h = SNDBANKI_playtimbre(bank, patchnum, slot.base, end, options, &timbre, key, velocity,
                                                  patchdetune);
                if (h < 0) {
                    // A patch starts as a whole or not at all: if one timbre fails, the earlier
                    // ones are stopped and the error code is returned.
                    for (int i = 0; i < started; ++i) SNDstop(handles[i]);
                    return h;
                }
                handles[started++] = h;
                last = h;
                SNDI_senduserdata(&timbre, h, 1);
            }
        }
        if (more == 0 || index > 255) break;
    }
    int alive[kMaxTimbresPerPlay];
    int count = 0;
    // Starting a later timbre may have ended an earlier one, so the group is built from the sounds
    // that still play.
    for (int i = 0; i < started; ++i)
        if (SNDover(handles[i]) == 0) alive[count++] = handles[i];
    // If no timbre matched the key and velocity, this returns SND_INVALIDHANDLE, the value that
    // last began with.
    if (count == 0) return last;
    if (count == 1) {
        // The low byte of a handle is the index of its master voice. A lone sound needs no group.
        SNDVOICE* v = SNDVOICEI_get(alive[0] & 0xFF);
        v->group = 0;
        v->groupmaster = 0;
    } else {
        SNDVOICE* lastVoice = nullptr;
        for (int i = 0; i < count; ++i) {
            SNDVOICE* v = SNDVOICEI_get(alive[i] & 0xFF);
            v->group = uint8_t(group);
            v->groupmaster = 0;
            lastVoice = v;
        }
        if (lastVoice != nullptr)
            lastVoice->groupmaster = 1;
        else
            SND_REPORT("SNDBANKI_playpatch - INTERNAL ERROR.\n");
    }
    return last;
}

int SNDbankheadersize(int handle) {
    if (!gSnd.initialized) return SND_NOTINITIALIZED;
    if (!ValidSlot(handle)) {
        SND_REPORT("SNDbankheadersize - INVALID BANK HANDLE PASSED IN.\n");
        return SND_INVALIDHANDLE;
    }
    const uint8_t* bank = gSlots[handle].base;
    // Adds two 32-bit sizes from the header in 64 bits, where 0xFFFFFFF0 + 0x20 cannot wrap to a
    // small total. The total must also fit the int returned.
    const uint64_t total = uint64_t(ReadNative32(bank + 8)) + ReadNative32(bank + 12);
    if (total > 0x7FFFFFFF || (gSlots[handle].size != 0 && total > gSlots[handle].size)) {
        SND_REPORT("SNDbankheadersize - HEADER SIZE OUTSIDE THE BANK.\n");
        return SND_INVALIDHANDLE;
    }
    return int(total);
}

int SNDbankheadercopy(void* destination, int handle) {
    if (!gSnd.initialized) return SND_NOTINITIALIZED;
    qv::audio::core::System* system = qv::audio::core::System::GetInstance();
    if (system != nullptr && system->IsLocked())
        qv::audio::core::ReportInsideLock("SNDbankheadercopy", __FILE__, __LINE__, system);
    if (destination == nullptr) {
        SND_REPORT("SNDbankheadercopy - PMEM WAS NULL.\n");
        return SND_INVALIDHANDLE;
    }
    // This also validates the handle, so the slot can be used directly below. The destination must
    // have room for this many bytes.
    const int size = SNDbankheadersize(handle);
    if (size < 0) return size;
    SNDlock();
    std::memcpy(destination, gSlots[handle].base, size_t(size));
    for (int v = 0; v < gSnd.voiceCount; ++v) {
        const SNDVOICE* voice = SNDVOICEI_get(v);
        if (voice != nullptr && voice->state != 0 && voice->handle != -1 && voice->bank == handle) {
            SND_REPORT("SNDbankheadercopy - DO NOT COPY BANK HEADER WHILE IT IS IN USE.\n");
            break;
        }
    }
    // From here on the slot reads from the copy, so the destination has to stay in place until the
    // bank is removed. A stated size becomes that of the header, and an unknown one stays unknown.
    gSlots[handle] = BankSlot{static_cast<const uint8_t*>(destination), gSlots[handle].size != 0 ? size_t(size) : 0};
    SNDunlock();
    return 0;
}

int SNDbankpatchinfo(int handle, int patchnum, SNDSAMPLEFORMAT* format, SNDSAMPLEATTR* attr, SNDSAMPLEDATA* data) {
    if (!gSnd.initialized) return SND_NOTINITIALIZED;
    if (!ValidSlot(handle)) return SND_INVALIDHANDLE;
    const BankSlot slot = gSlots[handle];
    const uint8_t* patch = SNDBANKI_getppatch(slot.base, patchnum, slot.size);
    if (patch == nullptr) return SND_INVALIDHANDLE;
    SNDlock();
    SNDI_patch2hdr(slot.base, patch, EndOf(slot), format, attr, data, nullptr);
    SNDI_freetimestretch(attr);
    SNDunlock();
    return 0;
}

int SNDbankpatchexists(int handle, int patchnum) {
    if (!gSnd.initialized) return SND_NOTINITIALIZED;
    if (!ValidSlot(handle)) return SND_INVALIDHANDLE;
    // Errors come back through the same int, so compare the result with 1 instead of testing it
    // for nonzero.
    return SNDBANKI_getppatch(gSlots[handle].base, patchnum, gSlots[handle].size) != nullptr ? 1 : 0;
}
