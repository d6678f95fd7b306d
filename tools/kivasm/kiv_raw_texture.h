// Builds a texture asset in the engine adapter's raw texture format: a
// 34-byte header (sizes, image format, raster format, no palette), zeros to
// byte 128, then the pixels in the image format.
#pragma once

#include <cstdint>
#include <vector>

// Image-library format codes and device formats the samples use.
constexpr uint32_t kKivImageA8R8G8B8 = 0x22008120, kKivImageR5G6B5 = 0x51004010, kKivImageDXT1 = 0x2E034004;
constexpr uint32_t kKivRasterA8R8G8B8 = 21, kKivRasterR5G6B5 = 23;

std::vector<uint8_t> KivRawTexture(uint16_t width, uint16_t height, uint32_t imageFormat, uint32_t rasterFormat,
                                   const std::vector<uint8_t>& pixels);
