// The DDS pixel-format table: image format, pixel-format flags, FourCC, bit
// count and the four channel masks. Rows with flag 0x4 carry only a FourCC.
#pragma once

#include <cstdint>

#include "engine/imageoperate/image.h"

namespace qv::graphics::imageoperate {

struct DdsPixelFormatRow {
    uint32_t format;
    uint32_t flags;
    uint32_t fourCC;
    uint32_t bitCount;
    uint32_t redMask;
    uint32_t greenMask;
    uint32_t blueMask;
    uint32_t alphaMask;
};

constexpr uint32_t FourCC(char a, char b, char c, char d) {
    return static_cast<uint32_t>(static_cast<uint8_t>(a)) | (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8) |
           (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16) | (static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24);
}

inline constexpr DdsPixelFormatRow gImageFormatDDSData[] = {
    {Image::FORMAT_A16B16G16R16, 0x4, 36, 0, 0, 0, 0, 0},
    {Image::FORMAT_A16B16G16R16F, 0x4, 113, 0, 0, 0, 0, 0},
    {Image::FORMAT_A1R5G5B5, 0x41, 0, 16, 0x7C00, 0x3E0, 0x1F, 0x8000},
    {Image::FORMAT_A2B10G10R10, 0x41, 0, 32, 0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000},
    {Image::FORMAT_A2R10G10B10, 0x41, 0, 32, 0x3FF, 0xFFC00, 0x3FF00000, 0xC0000000},
    {Image::FORMAT_A2W10V10U10, 0x80001, 0, 32, 0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000},
    {Image::FORMAT_A32B32G32R32F, 0x4, 116, 0, 0, 0, 0, 0},
    {Image::FORMAT_A32R32G32B32F, 0x4, 116, 0, 0, 0, 0, 0},
    {Image::FORMAT_A4L4, 0x20001, 0, 8, 0xF, 0, 0, 0xF0},
    {Image::FORMAT_A4R4G4B4, 0x41, 0, 16, 0xF00, 0xF0, 0xF, 0xF000},
    {Image::FORMAT_A8, 0x2, 0, 8, 0, 0, 0, 0xFF},
    {Image::FORMAT_A8B8G8R8, 0x41, 0, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000},
    {Image::FORMAT_A8L8, 0x20001, 0, 16, 0xFF, 0, 0, 0xFF00},
    {Image::FORMAT_A8R3G3B2, 0x41, 0, 16, 0xE0, 0x1C, 0x3, 0xFF00},
    {Image::FORMAT_A8R8G8B8, 0x41, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000},
    {Image::FORMAT_CxV8U8, 0x4, 117, 0, 0, 0, 0, 0},
    {Image::FORMAT_DXT1, 0x4, FourCC('D', 'X', 'T', '1'), 0, 0, 0, 0, 0},
    {Image::FORMAT_DXT2, 0x4, FourCC('D', 'X', 'T', '2'), 0, 0, 0, 0, 0},
    {Image::FORMAT_DXT3, 0x4, FourCC('D', 'X', 'T', '3'), 0, 0, 0, 0, 0},
    {Image::FORMAT_DXT4, 0x4, FourCC('D', 'X', 'T', '4'), 0, 0, 0, 0, 0},
    {Image::FORMAT_DXT5, 0x4, FourCC('D', 'X', 'T', '5'), 0, 0, 0, 0, 0},
    {Image::FORMAT_G16R16, 0x40, 0, 32, 0xFFFF, 0xFFFF0000, 0, 0},
    {Image::FORMAT_G16R16F, 0x4, 112, 0, 0, 0, 0, 0},
    {Image::FORMAT_G32R32F, 0x4, 115, 0, 0, 0, 0, 0},
    {Image::FORMAT_G8R8_G8B8, 0x4, FourCC('G', 'R', 'G', 'B'), 0, 0, 0, 0, 0},
    {Image::FORMAT_L16, 0x20000, 0, 16, 0xFFFF, 0, 0, 0},
    {Image::FORMAT_L6V5U5, 0x40000, 0, 16, 0x1F, 0x3E0, 0xFC00, 0},
    {Image::FORMAT_L8, 0x20000, 0, 8, 0xFF, 0, 0, 0},
    {Image::FORMAT_P8, 0x20, 0, 8, 0, 0, 0, 0},
    {Image::FORMAT_Q16W16V16U16, 0x4, 110, 0, 0, 0, 0, 0},
    {Image::FORMAT_Q8W8V8U8, 0x80000, 0, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000},
    {Image::FORMAT_R16F, 0x4, 111, 0, 0, 0, 0, 0},
    {Image::FORMAT_R32F, 0x4, 114, 0, 0, 0, 0, 0},
    {Image::FORMAT_R3G3B2, 0x40, 0, 8, 0xE0, 0x1C, 0x3, 0},
    {Image::FORMAT_R5G6B5, 0x40, 0, 16, 0xF800, 0x7E0, 0x1F, 0},
    {Image::FORMAT_R8G8_B8G8, 0x4, FourCC('R', 'G', 'B', 'G'), 0, 0, 0, 0, 0},
    {Image::FORMAT_R8G8B8, 0x40, 0, 24, 0xFF0000, 0xFF00, 0xFF, 0},
    {Image::FORMAT_UYVY, 0x4, FourCC('U', 'Y', 'V', 'Y'), 0, 0, 0, 0, 0},
    {Image::FORMAT_V16U16, 0x80000, 0, 32, 0xFFFF, 0xFFFF0000, 0, 0},
    {Image::FORMAT_V8U8, 0x80000, 0, 16, 0xFF, 0xFF00, 0, 0},
    {Image::FORMAT_X1R5G5B5, 0x40, 0, 16, 0x7C00, 0x3E0, 0x1F, 0},
    {Image::FORMAT_X4R4G4B4, 0x40, 0, 16, 0xF00, 0xF0, 0xF, 0},
    {Image::FORMAT_X8B8G8R8, 0x40, 0, 32, 0xFF, 0xFF00, 0xFF0000, 0},
    {Image::FORMAT_X8L8V8U8, 0x40000, 0, 32, 0xFF, 0xFF00, 0xFF0000, 0},
    {Image::FORMAT_X8R8G8B8, 0x40, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0},
    {Image::FORMAT_YUY2, 0x4, FourCC('Y', 'U', 'Y', '2'), 0, 0, 0, 0, 0},
};
inline constexpr uint32_t gImageFormatDDSDataSize = sizeof(gImageFormatDDSData) / sizeof(gImageFormatDDSData[0]);
static_assert(gImageFormatDDSDataSize == 46);

int DDS_GetNumImageTypes();
uint32_t DDS_GetImageType(int index);
bool DDS_IsSupported(uint32_t format);

}  // namespace qv::graphics::imageoperate
