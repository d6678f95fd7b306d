// Converter chains: the movers that take an image from one format to
// another, each step tagged with the bank it reads and the bank it writes.
// Banks are chosen from the last step back so that a step shares its
// source's bank whenever it can convert in place, and the destination image
// doubles as scratch when it is free and wide enough. The walk pushes an
// image through a chain; run against a CachePredictor it touches no pixels
// and only sizes the scratch banks, run against a CacheAllocator it
// converts. A whole-image copy is made only for a step that cannot convert in
// place but finds its source and target in one bank.
#pragma once

#include <cstdint>

#include "engine/imageoperate/convert/converter_cache.h"
#include "engine/imageoperate/converter_factory.h"
#include "engine/imageoperate/image.h"

namespace qv::graphics::imageoperate {

struct ConverterChainElement {
    enum Flags : uint32_t {
        CONVERTERFLAG_INPLACE = 1,      // may read and write the same buffer
        CONVERTERFLAG_INPLACEONLY = 2,  // must run on a buffer that already holds its source
        CONVERTERFLAG_OUTPUTIMAGE = 4,  // writes a whole image (not a row for the next pixel mover)
    };
    const MoverEntry* mover;  // not owned: entries live in the factory's static tables
    uint32_t srcFormat;
    uint32_t dstFormat;
    uint32_t srcCache;  // CacheType the step reads from
    uint32_t dstCache;  // CacheType the step writes to
    uint32_t flags;
};

// A chain never holds more than four movers.
constexpr uint32_t kMaxConverterChainLength = 4;

enum WalkType : uint32_t { WALK_PREDICTMEMORY = 0, WALK_CONVERT = 1 };

// One pixel mover of a run and the row buffers it reads and writes; a null
// buffer stands for the image's own row.
struct PixelMoverLink {
    PixelMoverFunction mover;
    uint8_t* srcBuffer;
    uint8_t* dstBuffer;
};

// Fills up to four movers and the format each writes; 0 or -2005.
int FindMoverChain(uint32_t* outNumMoversInChain, const MoverEntry** moverChain, uint32_t* formats,
                   uint32_t sourceFormat, uint32_t destinationFormat, bool reducePalette);

// Builds the chain for two compatible images, banks included; 0 or -2005.
// `converterChain` holds kMaxConverterChainLength elements.
int ConstructImageConverterChain(uint32_t* outNumConvertersInChain, ConverterChainElement* converterChain,
                                 const Image& src, const Image& dst);

// Runs the chain from `src` to `dst` through `cache`. 0, or a negative code
// when a bank cannot be found or grown (predicting) or a mover fails.
int WalkConverterChain(const Image& src, const Image& dst, ConverterCache* cache, WalkType walkType,
                       uint32_t numConverterChainElements, const ConverterChainElement* converterChain);

// Row loops of a pixel-mover run, top down and bottom up.
void ConvertForwardWithCache(const PixelMoverLink* pixelMoverChain, uint32_t numMovers, const uint8_t* srcRow,
                             uint32_t srcPitch, uint8_t* dstRow, uint32_t dstPitch, uint32_t width, uint32_t rows);
void ConvertBackwardWithCache(const PixelMoverLink* pixelMoverChain, uint32_t numMovers, const uint8_t* srcRow,
                              uint32_t srcPitch, uint8_t* dstRow, uint32_t dstPitch, uint32_t width, uint32_t rows);

// The copy converter, the chain of two images of one format.
const MoverEntry& GetCopyConverter();

}  // namespace qv::graphics::imageoperate
