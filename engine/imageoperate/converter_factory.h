// Movers as the conversion sees them: a MoverEntry describes one routine
// that converts pixels of one format into another, either a row at a time
// (pixel movers) or a whole image (image movers); a converter factory maps
// (source, destination) pairs to entries.
#pragma once

#include <cstdint>

#include "engine/core/resource/resource_descriptor.h"
#include "engine/imageoperate/image.h"

namespace qv::graphics::imageoperate {

// Converts `count` pixels of a row; the two rows never overlap. Returns 0.
using PixelMoverFunction = int (*)(void* destination, const void* source, uint32_t count);
// The scratch memory an image mover needs.
using MoverResourceFunction = void (*)(ResourceDescriptor* outDescriptor, const Image& destination,
                                       const Image& source);
// Converts a whole image (every level, slice and face); may rewrite the
// destination's descriptor. Returns a result code.
using ImageMoverFunction = int (*)(const Resource& resource, Image& destination, const Image& source);

struct MoverEntry {
    enum Type : uint32_t { MOVERTYPE_PIXEL = 1, MOVERTYPE_IMAGE = 2 };

    constexpr explicit MoverEntry(PixelMoverFunction pixel)
        : type(MOVERTYPE_PIXEL), pixelMover(pixel), resourceFunction(nullptr), imageMover(nullptr), inPlace(0) {}
    constexpr MoverEntry(MoverResourceFunction resource, ImageMoverFunction image, bool inPlace_)
        : type(MOVERTYPE_IMAGE), pixelMover(nullptr), resourceFunction(resource), imageMover(image),
          inPlace(inPlace_ ? 1 : 0) {}

    uint32_t type;
    PixelMoverFunction pixelMover;
    MoverResourceFunction resourceFunction;
    ImageMoverFunction imageMover;
    uint8_t inPlace;  // the image function reads its source from the destination's buffer
};

class IConverterFactory {
  public:
    virtual ~IConverterFactory() = default;
    virtual uint32_t GetNumMovers(uint32_t sourceFormat) const = 0;
    virtual const MoverEntry* GetMover(uint32_t sourceFormat, uint32_t destinationFormat) const = 0;
    virtual bool AddMoverPair(uint32_t sourceFormat, uint32_t destinationFormat, const MoverEntry* entry) = 0;
};

}  // namespace qv::graphics::imageoperate
