// Static tables of the voice layer: pan curve, layouts and the octave steps.
#include <cmath>
#include <cstdint>

#include "engine/zod9/cmn/base/snd_report.h"
#include "engine/zod9/cmn/base/snd_settings.h"
#include "engine/zod9/cmn/snd_voice.h"

namespace Zod9 {
namespace {

// Pan 0..127 to azimuth: a sine-shaped curve from 270 through 0 to 90 degrees.
const uint16_t kPanToAzimuth[128] = {
    49152, 49159, 49174, 49199, 49234, 49278, 49333, 49397, 49471, 49554, 49647, 49750, 49862, 49984, 50115, 50255,
    50404, 50563, 50730, 50907, 51092, 51286, 51489, 51700, 51919, 52147, 52382, 52626, 52877, 53136, 53402, 53676,
    53957, 54244, 54539, 54840, 55148, 55462, 55781, 56107, 56439, 56776, 57118, 57465, 57817, 58174, 58535, 58901,
    59270, 59643, 60020, 60400, 60783, 61169, 61558, 61949, 62342, 62737, 63134, 63532, 63931, 64332, 64733, 65135,
    0,     408,   816,   1223,  1630,  2036,  2440,  2843,  3244,  3643,  4040,  4434,  4826,  5215,  5600,  5982,
    6360,  6734,  7104,  7470,  7831,  8187,  8538,  8884,  9224,  9559,  9887,  10210, 10526, 10835, 11138, 11434,
    11723, 12004, 12279, 12545, 12804, 13054, 13297, 13531, 13757, 13975, 14183, 14383, 14574, 14756, 14929, 15092,
    15246, 15391, 15526, 15652, 15767, 15873, 15969, 16055, 16132, 16198, 16254, 16300, 16336, 16362, 16377, 16383,
};

// Default member azimuths in 1/256 turn; 1 marks a missing layout.
const uint8_t kDefaultAzimuths[7][6] = {
    {1, 1, 1, 1, 1, 1},        {0, 1, 1, 1, 1, 1},         {224, 32, 1, 1, 1, 1},     {1, 1, 1, 1, 1, 1},
    {224, 32, 160, 96, 1, 1}, {1, 1, 1, 1, 1, 1},         {224, 0, 32, 160, 96, 0},
};

// Output channel to source channel by output count; -1 ends a row.
const int8_t kOutputToSource[7][6] = {
    {-1, -1, -1, -1, -1, -1}, {-1, -1, -1, -1, -1, -1}, {2, 1, -1, -1, -1, -1}, {-1, -1, -1, -1, -1, -1},
    {2, 4, 3, 1, -1, -1},     {-1, -1, -1, -1, -1, -1}, {0, 2, 4, 3, 1, 5},
};

// Entry k is 256 * (2^((k + 1) / 256) - 1) cut to an integer, so 256 + entry is a ratio in 1/256
// units. Entry 127 is 106, giving 362/256, close to the square root of two.
uint8_t gOctave[256];
bool gOctaveBuilt = false;

void BuildOctave() {
    for (int k = 0; k < 256; ++k) {
        const double v = 256.0 * (std::pow(2.0, double(k + 1) / 256.0) - 1.0);
        // The last entry comes to 256, which would wrap to 0 in a byte, so it is held at 255.
        gOctave[k] = uint8_t(v > 255.0 ? 255 : int(v));
    }
    gOctaveBuilt = true;
}

}  // namespace

// Signed 16-bit fractions of a turn, by channel count and member: 0xE000 is -45 degrees, 0x2000 is
// +45. The angles equal those of kDefaultAzimuths shifted left by 8.
const int16_t kChannelAzimuthOffsets[7][6] = {
    {0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0},
    {int16_t(0xE000), 0x2000, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0},
    {int16_t(0xE000), 0x2000, int16_t(0xA000), 0x6000, 0, 0},
    {0, 0, 0, 0, 0, 0},
    {int16_t(0xE000), 0, 0x2000, int16_t(0xA000), 0x6000, 0},
};

// Pan 64 is straight ahead at azimuth 0. A pan outside the table is reported and takes the nearer
// end.
uint16_t SNDI_pantoazimuth(int pan) {
    if (pan < 0 || pan > 127) {
        SND_REPORT("SNDI_pantoazimuth - PAN OUT OF RANGE.\n");
        pan = pan < 0 ? 0 : 127;
    }
    return kPanToAzimuth[pan];
}

// Returns a ratio with 4096 as unity: whole octaves become shifts, the remainder a table lookup.
// 700 cents give step 149, entry 128 and 4096 * 384 / 256 = 6144, or 1.5.
uint16_t iSNDdetunetolinear(int cents) {
    if (!gOctaveBuilt) BuildOctave();
    uint64_t factor = 4096;
    while (cents > 1199) {
        // The cap keeps the 64-bit factor from overflowing while cents still counts down; such a
        // value ends as 65535 anyway.
        if (factor < (uint64_t(1) << 40)) factor <<= 1;
        cents -= 1200;
    }
    while (cents < -1199) {
        factor >>= 1;
        cents += 1200;
    }
    // 13981 / 65536 is about 256 / 1200, turning cents into 1/256 octaves. The shift rounds down,
    // so -1199 gives -256 and needs the clamp.
    int step = (cents * 13981) >> 16;
    if (step < -255) step = -255;
    if (step > 255) {
        SND_REPORT("iSNDdetunetolinear - INTERNAL ERROR.\n");
        step = 255;
    }
    // A negative step indexes from the octave below, hence the extra halving: -100 cents give step
    // -22, entry 234 (227) and 4096 * 483 / 512 = 3864.
    if (step >= 0)
        factor = factor * (uint64_t(gOctave[step]) + 256) >> 8;
    else
        factor = factor * (uint64_t(gOctave[256 + step]) + 256) >> 9;
    return uint16_t(factor > 65535 ? 65535 : factor);
}

void SetDefaultAzimuths(int master) {
    SNDVOICE* m = SNDVOICEI_get(master);
    if (m == nullptr) return;
    const int count = m->channels;
    // The range test must come first, since count indexes the table. An unsupported count leaves
    // the azimuths as they were.
    if (count < 1 || count > 6 || kDefaultAzimuths[count][0] == 1) {
        SND_REPORT("Zod9::Util::SetDefaultAzimuths - UNSUPPORTED CONVERSION.\n");
        return;
    }
    for (int i = 0; i < count; ++i) {
        SNDVOICE* v = SNDVOICEI_get(m->members[i]);
        if (v != nullptr) v->azimuth = uint16_t(kDefaultAzimuths[count][i] << 8);
    }
}

int mapChannelToOutput(int sourceChannel) {
    const int outputs = gSnd.outputChannels;
    if (outputs >= 0 && outputs <= 6)
        for (int o = 0; o < 6; ++o) {
            if (kOutputToSource[outputs][o] < 0) break;
            if (kOutputToSource[outputs][o] == sourceChannel) return o;
        }
    SND_REPORT("%s - INVALID SOURCE CHANNEL %i.\n", "Zod9::mapChannelToOutput", sourceChannel);
    // 6 is one past the last output index, so callers must test for it before indexing.
    return 6;
}

}  // namespace Zod9
