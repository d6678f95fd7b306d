// The capability record of the device in use: the Direct3D D3DCAPS9, facts
// about the card, driver and operating system, the display modes, the
// supported texture formats and per-card workaround flags. Every graphics
// part reads capabilities from here instead of asking Direct3D. The caps file
// is this record byte for byte (24,828 bytes, little-endian); the D3DCAPS9
// part goes through the device layer's field table, the rest is plain 32-
// and 16-bit fields at the offsets asserted below.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/d3d9/d3d9_caps.h"
#include "platform/d3d9/d3d9_types.h"

namespace qv::graphics {

constexpr uint32_t NUM_DISPLAY_MODES = 256;
constexpr uint32_t NUM_REFRESH_RATES = 16;
constexpr uint32_t NUM_TEXTURE_FORMATS = 59;

struct DisplayModeInfo {
    uint32_t used;
    uint32_t width;
    uint32_t height;
    uint32_t highestRefreshRate;
    uint32_t lowestRefreshRate;
    uint32_t format;
    uint32_t numRefreshRates;
    uint32_t refreshRates[NUM_REFRESH_RATES];
};
static_assert(sizeof(DisplayModeInfo) == 92);

struct DeviceInfo {
    d3d9::D3DCAPS9 devCaps;
    uint32_t valid;
    uint32_t cardId;
    uint32_t vendorId;
    uint32_t deviceId;
    uint32_t DriverVersionLowPart;
    uint32_t DriverVersionHighPart;
    uint32_t adapterNum;
    uint32_t noRenderToTexture;
    uint32_t dxtInHw;
    uint32_t flipNoVsync;
    uint32_t noViewport;
    uint32_t noAdditiveAlpha;
    uint32_t noSrcAlpha;
    uint32_t negativeFogValues;
    uint32_t dwMajorVersion;
    uint32_t dwMinorVersion;
    uint32_t dwBuildNumber;
    uint32_t dwPlatformId;
    uint16_t wServicePackMajor;
    uint16_t wServicePackMinor;
    char szCSDVersion[128];
    char adapterDescription[512];
    d3d9::D3DDISPLAYMODE displayMode;
    uint32_t numDisplayModes;
    DisplayModeInfo displayModes[NUM_DISPLAY_MODES];
    uint32_t textureFormats[NUM_TEXTURE_FORMATS];
};

constexpr size_t kDeviceInfoSize = 24828;
static_assert(sizeof(d3d9::D3DCAPS9) == d3d9::kCaps9StoredSize);
static_assert(sizeof(DeviceInfo) == kDeviceInfoSize);
static_assert(offsetof(DeviceInfo, valid) == 304 && offsetof(DeviceInfo, adapterNum) == 328);
static_assert(offsetof(DeviceInfo, dwMajorVersion) == 360 && offsetof(DeviceInfo, wServicePackMajor) == 376);
static_assert(offsetof(DeviceInfo, szCSDVersion) == 380 && offsetof(DeviceInfo, adapterDescription) == 508);
static_assert(offsetof(DeviceInfo, displayMode) == 1020 && offsetof(DeviceInfo, numDisplayModes) == 1036);
static_assert(offsetof(DeviceInfo, displayModes) == 1040 && offsetof(DeviceInfo, textureFormats) == 24592);

// The record in its stored form and back. Reading takes exactly
// kDeviceInfoSize bytes; the caller checks the size first.
void StoreDeviceInfo(const DeviceInfo& info, uint8_t (&out)[kDeviceInfoSize]);
void LoadDeviceInfo(const uint8_t (&bytes)[kDeviceInfoSize], DeviceInfo& info);

}  // namespace qv::graphics
