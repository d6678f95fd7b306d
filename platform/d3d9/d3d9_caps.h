// The D3DCAPS9 capability record and its stored 304-byte form.
//
// The record is stored (it opens the device caps file), so it is never
// written or read by overlaying the struct: every field has a fixed byte
// offset in the little-endian stored form, listed once in a field table that
// drives the writer, the reader and the text dump of the graphics code.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/d3d9/d3d9_types.h"

namespace d3d9 {

struct D3DVSHADERCAPS2_0 {
    DWORD Caps;
    INT DynamicFlowControlDepth;
    INT NumTemps;
    INT StaticFlowControlDepth;
};

struct D3DPSHADERCAPS2_0 {
    DWORD Caps;
    INT DynamicFlowControlDepth;
    INT NumTemps;
    INT StaticFlowControlDepth;
    INT NumInstructionSlots;
};

struct D3DCAPS9 {
    D3DDEVTYPE DeviceType;
    UINT AdapterOrdinal;
    DWORD Caps;
    DWORD Caps2;
    DWORD Caps3;
    DWORD PresentationIntervals;
    DWORD CursorCaps;
    DWORD DevCaps;
    DWORD PrimitiveMiscCaps;
    DWORD RasterCaps;
    DWORD ZCmpCaps;
    DWORD SrcBlendCaps;
    DWORD DestBlendCaps;
    DWORD AlphaCmpCaps;
    DWORD ShadeCaps;
    DWORD TextureCaps;
    DWORD TextureFilterCaps;
    DWORD CubeTextureFilterCaps;
    DWORD VolumeTextureFilterCaps;
    DWORD TextureAddressCaps;
    DWORD VolumeTextureAddressCaps;
    DWORD LineCaps;
    DWORD MaxTextureWidth;
    DWORD MaxTextureHeight;
    DWORD MaxVolumeExtent;
    DWORD MaxTextureRepeat;
    DWORD MaxTextureAspectRatio;
    DWORD MaxAnisotropy;
    float MaxVertexW;
    float GuardBandLeft;
    float GuardBandTop;
    float GuardBandRight;
    float GuardBandBottom;
    float ExtentsAdjust;
    DWORD StencilCaps;
    DWORD FVFCaps;
    DWORD TextureOpCaps;
    DWORD MaxTextureBlendStages;
    DWORD MaxSimultaneousTextures;
    DWORD VertexProcessingCaps;
    DWORD MaxActiveLights;
    DWORD MaxUserClipPlanes;
    DWORD MaxVertexBlendMatrices;
    DWORD MaxVertexBlendMatrixIndex;
    float MaxPointSize;
    DWORD MaxPrimitiveCount;
    DWORD MaxVertexIndex;
    DWORD MaxStreams;
    DWORD MaxStreamStride;
    DWORD VertexShaderVersion;
    DWORD MaxVertexShaderConst;
    DWORD PixelShaderVersion;
    float PixelShader1xMaxValue;
    DWORD DevCaps2;
    float MaxNpatchTessellationLevel;
    DWORD Reserved5;
    UINT MasterAdapterOrdinal;
    UINT AdapterOrdinalInGroup;
    UINT NumberOfAdaptersInGroup;
    DWORD DeclTypes;
    DWORD NumSimultaneousRTs;
    DWORD StretchRectFilterCaps;
    D3DVSHADERCAPS2_0 VS20Caps;
    D3DPSHADERCAPS2_0 PS20Caps;
    DWORD VertexTextureFilterCaps;
    DWORD MaxVShaderInstructionsExecuted;
    DWORD MaxPShaderInstructionsExecuted;
    DWORD MaxVertexShader30InstructionSlots;
    DWORD MaxPixelShader30InstructionSlots;
};

// Size of the stored record.
constexpr size_t kCaps9StoredSize = 304;

// How a field is printed and stored: every kind is 4 bytes per scalar.
enum class CapsFieldKind : uint8_t {
    Dword,     // capability bit sets and plain counts
    Uint,      // adapter ordinals
    Int,       // signed limits
    Float,     // floating-point limits
    DevType,   // D3DDEVTYPE
    VsCaps20,  // nested D3DVSHADERCAPS2_0, 16 bytes
    PsCaps20,  // nested D3DPSHADERCAPS2_0, 20 bytes
};

struct CapsField {
    const char* name;
    CapsFieldKind kind;
    uint32_t offset;  // byte offset in the stored record
    uint32_t size;    // bytes in the stored record
};

// The 69 top-level fields of D3DCAPS9 in the structure's order.
const CapsField* Caps9Fields(size_t* count);
// The fields of the two nested shader-caps records (4 and 5 fields).
const CapsField* VsCaps20Fields(size_t* count);
const CapsField* PsCaps20Fields(size_t* count);

// Writes the record as its 304 stored bytes (little-endian).
void WriteCaps9(const D3DCAPS9& caps, uint8_t (&out)[kCaps9StoredSize]);
// Reads a stored record; false (and `caps` untouched) when `size` is short.
bool ReadCaps9(const uint8_t* bytes, size_t size, D3DCAPS9& caps);

}  // namespace d3d9
