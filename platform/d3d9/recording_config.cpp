// The presets of the recording back end: one full shader-model-3 card and
// the reduced cards derived from it.
#include "platform/d3d9/recording_config.h"

#include <cstdio>
#include <cstring>

namespace d3d9 {
namespace {

D3DCAPS9 FullCaps(UINT adapter, D3DDEVTYPE type) {
    D3DCAPS9 c{};
    c.DeviceType = type;
    c.AdapterOrdinal = adapter;
    c.Caps = 0x20000;  // reads the scan line
    c.Caps2 = D3DCAPS2_FULLSCREENGAMMA | D3DCAPS2_DYNAMICTEXTURES | D3DCAPS2_CANAUTOGENMIPMAP;
    c.Caps3 = 0x3A0;
    c.PresentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE | D3DPRESENT_INTERVAL_TWO;
    c.DevCaps = D3DDEVCAPS_EXECUTESYSTEMMEMORY | D3DDEVCAPS_TLVERTEXSYSTEMMEMORY | D3DDEVCAPS_TEXTUREVIDEOMEMORY |
                D3DDEVCAPS_DRAWPRIMTLVERTEX | D3DDEVCAPS_CANRENDERAFTERFLIP | D3DDEVCAPS_DRAWPRIMITIVES2 |
                D3DDEVCAPS_DRAWPRIMITIVES2EX | D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_HWRASTERIZATION |
                D3DDEVCAPS_PUREDEVICE;
    c.PrimitiveMiscCaps = D3DPMISCCAPS_MASKZ | D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW | D3DPMISCCAPS_CULLCCW |
                          D3DPMISCCAPS_COLORWRITEENABLE | D3DPMISCCAPS_BLENDOP | D3DPMISCCAPS_PERSTAGECONSTANT |
                          D3DPMISCCAPS_SEPARATEALPHABLEND;
    c.RasterCaps = D3DPRASTERCAPS_DITHER | D3DPRASTERCAPS_ZTEST | D3DPRASTERCAPS_FOGVERTEX | D3DPRASTERCAPS_FOGTABLE |
                   D3DPRASTERCAPS_MIPMAPLODBIAS | D3DPRASTERCAPS_FOGRANGE | D3DPRASTERCAPS_ANISOTROPY |
                   D3DPRASTERCAPS_WFOG | D3DPRASTERCAPS_ZFOG | D3DPRASTERCAPS_SCISSORTEST;
    c.ZCmpCaps = 0xFF;
    c.SrcBlendCaps = 0x3FFF;
    c.DestBlendCaps = 0x3FFF;
    c.AlphaCmpCaps = 0xFF;
    c.ShadeCaps = 0x00084208;
    c.TextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_PROJECTED |
                    D3DPTEXTURECAPS_CUBEMAP | D3DPTEXTURECAPS_VOLUMEMAP | D3DPTEXTURECAPS_MIPMAP |
                    D3DPTEXTURECAPS_MIPVOLUMEMAP | D3DPTEXTURECAPS_MIPCUBEMAP;
    const DWORD filters = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MINFANISOTROPIC |
                          D3DPTFILTERCAPS_MIPFPOINT | D3DPTFILTERCAPS_MIPFLINEAR | D3DPTFILTERCAPS_MAGFPOINT |
                          D3DPTFILTERCAPS_MAGFLINEAR | D3DPTFILTERCAPS_MAGFANISOTROPIC;
    c.TextureFilterCaps = filters;
    c.CubeTextureFilterCaps = filters;
    c.VolumeTextureFilterCaps = filters;
    const DWORD address = D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_MIRROR | D3DPTADDRESSCAPS_CLAMP |
                          D3DPTADDRESSCAPS_BORDER | D3DPTADDRESSCAPS_INDEPENDENTUV | D3DPTADDRESSCAPS_MIRRORONCE;
    c.TextureAddressCaps = address;
    c.VolumeTextureAddressCaps = address;
    c.LineCaps = 0x1F;
    c.MaxTextureWidth = 4096;
    c.MaxTextureHeight = 4096;
    c.MaxVolumeExtent = 512;
    c.MaxTextureRepeat = 8192;
    c.MaxTextureAspectRatio = 4096;
    c.MaxAnisotropy = 16;
    c.MaxVertexW = 1e10f;
    c.GuardBandLeft = -32768.0f;
    c.GuardBandTop = -32768.0f;
    c.GuardBandRight = 32768.0f;
    c.GuardBandBottom = 32768.0f;
    c.ExtentsAdjust = 0.0f;
    c.StencilCaps = 0x1FF;
    c.FVFCaps = 0x80008;
    c.TextureOpCaps = 0x3FFFFFF;
    c.MaxTextureBlendStages = 8;
    c.MaxSimultaneousTextures = 8;
    c.VertexProcessingCaps = 0x17B;
    c.MaxActiveLights = 8;
    c.MaxUserClipPlanes = 6;
    c.MaxVertexBlendMatrices = 4;
    c.MaxVertexBlendMatrixIndex = 0;
    c.MaxPointSize = 256.0f;
    c.MaxPrimitiveCount = 0xFFFFF;
    c.MaxVertexIndex = 0xFFFFFF;
    c.MaxStreams = 16;
    c.MaxStreamStride = 255;
    c.VertexShaderVersion = D3DVS_VERSION(3, 0);
    c.MaxVertexShaderConst = 256;
    c.PixelShaderVersion = D3DPS_VERSION(3, 0);
    c.PixelShader1xMaxValue = 65504.0f;
    c.DevCaps2 = D3DDEVCAPS2_STREAMOFFSET | D3DDEVCAPS2_CAN_STRETCHRECT_FROM_TEXTURES;
    c.MaxNpatchTessellationLevel = 0.0f;
    c.Reserved5 = 0;
    c.MasterAdapterOrdinal = adapter;
    c.AdapterOrdinalInGroup = 0;
    c.NumberOfAdaptersInGroup = 1;
    c.DeclTypes = D3DDTCAPS_UBYTE4 | D3DDTCAPS_UBYTE4N | D3DDTCAPS_SHORT2N | D3DDTCAPS_SHORT4N |
                  D3DDTCAPS_USHORT2N | D3DDTCAPS_USHORT4N | D3DDTCAPS_UDEC3 | D3DDTCAPS_DEC3N |
                  D3DDTCAPS_FLOAT16_2 | D3DDTCAPS_FLOAT16_4;
    c.NumSimultaneousRTs = 4;
    c.StretchRectFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MAGFPOINT |
                              D3DPTFILTERCAPS_MAGFLINEAR;
    c.VS20Caps = {1, 24, 32, 4};
    c.PS20Caps = {0x1F, 24, 32, 4, 512};
    c.VertexTextureFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MAGFPOINT;
    c.MaxVShaderInstructionsExecuted = 65535;
    c.MaxPShaderInstructionsExecuted = 65535;
    c.MaxVertexShader30InstructionSlots = 512;
    c.MaxPixelShader30InstructionSlots = 512;
    return c;
}

void AddModes(RecordingAdapter& adapter, D3DFORMAT format) {
    // A monitor's list, in the order Direct3D gives it: by width, then height;
    // the wide shapes let a game window of those sizes run at its own size.
    static const UINT kSizes[][2] = {{640, 480},   {800, 600},   {1024, 768},  {1280, 720},  {1280, 768},
                                     {1280, 800},  {1280, 1024}, {1366, 768},  {1440, 900},  {1600, 900},
                                     {1600, 1200}, {1680, 1050}, {1920, 1080}, {1920, 1200}};
    static const UINT kRates[] = {60, 75, 85};
    for (const auto& size : kSizes) {
        for (UINT rate : kRates) adapter.modes.push_back({size[0], size[1], rate, format});
    }
}

}  // namespace

D3DCAPS9 MakePresetCaps(CapsPreset preset, UINT adapter, D3DDEVTYPE type) {
    D3DCAPS9 c = FullCaps(adapter, type);
    switch (preset) {
        case CapsPreset::Full:
        case CapsPreset::NoHal:
            break;
        case CapsPreset::NoCubeMaps:
            c.TextureCaps &= ~(D3DPTEXTURECAPS_CUBEMAP | D3DPTEXTURECAPS_MIPCUBEMAP | D3DPTEXTURECAPS_CUBEMAP_POW2);
            break;
        case CapsPreset::PowerOfTwoOnly:
            c.TextureCaps |= D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_CUBEMAP_POW2 | D3DPTEXTURECAPS_VOLUMEMAP_POW2;
            c.TextureCaps &= ~D3DPTEXTURECAPS_NONPOW2CONDITIONAL;
            break;
        case CapsPreset::FourSamplerStages:
            c.VertexShaderVersion = D3DVS_VERSION(1, 1);
            c.PixelShaderVersion = D3DPS_VERSION(1, 1);
            c.MaxTextureBlendStages = 4;
            c.MaxSimultaneousTextures = 4;
            c.PixelShader1xMaxValue = 1.0f;
            c.VS20Caps = {};
            c.PS20Caps = {};
            c.MaxVShaderInstructionsExecuted = 0;
            c.MaxPShaderInstructionsExecuted = 0;
            c.MaxVertexShader30InstructionSlots = 0;
            c.MaxPixelShader30InstructionSlots = 0;
            break;
        case CapsPreset::NoPixelShaders:
            c.PixelShaderVersion = D3DPS_VERSION(0, 0);
            c.PixelShader1xMaxValue = 0.0f;
            c.PS20Caps = {};
            c.MaxPShaderInstructionsExecuted = 0;
            c.MaxPixelShader30InstructionSlots = 0;
            break;
    }
    return c;
}

RecordingAdapter MakePresetAdapter(CapsPreset preset, UINT index) {
    RecordingAdapter a;
    std::memset(&a.identifier, 0, sizeof a.identifier);
    std::snprintf(a.identifier.Driver, sizeof a.identifier.Driver, "recording.drv");
    std::snprintf(a.identifier.Description, sizeof a.identifier.Description, "Recording Adapter %u", index);
    std::snprintf(a.identifier.DeviceName, sizeof a.identifier.DeviceName, "\\\\.\\DISPLAY%u", index + 1);
    a.identifier.DriverVersionHighPart = 0x00060010;
    a.identifier.DriverVersionLowPart = 0x00010001;
    a.identifier.VendorId = 0x1234;
    a.identifier.DeviceId = 0x0100 + index;
    a.identifier.DeviceIdentifier = {0x5A51D3D9u, 0x0009, uint16_t(index), {1, 2, 3, 4, 5, 6, 7, 8}};
    // The window layer reads monitor handles as 0x1000 + display index.
    a.monitor = reinterpret_cast<HMONITOR>(uintptr_t(0x1000 + index));
    a.desktopMode = {1024, 768, 60, D3DFMT_X8R8G8B8};
    AddModes(a, D3DFMT_X8R8G8B8);
    AddModes(a, D3DFMT_R5G6B5);
    AddModes(a, D3DFMT_X1R5G5B5);
    AddModes(a, D3DFMT_A2R10G10B10);
    a.hasHal = preset != CapsPreset::NoHal;
    a.hasRef = true;
    a.halCaps = MakePresetCaps(preset, index, D3DDEVTYPE_HAL);
    a.backBufferPairs = {
        {D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, false},     {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, false},
        {D3DFMT_R5G6B5, D3DFMT_R5G6B5, false},         {D3DFMT_X1R5G5B5, D3DFMT_X1R5G5B5, false},
        {D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5, false},     {D3DFMT_A2R10G10B10, D3DFMT_A2R10G10B10, true},
    };
    a.textureFormats = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5,
                        D3DFMT_A4R4G4B4, D3DFMT_A8, D3DFMT_L8, D3DFMT_A8L8, D3DFMT_V8U8, D3DFMT_A8B8G8R8,
                        D3DFMT_DXT1, D3DFMT_DXT2, D3DFMT_DXT3, D3DFMT_DXT4, D3DFMT_DXT5, D3DFMT_R16F,
                        D3DFMT_G16R16F, D3DFMT_A16B16G16R16F, D3DFMT_R32F, D3DFMT_A32B32G32R32F};
    a.renderTargetFormats = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5,
                             D3DFMT_A1R5G5B5, D3DFMT_A2R10G10B10, D3DFMT_R32F, D3DFMT_A16B16G16R16F};
    a.depthFormats = {D3DFMT_D24S8, D3DFMT_D24X8, D3DFMT_D16, D3DFMT_D32, D3DFMT_D16_LOCKABLE};
    return a;
}

RecordingConfig MakeRecordingConfig(CapsPreset preset, UINT adapterCount) {
    RecordingConfig config;
    for (UINT i = 0; i < adapterCount; ++i) config.adapters.push_back(MakePresetAdapter(preset, i));
    return config;
}

}  // namespace d3d9
