// The format table of the device layer.
#include "platform/d3d9/d3d9_format.h"

namespace d3d9 {
namespace {

struct FormatRow {
    D3DFORMAT format;
    FormatInfo info;
};

constexpr FormatInfo Plain(uint32_t bits) { return {bits, 0, false, false, false}; }
constexpr FormatInfo Block(uint32_t bits, uint32_t blockBytes) { return {bits, blockBytes, false, false, false}; }
constexpr FormatInfo Depth(uint32_t bits, bool stencil) { return {bits, 0, true, stencil, false}; }
constexpr FormatInfo Index(uint32_t bits) { return {bits, 0, false, false, true}; }

constexpr FormatRow kFormats[] = {
    {D3DFMT_R8G8B8, Plain(24)},        {D3DFMT_A8R8G8B8, Plain(32)},      {D3DFMT_X8R8G8B8, Plain(32)},
    {D3DFMT_R5G6B5, Plain(16)},        {D3DFMT_X1R5G5B5, Plain(16)},      {D3DFMT_A1R5G5B5, Plain(16)},
    {D3DFMT_A4R4G4B4, Plain(16)},      {D3DFMT_R3G3B2, Plain(8)},         {D3DFMT_A8, Plain(8)},
    {D3DFMT_A8R3G3B2, Plain(16)},      {D3DFMT_X4R4G4B4, Plain(16)},      {D3DFMT_A2B10G10R10, Plain(32)},
    {D3DFMT_A8B8G8R8, Plain(32)},      {D3DFMT_X8B8G8R8, Plain(32)},      {D3DFMT_G16R16, Plain(32)},
    {D3DFMT_A2R10G10B10, Plain(32)},   {D3DFMT_A16B16G16R16, Plain(64)},  {D3DFMT_A8P8, Plain(16)},
    {D3DFMT_P8, Plain(8)},             {D3DFMT_L8, Plain(8)},             {D3DFMT_A8L8, Plain(16)},
    {D3DFMT_A4L4, Plain(8)},           {D3DFMT_V8U8, Plain(16)},          {D3DFMT_L6V5U5, Plain(16)},
    {D3DFMT_X8L8V8U8, Plain(32)},      {D3DFMT_Q8W8V8U8, Plain(32)},      {D3DFMT_V16U16, Plain(32)},
    {D3DFMT_A2W10V10U10, Plain(32)},   {D3DFMT_UYVY, Plain(16)},          {D3DFMT_R8G8_B8G8, Plain(16)},
    {D3DFMT_YUY2, Plain(16)},          {D3DFMT_G8R8_G8B8, Plain(16)},     {D3DFMT_DXT1, Block(4, 8)},
    {D3DFMT_DXT2, Block(8, 16)},       {D3DFMT_DXT3, Block(8, 16)},       {D3DFMT_DXT4, Block(8, 16)},
    {D3DFMT_DXT5, Block(8, 16)},       {D3DFMT_D16_LOCKABLE, Depth(16, false)}, {D3DFMT_D32, Depth(32, false)},
    {D3DFMT_D15S1, Depth(16, true)},   {D3DFMT_D24S8, Depth(32, true)},   {D3DFMT_D24X8, Depth(32, false)},
    {D3DFMT_D24X4S4, Depth(32, true)}, {D3DFMT_D16, Depth(16, false)},    {D3DFMT_D32F_LOCKABLE, Depth(32, false)},
    {D3DFMT_D24FS8, Depth(32, true)},  {D3DFMT_L16, Plain(16)},           {D3DFMT_VERTEXDATA, Plain(0)},
    {D3DFMT_INDEX16, Index(16)},       {D3DFMT_INDEX32, Index(32)},       {D3DFMT_Q16W16V16U16, Plain(64)},
    {D3DFMT_MULTI2_ARGB8, Plain(0)},   {D3DFMT_R16F, Plain(16)},          {D3DFMT_G16R16F, Plain(32)},
    {D3DFMT_A16B16G16R16F, Plain(64)}, {D3DFMT_R32F, Plain(32)},          {D3DFMT_G32R32F, Plain(64)},
    {D3DFMT_A32B32G32R32F, Plain(128)}, {D3DFMT_CxV8U8, Plain(16)},
};

// The table above is written in declaration order, so it doubles as the list.
constexpr size_t kFormatCount = sizeof(kFormats) / sizeof(kFormats[0]);
static_assert(kFormatCount == 59, "Direct3D 9 declares 59 formats");

struct FormatList {
    D3DFORMAT formats[kFormatCount];
    constexpr FormatList() : formats{} {
        for (size_t i = 0; i < kFormatCount; ++i) formats[i] = kFormats[i].format;
    }
};
constexpr FormatList kFormatList;

}  // namespace

bool DescribeFormat(D3DFORMAT format, FormatInfo* info) {
    for (const FormatRow& row : kFormats) {
        if (row.format == format) {
            if (row.info.bitsPerPixel == 0) return false;  // not a memory layout
            *info = row.info;
            return true;
        }
    }
    return false;
}

const D3DFORMAT* TextureFormatList(size_t* count) {
    *count = kFormatCount;
    return kFormatList.formats;
}

uint32_t LevelRowPitch(const FormatInfo& info, uint32_t width, uint32_t alignment) {
    if (info.blockBytes != 0) return ((width + 3) / 4) * info.blockBytes;
    uint32_t bytes = (width * info.bitsPerPixel + 7) / 8;
    if (alignment <= 1) return bytes;
    return (bytes + alignment - 1) & ~(alignment - 1);
}

uint32_t LevelRowCount(const FormatInfo& info, uint32_t height) {
    return info.blockBytes != 0 ? (height + 3) / 4 : height;
}

uint32_t FullMipChainLength(uint32_t width, uint32_t height, uint32_t depth) {
    uint32_t largest = width > height ? width : height;
    if (depth > largest) largest = depth;
    uint32_t levels = 1;
    while (largest > 1) {
        largest >>= 1;
        ++levels;
    }
    return levels;
}

}  // namespace d3d9
