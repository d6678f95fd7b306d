// Image conversion: turns an image of one pixel format into an image of
// another format with the same dimensions by chaining movers (from the
// converter factory) through the intermediate formats A8R8G8B8,
// A32R32G32B32F and INDEX32. The caller supplies all memory: it asks
// GetResourceDescriptor how much, allocates it, and Initialize lays the
// conversion out inside; Apply allocates nothing. Images are passed
// destination first, source second.
#pragma once

#include <cstdint>

#include "engine/core/resource/resource_descriptor.h"
#include "engine/imageoperate/about.h"
#include "engine/imageoperate/converter_factory.h"
#include "engine/imageoperate/image.h"

namespace qv::graphics::imageoperate {

// Result codes of the conversion.
enum ConvertResult : int {
    CONVERT_MISSING_MOVER = -2005,
    CONVERT_NO_DESTINATION_PALETTE = -2010,
    CONVERT_DIMENSIONS_DIFFER = -2015,
};

struct ConverterChainElement {
    enum Flags : uint32_t { CONVERTERFLAG_INPLACE = 1, CONVERTERFLAG_INPLACEONLY = 2, CONVERTERFLAG_OUTPUTIMAGE = 4 };
    const MoverEntry* mover;
    uint32_t srcFormat;
    uint32_t dstFormat;
    uint32_t flags;
};

class Convert {
  public:
    static constexpr uint32_t IntermediatePaletteFormat = Image::FORMAT_A8R8G8B8;
    static constexpr uint32_t kMaxChainLength = 4;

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
    struct Layout;
    static bool Plan(Layout* layout, const Image& destination, const Image& source);

    Image mSourceImage;
    Image mDestImage;
    uint32_t mNumConverters;
    ConverterChainElement* mConverterChain;
    uint8_t* mScratch[2];        // intermediate images
    uint8_t* mSourceCopy;        // the source when it shares the destination's buffer
    uint8_t* mRowBuffers[2];     // rows between the pixel movers of a run
    uint8_t* mMoverMemory;       // scratch of image movers
    uint32_t mMoverMemorySize;
    Convert* mSourcePaletteConvert;
    Convert* mDestPaletteConvert;
};

const MoverEntry* GetMover(uint32_t sourceFormat, uint32_t destinationFormat);
PixelMoverFunction GetPixelMover(uint32_t sourceFormat, uint32_t destinationFormat);
bool IsMoverAvailable(uint32_t sourceFormat, uint32_t destinationFormat);
bool IsConversionPossible(uint32_t sourceFormat, uint32_t destinationFormat);
uint32_t FindRelatedIntermediateFormat(uint32_t format);
// Fills up to four movers and the format each writes; 0 or -2005.
int FindMoverChain(uint32_t* outNumMoversInChain, const MoverEntry** moverChain, uint32_t* formats,
                   uint32_t sourceFormat, uint32_t destinationFormat, bool reducePalette);
bool ImagesAreCompatible(const Image& a, const Image& b);
int CopyPaletteData(Image& out, const Image& in);
// The copy converter's image function.
int CopyPixelData(const Resource& resource, Image& out, const Image& in);
// A one-row-per-palette view of an image's palette.
void MakePaletteImage(Image* out, const Image& image);
int FindClosestSupportedFormat(uint32_t* outFormat, uint32_t format, const IAbout& about);
// The copy converter, used when source and destination formats are equal.
const MoverEntry& GetCopyConverter();

}  // namespace qv::graphics::imageoperate
