// The tagged parameter format shared by bank patches and stream headers, and
// the readers that turn it into a parsed timbre or sample header records.
//
// Banks are outside data: every read is bounded by the end of the block the
// caller gave (a null end means the caller vouches for the memory), and
// tables that would reach past it are dropped with a report.
#pragma once

#include <cstdint>

struct SNDSAMPLEFORMAT {
    uint16_t samplerate;
    uint8_t channels;
    uint8_t samplerep;
};

struct SNDSAMPLEATTR {
    int16_t detune;
    uint8_t tag6;
    uint8_t vol;
    uint8_t fixed64;
    uint8_t tag19;
    uint8_t platformversion;
    uint16_t azimuth[6];
    const uint8_t* timestretch[6];
    int32_t timestretchlength[6];
    const void* userdata[4];
    int32_t userdatalength[4];
};

struct SNDSAMPLEDATA {
    int32_t frames;
    uintptr_t data[6];
};

namespace Zod9 {

struct SNDTAGCURSOR {
    const uint8_t* pos;
    const uint8_t* end;  // null: unbounded
    int tag;
    int32_t value;
    const uint8_t* data;
    int32_t length;
    bool truncated;
};

// Reads the next tag; 0 at tag 0xFF or where the bounded block ends, else 1.
int SNDI_gettag(SNDTAGCURSOR* cursor);

struct SNDTIMBRE {
    int32_t patchdetunespread;
    int32_t platformversion;
    int32_t channels;
    int32_t finetune;
    int32_t detunespread;
    int32_t vellow, velhigh, keylow, keyhigh;
    int32_t priority;
    int32_t rootkey;
    int32_t releaseseg;
    int32_t envsegments;
    int32_t pan, panspread;
    int32_t samplerep;
    int32_t vol, volspread;
    int32_t tag19;
    int32_t userdatacount;
    int32_t initenvvol;
    int32_t vollfolen, vollfostart;
    int32_t pitchlfolen, pitchlforandom;
    int32_t tag37;
    const int8_t* volcurve;
    const uint8_t* envelope;
    const int8_t* vollfo;
    const uint8_t* pitchlfo;
    const void* userdata[4];
    int32_t userdatalength[4];
    int32_t pitchlfodepth;
    int32_t samplerate;
    int32_t frames;
    int32_t loopstart, loopend;
    int32_t dataoffset[6];
    int32_t auxoffset[6];
    const uint8_t* timestretch[6];
    uint16_t timestretchlength[6];
    uint16_t azimuth[6];
    int32_t playlocation;
    const uint8_t* start;
};

// Parses one timbre at *cursor (bounded by `end`, or unbounded when null;
// `base` is the start of the block that tables must stay inside). Returns 1
// when another timbre follows, 0 at the end of the patch.
int SNDI_parsetimbre(const uint8_t** cursor, const uint8_t* base, const uint8_t* end, SNDTIMBRE* timbre);

void SNDI_initsampleattr(SNDSAMPLEATTR* attr);
void SNDI_gstr2hdr(const uint8_t* header, const uint8_t* end, SNDSAMPLEFORMAT* format, SNDSAMPLEATTR* attr,
                   SNDSAMPLEDATA* data);
// The caller owns the time-stretch copies in attr and frees them
// (SNDI_freetimestretch).
void SNDI_patch2hdr(const uint8_t* bankbase, const uint8_t* header, const uint8_t* end, SNDSAMPLEFORMAT* format,
                    SNDSAMPLEATTR* attr, SNDSAMPLEDATA* data, int* kind);
void SNDI_freetimestretch(SNDSAMPLEATTR* attr);

}  // namespace Zod9
