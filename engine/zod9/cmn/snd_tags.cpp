// Tag reading, timbre parsing and the sample header readers.
#include "engine/zod9/cmn/snd_tags.h"

#include <algorithm>
#include <cstring>

#include "engine/zod9/cmn/base/snd_report.h"
#include "engine/zod9/cmn/base/snd_util.h"
#include "engine/zod9/cmn/snd_voice.h"

namespace Zod9 {
namespace {

// True when [p, p + bytes) lies inside [base, end); always true unbounded.
bool Within(const uint8_t* base, const uint8_t* end, uintptr_t p, int64_t bytes) {
    if (end == nullptr) return true;
    if (bytes < 0) return false;
    // The addresses are compared as integers, because p is computed from data and may lie
    // anywhere. Comparing the remaining length instead of p + bytes avoids overflow: with the end
    // at 200 and p at 190, 10 bytes fit and 11 do not.
    const uintptr_t b = reinterpret_cast<uintptr_t>(base);
    const uintptr_t e = reinterpret_cast<uintptr_t>(end);
    return p >= b && p <= e && uint64_t(e - p) >= uint64_t(bytes);
}

// The offset is signed and counts from the tag's payload, not from the start of the block: -16
// means 16 bytes before the payload.
uintptr_t SelfRelative(const uint8_t* data, int32_t value) {
    return reinterpret_cast<uintptr_t>(data) + uintptr_t(intptr_t(value));
}

// The tag numbers of the six channels are not contiguous, so each table maps them by position: tag
// 0x94 at index 2 is channel 2.
const int kDataTags[6] = {0x88, 0x89, 0x94, 0x95, 0xA2, 0xA3};
const int kAuxTags[6] = {26, 38, 39, 40, 41, 42};
const int kStretchTags[6] = {0x98, 0x99, 0x9A, 0x9B, 0xA4, 0xA5};
const int kAzimuthTags[6] = {0x9C, 0x9D, 0x9E, 0x9F, 0xA6, 0xA7};
const char* const kStretchNames[6] = {"Time Stretch Data Chan 0", "Time Stretch Data Chan 1",
                                      "Time Stretch Data Chan 2", "Time Stretch Data Chan 3",
                                      "Time Stretch Data Chan 4", "Time Stretch Data Chan 5"};

int IndexOf(const int* tags, int tag) {
    for (int i = 0; i < 6; ++i)
        if (tags[i] == tag) return i;
    return -1;
}

// The channel count comes from the data, so a count outside 1 to 6 gives offset 0 rather than
// indexing the table.
uint16_t Layout(int channels, int member) {
    return channels >= 1 && channels <= 6 ? uint16_t(kChannelAzimuthOffsets[channels][member]) : 0;
}

}  // namespace

// Reads one entry: a tag byte, a length byte, then the payload. The bytes 82 01 02 give tag 0x82,
// length 1 and value 2. Returns 0 at the end tag 0xFF, and also when the data stops inside an
// entry, with truncated set and the tag forced to 0xFF. A null end turns all bounds checks off.
int SNDI_gettag(SNDTAGCURSOR* c) {
    for (;;) {
        if (c->end != nullptr && c->pos >= c->end) {
            c->truncated = true;
            c->tag = 0xFF;
            return 0;
        }
        const int tag = *c->pos++;
        c->tag = tag;
        if (tag == 0xFC) continue;
        if (tag == 0xFF) return 0;
        // These two tags have no length byte or payload, so data is cleared; value still holds
        // that of an earlier tag.
        if (tag == 0xFD || tag == 0xFE) {
            c->data = nullptr;
            c->length = 0;
            return 1;
        }
        if (c->end != nullptr && c->pos >= c->end) break;
        uint32_t length = *c->pos++;
        // A length byte of 0xFF says that the true length follows in 4 big-endian bytes: FF 00 00
        // 01 00 means 256.
        if (length == 0xFF) {
            if (c->end != nullptr && c->end - c->pos < 4) break;
            length = uint32_t(SNDI_getbeint(c->pos, 4));
            c->pos += 4;
        }
        // The length has to fit the signed 32-bit field and the bytes left; the break leads to the
        // truncated exit below.
        if (length > 0x7FFFFFFFu || (c->end != nullptr && uint64_t(c->end - c->pos) < length)) break;
        c->data = c->pos;
        c->length = int32_t(length);
        // Longer payloads leave value unchanged, so for them only data and length count.
        if (length <= 4) c->value = SNDI_getbeint(c->pos, int(length));
        c->pos += length;
        return 1;
    }
    c->truncated = true;
    c->tag = 0xFF;
    return 0;
}

int SNDI_parsetimbre(const uint8_t** cursor, const uint8_t* base, const uint8_t* end, SNDTIMBRE* t) {
    std::memset(t, 0, sizeof *t);
    t->velhigh = 127;
    t->keyhigh = 127;
    t->rootkey = 60;
    t->releaseseg = -1;
    t->envsegments = 1;
    t->pan = 64;
    t->vol = 127;
    t->initenvvol = 127;
    t->channels = 1;
    t->samplerate = 22050;
    t->loopstart = -1;
    t->loopend = -1;
    t->samplerep = 10;
    t->envelope = kDefaultEnvelope;
    t->start = *cursor;
    // The tags are collected first and interpreted after the loop, because some depend on others
    // that may come later: table 29 needs its length from tag 30, and the azimuths need the
    // channel count. When a tag is repeated, the last one wins.
    int32_t values[256] = {};
    const uint8_t* datas[256] = {};
    bool seen[256] = {};
    SNDTAGCURSOR c{*cursor, end, 0, 0, nullptr, 0, false};
    int more = 0;
    while (SNDI_gettag(&c) != 0) {
        // 0xFE closes this timbre with another one after it. The function then returns 1 and the
        // cursor stands on the first tag of the next.
        if (c.tag == 0xFE) {
            more = 1;
            break;
        }
        const int tag = c.tag;
        if (tag == 20) {
            // User data is kept as pointers into the block, so the block must outlive the timbre.
            if (t->userdatacount < 4) {
                t->userdata[t->userdatacount] = c.data;
                t->userdatalength[t->userdatacount] = c.length;
                ++t->userdatacount;
            } else {
                SND_REPORT("SNDI_parsetimbre - TOO MANY USER DATA CHUNKS IN PATCH.\n");
            }
            continue;
        }
        const int stretch = IndexOf(kStretchTags, tag);
        if (stretch >= 0) {
            // A length of 0 tells the mixer that the caller vouches for the
            // data's end: an empty block is no data, and a longer one than
            // the 16-bit length can say is read as far as it can say.
            if (c.length > 0) {
                t->timestretch[stretch] = c.data;
                t->timestretchlength[stretch] = uint16_t(std::min<int32_t>(c.length, 0xFFFF));
            }
            continue;
        }
        if (tag < 43 || (tag >= 128 && tag <= 167)) {
            values[tag] = c.value;
            datas[tag] = c.data;
            seen[tag] = true;
        }
    }
    if (c.truncated) SND_REPORT("SNDI_parsetimbre - PATCH DATA ENDS INSIDE A TAG.\n");
    auto value = [&](int tag, int32_t fallback) { return seen[tag] ? values[tag] : fallback; };
    t->vellow = value(1, 0);
    t->velhigh = value(2, 127);
    t->keylow = value(3, 0);
    t->keyhigh = value(4, 127);
    t->priority = value(6, 0);
    t->rootkey = value(7, 60);
    t->releaseseg = value(8, -1);
    t->envsegments = value(9, 1);
    t->pan = value(12, 64);
    t->panspread = value(13, 0);
    t->vol = value(14, 127);
    t->volspread = value(15, 0);
    t->finetune = value(16, 0);
    t->detunespread = value(17, 0);
    t->tag19 = value(19, 0);
    t->initenvvol = value(28, 127);
    // The length is cut to 8 bits, so 256 becomes 0, and a length of 0 means no table below.
    t->vollfolen = value(30, 0) & 0xFF;
    t->vollfostart = value(31, 0);
    t->pitchlfolen = value(33, 0) & 0xFF;
    t->pitchlfodepth = value(34, 0);
    t->pitchlforandom = value(35, 0);
    t->patchdetunespread = value(36, 0);
    t->tag37 = value(37, 0);
    t->platformversion = value(0x80, 0);
    t->channels = value(0x82, 1);
    t->samplerate = value(0x84, 22050) & 0xFFFF;
    t->frames = value(0x85, 0);
    t->loopstart = value(0x86, -1);
    t->loopend = value(0x87, -1);
    t->playlocation = value(0x8C, 0);
    t->samplerep = value(0xA0, 10);
    for (int i = 0; i < 6; ++i) {
        t->dataoffset[i] = value(kDataTags[i], 0);
        t->auxoffset[i] = value(kAuxTags[i], 0);
    }
    // Tables are self-relative; those reaching outside the block are dropped.
    auto table = [&](int tag, int64_t bytes) -> const uint8_t* {
        if (!seen[tag] || datas[tag] == nullptr) return nullptr;
        const uintptr_t p = SelfRelative(datas[tag], values[tag]);
        if (!Within(base, end, p, bytes)) {
            SND_REPORT("SNDI_parsetimbre - TABLE OF TAG %i OUTSIDE THE BANK.\n", tag);
            return nullptr;
        }
        return reinterpret_cast<const uint8_t*>(p);
    };
    t->volcurve = reinterpret_cast<const int8_t*>(table(18, 128));
    // At least one segment, before the size is computed: each takes 8 bytes, so 3 segments need 24
    // bytes inside the block.
    if (t->envsegments < 1) t->envsegments = 1;
    const uint8_t* envelope = table(25, int64_t(t->envsegments) * 8);
    if (envelope != nullptr) {
        t->envelope = envelope;
    } else {
        t->envelope = kDefaultEnvelope;
        t->envsegments = 1;  // the default envelope has one segment
    }
    t->vollfo = reinterpret_cast<const int8_t*>(t->vollfolen != 0 ? table(29, t->vollfolen) : nullptr);
    t->pitchlfo = t->pitchlfolen != 0 ? table(32, t->pitchlfolen) : nullptr;
    if (t->playlocation != 0 && t->playlocation != 4)
        SND_REPORT("SNDI_parsetimbre - UNSUPPORTED PLAY LOCATION ENCOUNTERED.\n");
    if (t->platformversion != 1 && t->platformversion != 2)
        SND_REPORT("SNDI_parsetimbre - PATCH PLATFORM VERSION OF %i NOT SUPPORTED.\n", t->platformversion);
    // The tag's value is added to the layout angle of its channel and wraps at 16 bits; a missing
    // tag leaves the plain layout.
    for (int i = 0; i < 6; ++i)
        t->azimuth[i] = uint16_t(Layout(t->channels, i) + uint16_t(value(kAzimuthTags[i], 0)));
    *cursor = c.pos;
    return more;
}

// Does not reset the user-data and time-stretch lengths; SNDI_gstr2hdr clears the whole record
// before the call.
void SNDI_initsampleattr(SNDSAMPLEATTR* a) {
    a->detune = 0;
    a->tag6 = 0;
    a->vol = 127;
    a->fixed64 = 64;
    a->tag19 = 0;
    a->platformversion = 0;
    for (uint16_t& az : a->azimuth) az = 0;
    for (const uint8_t*& p : a->timestretch) p = nullptr;
    for (const void*& p : a->userdata) p = nullptr;
}

void SNDI_gstr2hdr(const uint8_t* header, const uint8_t* end, SNDSAMPLEFORMAT* format, SNDSAMPLEATTR* attr,
                   SNDSAMPLEDATA* data) {
    std::memset(format, 0, sizeof *format);
    std::memset(attr, 0, sizeof *attr);
    std::memset(data, 0, sizeof *data);
    SNDI_initsampleattr(attr);
    int channels = 1, rate = 48000, frames = 0, rep = 10, users = 0;
    // The tags start 8 bytes in. A shorter header returns with the format all zero, so a channel
    // count of 0 shows that nothing was read.
    if (end != nullptr && end - header < 8) return;
    SNDTAGCURSOR c{header + 8, end, 0, 0, nullptr, 0, false};
    while (SNDI_gettag(&c) != 0 && c.tag != 0xFE) {
        switch (c.tag) {
            case 0x82: channels = c.value; break;
            case 0x84: rate = c.value; break;
            case 0x85: frames = c.value; break;
            case 0xA0: rep = c.value; break;
            case 20:
                if (users < 4) {
                    attr->userdata[users] = c.data;
                    attr->userdatalength[users] = c.length;
                    ++users;
                } else {
                    SND_REPORT("SNDI_patchtohdr - TOO MANY USER CHUNKS.\n");
                }
                break;
            default: break;
        }
    }
    format->channels = uint8_t(channels);
    format->samplerate = uint16_t(rate);
    format->samplerep = uint8_t(rep);
    data->frames = frames;
    attr->platformversion = 2;
    for (int i = 0; i < 6; ++i) attr->azimuth[i] = Layout(channels, i);
    if (header[4] != 1) SND_REPORT("SNDSTRM_queue - PATCH PLATFORM VERSION OF %i NOT SUPPORTED.\n", header[4]);
}

void SNDI_patch2hdr(const uint8_t* bankbase, const uint8_t* header, const uint8_t* end, SNDSAMPLEFORMAT* format,
                    SNDSAMPLEATTR* attr, SNDSAMPLEDATA* data, int* kind) {
    std::memset(format, 0, sizeof *format);
    // Clears the pointers without freeing them. An attr that still owns time-stretch copies from
    // an earlier header must go through SNDI_freetimestretch first, or those copies are lost.
    std::memset(attr, 0, sizeof *attr);
    std::memset(data, 0, sizeof *data);
    if (end != nullptr && end - header < 4) {
        SND_REPORT("SNDSTRM_queue... - PATCH ID INCORRECT (%08x %08x %08x %08x).\n", 0, 0, 0, 0);
        return;
    }
    if (std::memcmp(header, "GSTR", 4) == 0) {
        SNDI_gstr2hdr(header, end, format, attr, data);
        if (kind != nullptr) *kind = 1;
        return;
    }
    if (kind != nullptr) *kind = 0;
    // A wrong id is reported, with words beyond the end shown as 0, but parsing goes on with the
    // tags from byte 4.
    if (header[0] != 'P' || header[1] != 'T') {
        uint32_t words[4] = {};
        for (int i = 0; i < 4; ++i)
            if (end == nullptr || end - header >= 4 * (i + 1)) words[i] = uint32_t(SNDI_getbeint(header + 4 * i, 4));
        SND_REPORT("SNDSTRM_queue... - PATCH ID INCORRECT (%08x %08x %08x %08x).\n", words[0], words[1], words[2],
                   words[3]);
    }
    if (header[2] != 0) SND_REPORT("SNDSTRM_queue... - STREAM DATA NOT MEANT FOR THIS PLATFORM.\n");
    *format = SNDSAMPLEFORMAT{22050, 1, 10};
    attr->vol = 127;
    attr->fixed64 = 64;
    int playlocation = 0, users = 0;
    SNDTAGCURSOR c{header + 4, end, 0, 0, nullptr, 0, false};
    // Unlike SNDI_gstr2hdr, this loop does not stop at 0xFE and goes on to 0xFF or the end of the
    // data.
    while (SNDI_gettag(&c) != 0) {
        const int tag = c.tag;
        const int dataIndex = IndexOf(kDataTags, tag);
        const int stretch = IndexOf(kStretchTags, tag);
        const int azimuth = IndexOf(kAzimuthTags, tag);
        if (tag == 0xA0) format->samplerep = uint8_t(c.value);
        else if (tag == 0x82) format->channels = uint8_t(c.value);
        else if (tag == 0x84) format->samplerate = uint16_t(c.value);
        else if (tag == 0x85) data->frames = c.value;
        else if (dataIndex >= 0) data->data[dataIndex] = uintptr_t(uint32_t(c.value));
        else if (tag == 0x80) attr->platformversion = uint8_t(c.value);
        else if (tag == 6) attr->tag6 = uint8_t(c.value);
        else if (tag == 19) attr->tag19 = uint8_t(c.value);
        else if (azimuth >= 0) attr->azimuth[azimuth] = uint16_t(c.value);
        else if (tag == 0x8C) playlocation = c.value;
        else if (stretch >= 0 && c.length > 0) {
            // The time-stretch data is copied into memory owned by attr, while user data keeps
            // pointing into the header. A repeated tag first frees the copy made for that channel
            // before. If the allocation fails, pointer and length end as null and 0.
            SNDI_free(const_cast<uint8_t*>(attr->timestretch[stretch]));
            auto* copy = static_cast<uint8_t*>(SNDI_alloc(c.length, kStretchNames[stretch]));
            if (copy != nullptr) std::memcpy(copy, c.data, size_t(c.length));
            attr->timestretch[stretch] = copy;
            attr->timestretchlength[stretch] = copy != nullptr ? c.length : 0;
        } else if (tag == 20) {
            if (users < 4) {
                attr->userdata[users] = c.data;
                attr->userdatalength[users] = c.length;
                ++users;
            } else {
                SND_REPORT("SNDI_patchtohdr - TOO MANY USER CHUNKS.\n");
            }
        }
    }
    if (playlocation != 0 && playlocation != 4) SND_REPORT("SNDI_patch2hdr - UNSUPPORTED PLAY LOCATION ENCOUNTERED.\n");
    for (int i = 0; i < 6; ++i) {
        // Done after the loop, since the channel count may come after the azimuth tags.
        attr->azimuth[i] = uint16_t(attr->azimuth[i] + Layout(format->channels, i));
        // The values read are offsets from the bank base and become addresses here: an offset of
        // 64 gives bankbase + 64. A null base leaves the plain offsets, and a channel without a
        // data tag ends up at the base itself.
        data->data[i] += reinterpret_cast<uintptr_t>(bankbase);
    }
    if (header[2] == 8 && attr->platformversion != 1 && attr->platformversion != 2 && attr->platformversion != 3)
        SND_REPORT("SNDSTRM_queue - PATCH PLATFORM VERSION OF %i NOT SUPPORTED.\n", attr->platformversion);
}

void SNDI_freetimestretch(SNDSAMPLEATTR* attr) {
    for (int i = 0; i < 6; ++i) {
        SNDI_free(const_cast<uint8_t*>(attr->timestretch[i]));
        // Null pointers and zero lengths let the record be used again, and a second call finds
        // nothing left to free.
        attr->timestretch[i] = nullptr;
        attr->timestretchlength[i] = 0;
    }
}

}  // namespace Zod9
