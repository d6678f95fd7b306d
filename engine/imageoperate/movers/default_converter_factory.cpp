// The registered movers, one table per source format, in registration order.
// Block-compressed movers and the colour-reducing A8R8G8B8 to INDEX32 mover
// belong to the image processing filters, which add them as an external
// table (RegisterExternalMovers).
#include "engine/imageoperate/movers/default_converter_factory.h"

#include "engine/core/debug/assert.h"
#include "engine/imageoperate/movers/image_movers.h"
#include "engine/imageoperate/movers/pixel_movers.h"

namespace qv::graphics::imageoperate {
namespace {

// One destination of a source format. The source is not stored: it follows from the array the pair
// stands in and the case in Lookup that returns that array, so a pair put in the wrong array is
// offered for the wrong source.
struct MoverPair {
    uint32_t destinationFormat;
    // GetMover hands out the address of this member, so the arrays must have static storage, as
    // the constexpr ones below do.
    MoverEntry entry;
};

// A view of one of the arrays below, cheap to return by value. It owns nothing; a null pointer
// with count 0 stands for a format without built-in movers.
struct MoverTable {
    const MoverPair* pairs;
    uint32_t count;
};

// Takes the array by reference so that N is deduced from it. The count then follows the array when
// pairs are added or removed, and no length has to be kept by hand.
template <size_t N>
constexpr MoverTable Table(const MoverPair (&pairs)[N]) {
    return {pairs, static_cast<uint32_t>(N)};
}

// L16 occurs in these tables as a destination but has no table of its own, so nothing built in
// converts from it.
constexpr MoverPair kA16B16G16R16Movers[] = {
    {Image::FORMAT_A8R8G8B8, MoverEntry(ImageMover_A16B16G16R16_to_A8R8G8B8)},
    {Image::FORMAT_L16, MoverEntry(ImageMover_A16B16G16R16_to_L16)},
};
// Half floats can go to bytes directly or widen to A32R32G32B32F, the source with the other
// floating-point destinations.
constexpr MoverPair kA16B16G16R16FMovers[] = {
    {Image::FORMAT_A8R8G8B8, MoverEntry(ImageMover_A16B16G16R16F_to_A8R8G8B8)},
    {Image::FORMAT_A32R32G32B32F, MoverEntry(ImageMover_A16B16G16R16F_to_A32R32G32B32F)},
};
constexpr MoverPair kA16R16G16B16Movers[] = {
    {Image::FORMAT_A8R8G8B8, MoverEntry(ImageMover_A16R16G16B16_to_A8R8G8B8)},
    {Image::FORMAT_L16, MoverEntry(ImageMover_A16R16G16B16_to_L16)},
};
constexpr MoverPair kA1B5G5R5Movers[] = {
    {Image::FORMAT_A4R4G4B4, MoverEntry(ImageMover_A1B5G5R5_to_A4R4G4B4)},
    {Image::FORMAT_A8R8G8B8, MoverEntry(ImageMover_A1B5G5R5_to_A8R8G8B8)},
};
// The small formats have direct movers among themselves, which spares a detour through A8R8G8B8.
// The set is not symmetric: R5G6B5 has no direct way back to A1R5G5B5 and has to go through
// A8R8G8B8.
constexpr MoverPair kA1R5G5B5Movers[] = {
    {Image::FORMAT_A4R4G4B4, MoverEntry(ImageMover_A1R5G5B5_to_A4R4G4B4)},
    {Image::FORMAT_A8, MoverEntry(ImageMover_A1R5G5B5_to_A8)},
    {Image::FORMAT_A8R8G8B8, MoverEntry(ImageMover_A1R5G5B5_to_A8R8G8B8)},
    {Image::FORMAT_R8G8B8, MoverEntry(ImageMover_A1R5G5B5_to_R8G8B8)},
    {Image::FORMAT_R5G6B5, MoverEntry(ImageMover_A1R5G5B5_to_R5G6B5)},
};
// The one direct way out goes to 8-bit channels, so the two extra bits of each colour channel do
// not survive it.
constexpr MoverPair kA2R10G10B10Movers[] = {
    {Image::FORMAT_A8R8G8B8, MoverEntry(ImageMover_A2R10G10B10_to_A8R8G8B8)},
};
// Leads to the other 32-bit float order alone; every further format takes a second step from
// A32R32G32B32F.
constexpr MoverPair kA32B32G32R32FMovers[] = {
    {Image::FORMAT_A32R32G32B32F, MoverEntry(ImageMover_A32B32G32R32F_to_A32R32G32B32F)},
};
// The hub for floating-point data. A16B16G16R16F and G16R16F are destinations in this table alone,
// so A8R8G8B8 reaches them in two steps, by way of A32R32G32B32F. Some integer formats, such as
// A8L8, R8G8B8A8 and YV12, are missing here and are reached through A8R8G8B8 instead.
constexpr MoverPair kA32R32G32B32FMovers[] = {
    {Image::FORMAT_A1R5G5B5, MoverEntry(ImageMover_A32R32G32B32F_to_A1R5G5B5)},
    {Image::FORMAT_A16B16G16R16F, MoverEntry(ImageMover_A32R32G32B32F_to_A16B16G16R16F)},
    {Image::FORMAT_A2R10G10B10, MoverEntry(ImageMover_A32R32G32B32F_to_A2R10G10B10)},
    {Image::FORMAT_A32B32G32R32F, MoverEntry(ImageMover_A32R32G32B32F_to_A32B32G32R32F)},
    {Image::FORMAT_A4L4, MoverEntry(ImageMover_A32R32G32B32F_to_A4L4)},
    {Image::FORMAT_A4R4G4B4, MoverEntry(ImageMover_A32R32G32B32F_to_A4R4G4B4)},
    {Image::FORMAT_A8, MoverEntry(ImageMover_A32R32G32B32F_to_A8)},
    {Image::FORMAT_A8R8G8B8, MoverEntry(ImageMover_A32R32G32B32F_to_A8R8G8B8)},
    {Image::FORMAT_A8B8G8R8, MoverEntry(ImageMover_A32R32G32B32F_to_A8B8G8R8)},
    {Image::FORMAT_B8G8R8, MoverEntry(ImageMover_A32R32G32B32F_to_B8G8R8)},
    {Image::FORMAT_B8G8R8A8, MoverEntry(ImageMover_A32R32G32B32F_to_B8G8R8A8)},
    {Image::FORMAT_G16R16F, MoverEntry(ImageMover_A32R32G32B32F_to_G16R16F)},
    {Image::FORMAT_G32R32F, MoverEntry(ImageMover_A32R32G32B32F_to_G32R32F)},
    {Image::FORMAT_L4, MoverEntry(ImageMover_A32R32G32B32F_to_L4)},
    {Image::FORMAT_L8, MoverEntry(ImageMover_A32R32G32B32F_to_L8)},
    {Image::FORMAT_R5G6B5, MoverEntry(ImageMover_A32R32G32B32F_to_R5G6B5)},
    {Image::FORMAT_R8G8_B8G8, MoverEntry(ImageMover_A32R32G32B32F_to_R8G8_B8G8)},
    {Image::FORMAT_R8G8B8, MoverEntry(ImageMover_A32R32G32B32F_to_R8G8B8)},
    {Image::FORMAT_UYVY, MoverEntry(ImageMover_A32R32G32B32F_to_UYVY)},
    {Image::FORMAT_X8R8G8B8, MoverEntry(ImageMover_A32R32G32B32F_to_X8R8G8B8)},
    {Image::FORMAT_YUY2, MoverEntry(ImageMover_A32R32G32B32F_to_YUY2)},
};
constexpr MoverPair kA4L4Movers[] = {
    {Image::FORMAT_A8R8G8B8, MoverEntry(ImageMover_A4L4_to_A8R8G8B8)},
};
constexpr MoverPair kA4R4G4B4Movers[] = {
    {Image::FORMAT_A8, MoverEntry(ImageMover_A4R4G4B4_to_A8)},
    {Image::FORMAT_A8R8G8B8, MoverEntry(ImageMover_A4R4G4B4_to_A8R8G8B8)},
    {Image::FORMAT_R5G6B5, MoverEntry(ImageMover_A4R4G4B4_to_R5G6B5)},
    {Image::FORMAT_R8G8B8, MoverEntry(ImageMover_A4R4G4B4_to_R8G8B8)},
};
// A8B8G8R8 shares the mover of A8R8G8B8. The two layouts differ just in the places of red and
// blue, so sharing holds as long as that mover writes the same value to both; if it ever stops
// doing so, A8B8G8R8 needs a mover of its own. B8G8R8A8 has its own because its alpha sits
// elsewhere.
constexpr MoverPair kA8Movers[] = {
    {Image::FORMAT_A4R4G4B4, MoverEntry(ImageMover_A8_to_A4R4G4B4)},
    {Image::FORMAT_A8R8G8B8, MoverEntry(ImageMover_A8_to_A8R8G8B8)},
    {Image::FORMAT_A8B8G8R8, MoverEntry(ImageMover_A8_to_A8R8G8B8)},
    {Image::FORMAT_R5G6B5, MoverEntry(ImageMover_A8_to_R5G6B5)},
    {Image::FORMAT_R8G8B8, MoverEntry(ImageMover_A8_to_R8G8B8)},
    {Image::FORMAT_B8G8R8A8, MoverEntry(ImageMover_A8_to_B8G8R8A8)},
};
constexpr MoverPair kA8B8G8R8Movers[] = {
    {Image::FORMAT_A8R8G8B8, MoverEntry(ImageMover_A8B8G8R8_to_A8R8G8B8)},
};
constexpr MoverPair kA8L8Movers[] = {
    {Image::FORMAT_A8R8G8B8, MoverEntry(ImageMover_A8L8_to_A8R8G8B8)},
};
// The hub for byte colour and the longest table, with 28 destinations. Most colour formats have a
// mover to A8R8G8B8, so two steps connect many pairs that have no direct mover. The YV12 pair uses
// the three-argument MoverEntry form, with null first and the function second, as the YV12 source
// table does.
constexpr MoverPair kA8R8G8B8Movers[] = {
    {Image::FORMAT_A16B16G16R16, MoverEntry(ImageMover_A8R8G8B8_to_A16B16G16R16)},
    {Image::FORMAT_A16R16G16B16, MoverEntry(ImageMover_A8R8G8B8_to_A16R16G16B16)},
    {Image::FORMAT_A1B5G5R5, MoverEntry(ImageMover_A8R8G8B8_to_A1B5G5R5)},
    {Image::FORMAT_A1R5G5B5, MoverEntry(ImageMover_A8R8G8B8_to_A1R5G5B5)},
    {Image::FORMAT_A2R10G10B10, MoverEntry(ImageMover_A8R8G8B8_to_A2R10G10B10)},
    {Image::FORMAT_A4L4, MoverEntry(ImageMover_A8R8G8B8_to_A4L4)},
    {Image::FORMAT_A4R4G4B4, MoverEntry(ImageMover_A8R8G8B8_to_A4R4G4B4)},
    {Image::FORMAT_A8, MoverEntry(ImageMover_A8R8G8B8_to_A8)},
    {Image::FORMAT_A8B8G8R8, MoverEntry(ImageMover_A8R8G8B8_to_A8B8G8R8)},
    {Image::FORMAT_A8L8, MoverEntry(ImageMover_A8R8G8B8_to_A8L8)},
    {Image::FORMAT_A32R32G32B32F, MoverEntry(ImageMover_A8R8G8B8_to_A32R32G32B32F)},
    {Image::FORMAT_A32B32G32R32F, MoverEntry(ImageMover_A8R8G8B8_to_A32B32G32R32F)},
    {Image::FORMAT_B8G8R8, MoverEntry(ImageMover_A8R8G8B8_to_B8G8R8)},
    {Image::FORMAT_B8G8R8A8, MoverEntry(ImageMover_A8R8G8B8_to_B8G8R8A8)},
    {Image::FORMAT_G32R32F, MoverEntry(ImageMover_A8R8G8B8_to_G32R32F)},
    {Image::FORMAT_L6V5U5, MoverEntry(ImageMover_A8R8G8B8_to_L6V5U5)},
    {Image::FORMAT_L4, MoverEntry(ImageMover_A8R8G8B8_to_L4)},
    {Image::FORMAT_L8, MoverEntry(ImageMover_A8R8G8B8_to_L8)},
    {Image::FORMAT_R4G4B4A4, MoverEntry(ImageMover_A8R8G8B8_to_R4G4B4A4)},
    {Image::FORMAT_R5G6B5, MoverEntry(ImageMover_A8R8G8B8_to_R5G6B5)},
    {Image::FORMAT_R8G8_B8G8, MoverEntry(ImageMover_A8R8G8B8_to_R8G8_B8G8)},
    {Image::FORMAT_R8G8B8, MoverEntry(ImageMover_A8R8G8B8_to_R8G8B8)},
    {Image::FORMAT_R8G8B8A8, MoverEntry(ImageMover_A8R8G8B8_to_R8G8B8A8)},
    {Image::FORMAT_UYVY, MoverEntry(ImageMover_A8R8G8B8_to_UYVY)},
    {Image::FORMAT_X8L8V8U8, MoverEntry(ImageMover_A8R8G8B8_to_X8L8V8U8)},
    {Image::FORMAT_X8R8G8B8, MoverEntry(ImageMover_A8R8G8B8_to_X8R8G8B8)},
    {Image::FORMAT_YUY2, MoverEntry(ImageMover_A8R8G8B8_to_YUY2)},
    {Image::FORMAT_YV12, MoverEntry(nullptr, ImageMover_A8R8G8B8_to_YV12_apply, false)},
};
constexpr MoverPair kB8G8R8Movers[] = {
    {Image::FORMAT_A8R8G8B8, MoverEntry(ImageMover_B8G8R8_to_A8R8G8B8)},
};
constexpr MoverPair kB8G8R8A8Movers[] = {
    {Image::FORMAT_A8R8G8B8, MoverEntry(ImageMover_B8G8R8A8_to_A8R8G8B8)},
};
// Goes to the float hub and not to A8R8G8B8, so a byte image takes two steps and the half-float
// values are not cut to 8 bits on the first.
constexpr MoverPair kG16R16FMovers[] = {
    {Image::FORMAT_A32R32G32B32F, MoverEntry(ImageMover_G16R16F_to_A32R32G32B32F)},
};
// The hub for palette images. The two colour destinations use the three-argument MoverEntry form
// with the flag true, unlike the YV12 pairs, which pass false. The index destinations use the
// one-argument form. A new pair here has to pick the form that matches its mover's signature.
constexpr MoverPair kINDEX32Movers[] = {
    {Image::FORMAT_A8R8G8B8, MoverEntry(nullptr, ImageMover_INDEX32_to_A8R8G8B8, true)},
    {Image::FORMAT_A32R32G32B32F, MoverEntry(nullptr, ImageMover_INDEX32_to_A32R32G32B32F, true)},
    {Image::FORMAT_INDEX16, MoverEntry(ImageMover_INDEX32_to_INDEX16)},
    {Image::FORMAT_P4, MoverEntry(ImageMover_INDEX32_to_P4)},
    {Image::FORMAT_P4HH, MoverEntry(ImageMover_INDEX32_to_P4HH)},
    {Image::FORMAT_P4HL, MoverEntry(ImageMover_INDEX32_to_P4HL)},
    {Image::FORMAT_P8, MoverEntry(ImageMover_INDEX32_to_P8)},
    {Image::FORMAT_P8H, MoverEntry(ImageMover_INDEX32_to_P8H)},
};
constexpr MoverPair kL4Movers[] = {
    {Image::FORMAT_A8R8G8B8, MoverEntry(ImageMover_L4_to_A8R8G8B8)},
};
constexpr MoverPair kL6V5U5Movers[] = {
    {Image::FORMAT_A8R8G8B8, MoverEntry(ImageMover_L6V5U5_to_A8R8G8B8)},
};
constexpr MoverPair kL8Movers[] = {
    {Image::FORMAT_A8R8G8B8, MoverEntry(ImageMover_L8_to_A8R8G8B8)},
};
// This and the other P formats below lead to INDEX32 and nowhere else. Turning such an image into
// colours therefore takes two steps, for example P4 to INDEX32 and then INDEX32 to A8R8G8B8.
constexpr MoverPair kP4Movers[] = {
    {Image::FORMAT_INDEX32, MoverEntry(ImageMover_P4_to_INDEX32)},
};
constexpr MoverPair kP4HHMovers[] = {
    {Image::FORMAT_INDEX32, MoverEntry(ImageMover_P4HH_to_INDEX32)},
};
constexpr MoverPair kP4HLMovers[] = {
    {Image::FORMAT_INDEX32, MoverEntry(ImageMover_P4HL_to_INDEX32)},
};
constexpr MoverPair kP8Movers[] = {
    {Image::FORMAT_INDEX32, MoverEntry(ImageMover_P8_to_INDEX32)},
};
constexpr MoverPair kP8HMovers[] = {
    {Image::FORMAT_INDEX32, MoverEntry(ImageMover_P8H_to_INDEX32)},
};
constexpr MoverPair kR4G4B4A4Movers[] = {
    {Image::FORMAT_A8R8G8B8, MoverEntry(ImageMover_R4G4B4A4_to_A8R8G8B8)},
};
// Same arrangement as R8G8B8 below: three direct movers to small or packed formats besides the one
// to A8R8G8B8.
constexpr MoverPair kR5G6B5Movers[] = {
    {Image::FORMAT_A4R4G4B4, MoverEntry(ImageMover_R5G6B5_to_A4R4G4B4)},
    {Image::FORMAT_A8, MoverEntry(ImageMover_R5G6B5_to_A8)},
    {Image::FORMAT_A8R8G8B8, MoverEntry(ImageMover_R5G6B5_to_A8R8G8B8)},
    {Image::FORMAT_R8G8B8, MoverEntry(ImageMover_R5G6B5_to_R8G8B8)},
};
constexpr MoverPair kR8G8B8Movers[] = {
    {Image::FORMAT_A4R4G4B4, MoverEntry(ImageMover_R8G8B8_to_A4R4G4B4)},
    {Image::FORMAT_A8, MoverEntry(ImageMover_R8G8B8_to_A8)},
    {Image::FORMAT_A8R8G8B8, MoverEntry(ImageMover_R8G8B8_to_A8R8G8B8)},
    {Image::FORMAT_R5G6B5, MoverEntry(ImageMover_R8G8B8_to_R5G6B5)},
};
constexpr MoverPair kR8G8B8A8Movers[] = {
    {Image::FORMAT_A8R8G8B8, MoverEntry(ImageMover_R8G8B8A8_to_A8R8G8B8)},
};
// Like UYVY and YUY2 below, a format that stores pixels in pairs. Both hubs can write these three,
// but reading them back goes through A8R8G8B8 alone.
constexpr MoverPair kR8G8_B8G8Movers[] = {
    {Image::FORMAT_A8R8G8B8, MoverEntry(ImageMover_R8G8_B8G8_to_A8R8G8B8)},
};
constexpr MoverPair kUYVYMovers[] = {
    {Image::FORMAT_A8R8G8B8, MoverEntry(ImageMover_UYVY_to_A8R8G8B8)},
};
constexpr MoverPair kX8L8V8U8Movers[] = {
    {Image::FORMAT_A8R8G8B8, MoverEntry(ImageMover_X8L8V8U8_to_A8R8G8B8)},
};
constexpr MoverPair kX8R8G8B8Movers[] = {
    {Image::FORMAT_A8R8G8B8, MoverEntry(ImageMover_X8R8G8B8_to_A8R8G8B8)},
};
constexpr MoverPair kYUY2Movers[] = {
    {Image::FORMAT_A8R8G8B8, MoverEntry(ImageMover_YUY2_to_A8R8G8B8)},
};
// Takes the three-argument form with the flag false, matching the YV12 pair among the A8R8G8B8
// destinations.
constexpr MoverPair kYV12Movers[] = {
    {Image::FORMAT_A8R8G8B8, MoverEntry(nullptr, ImageMover_YV12_to_A8R8G8B8, false)},
};

// Set once during static initialisation, before any lookup.
const ExternalMoverPair* sExternalPairs = nullptr;
// Stays 0 until a table is registered, so the loops over external pairs do not run and the null
// pointer above is not read.
uint32_t sNumExternalPairs = 0;

// Maps a source format to its array. An array without a case here compiles but is never found, so
// a new table needs both. External pairs are not included; the callers search those themselves.
MoverTable Lookup(uint32_t sourceFormat) {
    switch (sourceFormat) {
        case Image::FORMAT_A16B16G16R16:
            return Table(kA16B16G16R16Movers);
        case Image::FORMAT_A16B16G16R16F:
            return Table(kA16B16G16R16FMovers);
        case Image::FORMAT_A16R16G16B16:
            return Table(kA16R16G16B16Movers);
        case Image::FORMAT_A1B5G5R5:
            return Table(kA1B5G5R5Movers);
        case Image::FORMAT_A1R5G5B5:
            return Table(kA1R5G5B5Movers);
        case Image::FORMAT_A2R10G10B10:
            return Table(kA2R10G10B10Movers);
        case Image::FORMAT_A32B32G32R32F:
            return Table(kA32B32G32R32FMovers);
        case Image::FORMAT_A32R32G32B32F:
            return Table(kA32R32G32B32FMovers);
        case Image::FORMAT_A4L4:
            return Table(kA4L4Movers);
        case Image::FORMAT_A4R4G4B4:
            return Table(kA4R4G4B4Movers);
        case Image::FORMAT_A8:
            return Table(kA8Movers);
        case Image::FORMAT_A8B8G8R8:
            return Table(kA8B8G8R8Movers);
        case Image::FORMAT_A8L8:
            return Table(kA8L8Movers);
        case Image::FORMAT_A8R8G8B8:
            return Table(kA8R8G8B8Movers);
        case Image::FORMAT_B8G8R8:
            return Table(kB8G8R8Movers);
        case Image::FORMAT_B8G8R8A8:
            return Table(kB8G8R8A8Movers);
        case Image::FORMAT_G16R16F:
            return Table(kG16R16FMovers);
        case Image::FORMAT_INDEX32:
            return Table(kINDEX32Movers);
        case Image::FORMAT_L4:
            return Table(kL4Movers);
        case Image::FORMAT_L6V5U5:
            return Table(kL6V5U5Movers);
        case Image::FORMAT_L8:
            return Table(kL8Movers);
        case Image::FORMAT_P4:
            return Table(kP4Movers);
        case Image::FORMAT_P4HH:
            return Table(kP4HHMovers);
        case Image::FORMAT_P4HL:
            return Table(kP4HLMovers);
        case Image::FORMAT_P8:
            return Table(kP8Movers);
        case Image::FORMAT_P8H:
            return Table(kP8HMovers);
        case Image::FORMAT_R4G4B4A4:
            return Table(kR4G4B4A4Movers);
        case Image::FORMAT_R5G6B5:
            return Table(kR5G6B5Movers);
        case Image::FORMAT_R8G8B8:
            return Table(kR8G8B8Movers);
        case Image::FORMAT_R8G8B8A8:
            return Table(kR8G8B8A8Movers);
        case Image::FORMAT_R8G8_B8G8:
            return Table(kR8G8_B8G8Movers);
        case Image::FORMAT_UYVY:
            return Table(kUYVYMovers);
        case Image::FORMAT_X8L8V8U8:
            return Table(kX8L8V8U8Movers);
        case Image::FORMAT_X8R8G8B8:
            return Table(kX8R8G8B8Movers);
        case Image::FORMAT_YUY2:
            return Table(kYUY2Movers);
        case Image::FORMAT_YV12:
            return Table(kYV12Movers);
        default:
            // Reached by unknown values and by formats that are destinations only, such as L16,
            // INDEX16 or G32R32F. Count 0 keeps the callers' loops from touching the null pointer.
            return {nullptr, 0};
    }
}

}  // namespace

// Stores the pointer and the count without copying the pairs, and takes no lock, so it must not
// run alongside lookups on other threads.
void RegisterExternalMovers(const ExternalMoverPair* pairs, uint32_t count) {
    sExternalPairs = pairs;
    // A null table forces the count to 0 whatever the caller passed, which also makes a null call
    // the way to drop an earlier table.
    sNumExternalPairs = pairs != nullptr ? count : 0;
}

// Adds the external pairs of this source to the built-in ones. INDEX32, for instance, starts from
// 8. A pair present in both places counts twice although GetMover can return just the first, so
// the sum is not always the number of distinct destinations.
uint32_t DefaultConverterFactory::GetNumMovers(uint32_t sourceFormat) const {
    uint32_t count = Lookup(sourceFormat).count;
    // External pairs of all sources share one array in no required order, so each call scans it
    // whole.
    for (uint32_t i = 0; i < sNumExternalPairs; ++i)
        if (sExternalPairs[i].sourceFormat == sourceFormat) ++count;
    return count;
}

// Finds a direct mover for exactly this pair and does not chain steps. The result points into a
// table, so the caller must not free it. A format paired with itself has no built-in entry.
const MoverEntry* DefaultConverterFactory::GetMover(uint32_t sourceFormat, uint32_t destinationFormat) const {
    // The view is a local copy, but its pointer leads to a static array, so the entry address
    // returned below stays valid after the call.
    const MoverTable table = Lookup(sourceFormat);
    for (uint32_t i = 0; i < table.count; ++i)
        if (table.pairs[i].destinationFormat == destinationFormat) return &table.pairs[i].entry;
    // Runs after the built-in search, so an external pair can add a conversion but not replace a
    // built-in one. Among external duplicates the first wins.
    for (uint32_t i = 0; i < sNumExternalPairs; ++i)
        if (sExternalPairs[i].sourceFormat == sourceFormat && sExternalPairs[i].destinationFormat == destinationFormat)
            return &sExternalPairs[i].entry;
    // Null means that no direct mover is registered; callers have to test for it before using the
    // result.
    return nullptr;
}

// The interface demands this method, but the built-in tables are constant, so the arguments stay
// unnamed and unused and nothing is stored.
bool DefaultConverterFactory::AddMoverPair(uint32_t, uint32_t, const MoverEntry*) {
    QV_FAIL_MSG(
        "You cannot add mover pairs to the default converter factory. You can only dynamically add new converters in "
        "the pipeline.");
    // Tells callers that the pair was not added.
    return false;
}

}  // namespace qv::graphics::imageoperate
