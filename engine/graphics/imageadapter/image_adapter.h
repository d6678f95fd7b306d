// Copies between the image library's images and the device's rasters and
// palettes. The image must already be in the raster's pixel format and in
// the target's byte order; the adapter converts nothing.
#pragma once

#include <cstdint>

#include "engine/imageoperate/image.h"

namespace qv::graphics {

class Palette;
class Raster;

// Writes one level of the image (every face of a cube image) into the
// raster's level. 0, or -1 when the sizes or kinds differ or a copy fails.
int CopyToRaster(Raster* raster, const imageoperate::Image& image, uint32_t mipLevel);
// Reads every level of the raster into an image of the same size, levels and
// format, and marks the image as being in target byte order. 0 or -1.
int CopyFromRaster(Raster* raster, imageoperate::Image* image);
// Palette entries of the image into the palette object, and back. 0 or -1.
int CopyToPalette(Palette* palette, const imageoperate::Image& image);
int CopyFromPalette(Palette* palette, imageoperate::Image* image);

// An image descriptor for the raster's size, levels and format.
imageoperate::Image::Descriptor GetRasterImageDescriptor(const Raster& raster);
imageoperate::Image::Descriptor GetRasterImageDescriptor(const Raster& raster, uint32_t imageFormat);
// The raster type flags for a texture holding the image.
uint32_t GetRasterTypeFromImage(const imageoperate::Image& image);

}  // namespace qv::graphics
