// The whole-image movers the filters add to the image core's converter
// tables: A8R8G8B8 into every block format, the byte swaps between block
// formats and their swapped forms, the block decoders, and the colour
// reduction into INDEX32. The table is handed over during static
// initialisation; RegisterFilterMovers does it again for programs that link
// this module without its initialiser.
#pragma once

#include "engine/imageoperate/converter_factory.h"

namespace qv::graphics::imageoperate {

void RegisterFilterMovers();
uint32_t GetNumFilterMovers();

// Re-quantises the source's colours onto the destination's A8R8G8B8
// palette (ColorReduce, then Remap with Floyd-Steinberg dithering); -2010
// when the destination has no such palette.
int ImageMover_A8R8G8B8_to_INDEX32(const Resource& resource, Image& out, const Image& in);
void ImageMover_A8R8G8B8_to_INDEX32_resource(ResourceDescriptor* outDescriptor, const Image& out, const Image& in);

}  // namespace qv::graphics::imageoperate
