// Image conversion: turns an image of one pixel format into an image of
// another format with the same dimensions by chaining movers (from the
// converter factory) through the intermediate formats A8R8G8B8,
// A32R32G32B32F and INDEX32. The caller supplies all memory: it asks
// GetResourceDescriptor how much, allocates it, and Initialize lays the
// conversion out inside; Apply allocates nothing. The scratch a chain needs
// is found by a dry walk of the chain (converter_chain.h). Images are passed
// destination first, source second.
#pragma once

#include <cstdint>

#include "engine/core/resource/resource_descriptor.h"
#include "engine/imageoperate/about.h"
#include "engine/imageoperate/convert/converter_chain.h"
#include "engine/imageoperate/converter_factory.h"
#include "engine/imageoperate/image.h"

namespace qv::graphics::imageoperate {

// Result codes of the conversion.
enum ConvertResult : int {
    CONVERT_MISSING_MOVER = -2005,
    CONVERT_NO_DESTINATION_PALETTE = -2010,
    CONVERT_DIMENSIONS_DIFFER = -2015,
};

class Convert {
  public:
    static constexpr uint32_t IntermediatePaletteFormat = Image::FORMAT_A8R8G8B8;

    static ResourceDescriptor GetResourceDescriptor(const Image& destination, const Image& source);
    static Convert* Initialize(const Resource& resource, const Image& destination, const Image& source);
    int Apply();
    void Release();

    // Conversion of an image into another format within its own buffer,
    // which must be large enough for the new format.
    static ResourceDescriptor GetResourceDescriptorInPlace(const Image& image, uint32_t format);
    static Convert* InitializeInPlace(const Resource& resource, Image& image, uint32_t format);

    static bool EndianSwapRequired(const Image& image, uint32_t endianness);
    // Brings every level, slice and the palette into the requested byte order.
    static int EndianSwapPixelBuffer(Image& image, uint32_t endianness);

  private:
    struct PalettePlan;
    static bool PlanPalettes(PalettePlan* plan, const Image& destination, const Image& source);
    // The chain between the two images and the scratch it needs.
    static bool PlanChain(ConverterChainElement* chain, uint32_t* count, uint32_t* bankSize, const Image& destination,
                          const Image& source);

    Image mSourceImage;  // its palette may be replaced by an A8R8G8B8 copy
    Image mDestImage;    // likewise
    uint32_t mNumConverters;
    ConverterChainElement* mConverterChain;
    uint32_t mBankSize[2];  // CACHETYPE_SCRATCH0 and CACHETYPE_SCRATCH1
    uint8_t* mBankMemory;   // scratch bank 0; bank 1 follows it
    Convert* mSourcePaletteConvert;
    Convert* mDestPaletteConvert;
};

const MoverEntry* GetMover(uint32_t sourceFormat, uint32_t destinationFormat);
PixelMoverFunction GetPixelMover(uint32_t sourceFormat, uint32_t destinationFormat);
bool IsMoverAvailable(uint32_t sourceFormat, uint32_t destinationFormat);
bool IsConversionPossible(uint32_t sourceFormat, uint32_t destinationFormat);
uint32_t FindRelatedIntermediateFormat(uint32_t format);
bool ImagesAreCompatible(const Image& a, const Image& b);
int CopyPaletteData(Image& out, const Image& in);
// The copy converter's image function.
int CopyPixelData(const Resource& resource, Image& out, const Image& in);
// A one-row-per-palette view of an image's palette.
void MakePaletteImage(Image* out, const Image& image);
int FindClosestSupportedFormat(uint32_t* outFormat, uint32_t format, const IAbout& about);

}  // namespace qv::graphics::imageoperate
