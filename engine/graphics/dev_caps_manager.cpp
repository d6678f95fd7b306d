// Filling, correcting, saving and loading the capability record.
#include "engine/graphics/dev_caps_manager.h"

#include <cerrno>

#include <cstdio>
#include <cstring>

#include "engine/core/debug/assert.h"
#include "engine/graphics/active_state.h"
#include "platform/d3d9/d3d9_format.h"
#include "platform/file/native_file.h"
#include "platform/process/os_version.h"

namespace qv::graphics {

// Builds the process-wide capability record in layers and moves it to and from a file.
// D3D9UpdateFromDevice queries the device through FillFromDevice, adds the operating-system
// fields, and then lets the callback adjust the result, so the callback sees a complete record and
// has the last word. Saving writes the record as it stands after those corrections. Loading
// replaces the whole record without running the callback again, so a loaded file is taken as it
// was saved.
DeviceInfo DevCapsManager::s_info = {};
// The built-in corrections apply until another callback is set; a null callback turns corrections
// off.
DevCapsManager::DeviceInfoCallback DevCapsManager::s_callback = DefaultDeviceInfoCallback;

namespace {

using namespace d3d9;

constexpr D3DFORMAT kModeFormats[] = {D3DFMT_R5G6B5,   D3DFMT_X1R5G5B5, D3DFMT_A4R4G4B4,
                                      D3DFMT_X4R4G4B4, D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8};

// Appends one rate to a mode and keeps its highest and lowest up to date. The first rate has to
// set both ends, because the zeroed record would otherwise keep 0 as the lowest. Rates stay in the
// order they arrive, and one that comes when the list is full is dropped.
void AddRefreshRate(DisplayModeInfo& mode, uint32_t rate) {
    if (mode.numRefreshRates >= NUM_REFRESH_RATES) {
        QV_FAIL_MSG("Internal Error -- AddRefreshRate -- Refreshrate list is full\n");
        return;
    }
    if (mode.numRefreshRates == 0) {
        mode.highestRefreshRate = mode.lowestRefreshRate = rate;
    } else {
        if (rate > mode.highestRefreshRate) mode.highestRefreshRate = rate;
        if (rate < mode.lowestRefreshRate) mode.lowestRefreshRate = rate;
    }
    mode.refreshRates[mode.numRefreshRates++] = rate;
}

// Folds the adapter's mode list into one entry for each width, height and format, with the refresh
// rates collected inside it. Two modes of 1024 by 768 in the same format at 60 and 75 Hz become
// one entry with two rates. It relies on FillFromDevice having zeroed the record and set
// adapterNum.
void EnumerateModes(IDirect3D9* d3d, DeviceInfo& info) {
    for (D3DFORMAT format : kModeFormats) {
        const UINT count = d3d->GetAdapterModeCount(info.adapterNum, format);
        for (UINT i = 0; i < count; ++i) {
            D3DDISPLAYMODE mode = {};
            // A mode that cannot be read is skipped, and the others are still collected.
            if (d3d->EnumAdapterModes(info.adapterNum, format, i, &mode) < 0) continue;
            DisplayModeInfo* entry = nullptr;
            for (uint32_t m = 0; m < info.numDisplayModes; ++m) {
                DisplayModeInfo& e = info.displayModes[m];
                if (e.width == mode.Width && e.height == mode.Height && e.format == uint32_t(mode.Format)) entry = &e;
            }
            if (entry == nullptr) {
                const uint32_t freeIndex = info.numDisplayModes;
                QV_ASSERT_MSG(freeIndex < NUM_DISPLAY_MODES,
                              "Internal Error -- EnumAdapterModes -- Display mode list is full\n");
                if (freeIndex >= NUM_DISPLAY_MODES) break;  // the rest of this format's modes
                entry = &info.displayModes[info.numDisplayModes++];
                entry->used = 1;
                entry->width = mode.Width;
                entry->height = mode.Height;
                entry->format = uint32_t(mode.Format);
            }
            AddRefreshRate(*entry, mode.RefreshRate);
        }
    }
}

// The message goes out only when the caller gave a buffer; snprintf cuts it to the buffer's size
// and ends it with a null.
void Fail(char* error, size_t errorSize, const char* format, long code) {
    if (error != nullptr && errorSize > 0) std::snprintf(error, errorSize, format, code);
}

// Cards by vendor and device id, with inclusive device ranges.
struct CardCorrection {
    uint16_t vendor;
    uint16_t firstDevice;
    uint16_t lastDevice;
    // The eight flags below use up this byte, so a ninth flag would need a wider type here and in
    // the enum.
    uint8_t fixes;
};
enum : uint8_t {
    kOneTexture = 1,
    kNoWFog = 2,
    kNoTableFog = 4,
    kNoPixelShaders = 8,
    kNoRenderToTexture = 16,
    kNoAdditiveAlpha = 32,
    kNoSrcAlpha = 64,
    kS3Savage = 128,  // dxtInHw, plus per-device extras below
};

// The search stops at the first row that matches, so all fixes for one card must stand together in
// a single row. Device 0x474F of vendor 0x1002, for example, falls in the range 0x474D to 0x4751
// and gets that row's two fixes.
constexpr CardCorrection kCards[] = {
    {0x003D, 0x00D1, 0x00D1, kOneTexture},
    {0x110B, 0x0004, 0x0004, kOneTexture},
    {0x5333, 0x5631, 0x5631, kOneTexture},
    {0x5333, 0x883D, 0x883D, kOneTexture},
    {0x5333, 0x8A01, 0x8A01, kOneTexture},
    {0x8086, 0x7800, 0x7800, kOneTexture},
    {0x1002, 0x4742, 0x4742, kOneTexture | kNoWFog},
    {0x1002, 0x4744, 0x4744, kOneTexture | kNoWFog},
    {0x1002, 0x4749, 0x4749, kOneTexture | kNoWFog},
    {0x1002, 0x474D, 0x4751, kOneTexture | kNoWFog},
    {0x1002, 0x4C42, 0x4C42, kOneTexture | kNoWFog},
    {0x1002, 0x4C44, 0x4C44, kOneTexture | kNoWFog},
    {0x1002, 0x4C47, 0x4C47, kOneTexture | kNoWFog},
    {0x1002, 0x4C49, 0x4C53, kOneTexture | kNoWFog},
    {0x1002, 0x5041, 0x50FE, kNoWFog},
    {0x1002, 0x5241, 0x52FE, kNoWFog},
    {0x1002, 0x5341, 0x53FE, kNoWFog},
    {0x1002, 0x5144, 0x5144, kNoWFog | kNoTableFog},
    {0x1002, 0x5157, 0x5157, kNoWFog | kNoTableFog | kNoPixelShaders},
    {0x1002, 0x4C57, 0x4C57, kNoPixelShaders},
    {0x1039, 0x0330, 0x0330, kNoPixelShaders},
    {0x104A, 0x0010, 0x0010, kNoPixelShaders},
    {0x10DE, 0x0171, 0x0171, kNoPixelShaders},
    {0x10DE, 0x0020, 0x0020, kNoRenderToTexture},
    {0x10DE, 0x0028, 0x002F, kNoRenderToTexture},
    {0x121A, 0x0002, 0x0002, kNoRenderToTexture},
    {0x3D3D, 0x000A, 0x000A, kNoRenderToTexture},
    {0x121A, 0x0001, 0x0001, kOneTexture | kNoRenderToTexture},
    {0x1033, 0x002A, 0x002A, kOneTexture | kNoAdditiveAlpha},
    {0x1033, 0x0046, 0x0046, kOneTexture | kNoAdditiveAlpha},
    {0x104C, 0x3D07, 0x3D07, kOneTexture | kNoSrcAlpha | kNoWFog},
    {0x3D3D, 0x0009, 0x0009, kOneTexture | kNoSrcAlpha | kNoWFog},
    {0x12D2, 0x0018, 0x0019, kOneTexture | kNoAdditiveAlpha | kNoSrcAlpha | kNoWFog},
    {0x5333, 0x8A20, 0x8A22, kNoRenderToTexture | kS3Savage},
    {0x5333, 0x9102, 0x9102, kNoRenderToTexture | kS3Savage | kNoPixelShaders},
};

}  // namespace

// Edits the record in place: general rules first, then the table row for the card. The table can
// only add restrictions to noAdditiveAlpha, since it sets the flag and does not clear it. The
// return value is 1 in every case, and D3D9UpdateFromDevice does not look at it.
int DefaultDeviceInfoCallback(DeviceInfo* info) {
    D3DCAPS9& caps = info->devCaps;
    // Additive alpha needs both the source and the destination blend bit; if either is missing the
    // flag is set.
    info->noAdditiveAlpha = ((caps.SrcBlendCaps & 0x10) && (caps.DestBlendCaps & 0x2)) ? 0 : 1;
    if (info->vendorId == 0x10DE && info->deviceId >= 0x0100) info->negativeFogValues = 1;
    for (const CardCorrection& card : kCards) {
        if (info->vendorId != card.vendor || info->deviceId < card.firstDevice || info->deviceId > card.lastDevice)
            continue;
        if (card.fixes & kOneTexture) caps.MaxSimultaneousTextures = 1;
        // Clearing the bit in the caps themselves means that code reading only D3DCAPS9 sees the
        // restriction too.
        if (card.fixes & kNoWFog) caps.RasterCaps &= ~DWORD(0x100000);
        if (card.fixes & kNoTableFog) caps.RasterCaps &= ~DWORD(0x100);
        // This is the version word for pixel shader 0.0, which Direct3D uses for no pixel shader
        // support.
        if (card.fixes & kNoPixelShaders) caps.PixelShaderVersion = 0xFFFF0000;
        if (card.fixes & kNoRenderToTexture) info->noRenderToTexture = 1;
        if (card.fixes & kNoAdditiveAlpha) info->noAdditiveAlpha = 1;
        if (card.fixes & kNoSrcAlpha) info->noSrcAlpha = 1;
        if (card.fixes & kS3Savage) {
            info->dxtInHw = 1;
            if (info->deviceId == 0x8A20 || info->deviceId == 0x8A21) info->flipNoVsync = 0;
            if (info->deviceId == 0x9102)
                caps.GuardBandLeft = caps.GuardBandTop = caps.GuardBandRight = caps.GuardBandBottom = 0.0f;
        }
        break;
    }
    return 1;
}

DevCapsManager::DeviceInfoCallback DevCapsManager::GetDefaultDeviceInfoCallback() { return DefaultDeviceInfoCallback; }

bool DevCapsManager::FillFromDevice(IDirect3DDevice9* device, DeviceInfo& info, char* error, size_t errorSize) {
    // The zeroing also sets valid to 0, and valid becomes 1 only at the very end, so a record left
    // half filled by a failed query can be told from a complete one.
    std::memset(&info, 0, sizeof info);
    if (device == nullptr) {
        Fail(error, errorSize, "pDevice is NULL\n", 0);
        return false;
    }
    IDirect3D9* d3d = nullptr;
    HRESULT hr = device->GetDirect3D(&d3d);
    if (hr < 0 || d3d == nullptr) {
        Fail(error, errorSize, "IDirect3DDevice9_GetDirect3D failed: err = 0x%lx\n", long(uint32_t(hr)));
        return false;
    }
    d3d->Release();  // the device keeps it alive
    D3DDEVICE_CREATION_PARAMETERS creation = {};
    hr = device->GetCreationParameters(&creation);
    if (hr < 0) {
        Fail(error, errorSize, "IDirect3DDevice9_GetCreationParameters failed: err = 0x%lx\n", long(uint32_t(hr)));
        return false;
    }
    info.adapterNum = creation.AdapterOrdinal;
    D3DADAPTER_IDENTIFIER9 identifier = {};
    hr = d3d->GetAdapterIdentifier(info.adapterNum, 0, &identifier);
    if (hr < 0) {
        Fail(error, errorSize, "IDirect3D9_GetAdapterIdentifier failed: err = 0x%lx\n", long(uint32_t(hr)));
        return false;
    }
    info.vendorId = identifier.VendorId;
    info.deviceId = identifier.DeviceId;
    // Vendor 0x1002 with device 0x4742 gives 0x10024742.
    info.cardId = identifier.VendorId << 16 | (identifier.DeviceId & 0xFFFF);
    info.DriverVersionLowPart = identifier.DriverVersionLowPart;
    info.DriverVersionHighPart = identifier.DriverVersionHighPart;
    std::memcpy(info.adapterDescription, identifier.Description, sizeof info.adapterDescription);
    // The last byte is forced to null, so the description can be printed even if it fills the
    // whole field.
    info.adapterDescription[sizeof info.adapterDescription - 1] = '\0';
    EnumerateModes(d3d, info);
    // This has to come before the texture formats, because Direct3D judges a texture format
    // against the current display format.
    device->GetDisplayMode(0, &info.displayMode);
    size_t numFormats = 0;
    const D3DFORMAT* formats = TextureFormatList(&numFormats);
    for (size_t i = 0; i < numFormats && i < NUM_TEXTURE_FORMATS; ++i) {
        const bool supported = d3d->CheckDeviceFormat(info.adapterNum, D3DDEVTYPE_HAL, info.displayMode.Format, 0,
                                                      D3DRTYPE_TEXTURE, formats[i]) == D3D_OK;
        // Slot i always belongs to entry i of the format list; an unsupported format leaves a 0 in
        // its slot and does not move the others up.
        info.textureFormats[i] = supported ? uint32_t(formats[i]) : 0;
    }
    hr = device->GetDeviceCaps(&info.devCaps);
    if (hr < 0) {
        Fail(error, errorSize, "IDirect3DDevice9_GetDeviceCaps failed: err = 0x%lx\n", long(uint32_t(hr)));
        return false;
    }
    info.valid = 1;
    return true;
}

bool DevCapsManager::D3D9UpdateFromDevice() {
    if (!FillFromDevice(D3D9ActiveState::m_d3d9Device, s_info, nullptr, 0)) {
        // FillFromDevice may have stopped halfway, so what it managed to fill is wiped as well.
        // The callback does not run on this path.
        std::memset(&s_info, 0, sizeof s_info);
        return false;
    }
    GetNonD3DDeviceInfo();
    if (s_callback != nullptr) s_callback(&s_info);
    return true;
}

// Writes straight into the live record, so it must run after FillFromDevice, which zeroes all of
// it.
void DevCapsManager::GetNonD3DDeviceInfo() {
    platform::OsVersion version;
    const bool result = platform::GetOsVersion(&version);
    QV_ASSERT_MSG(result, "Failed to retrieve OS version information failed with error code %d.", errno);
    s_info.dwMajorVersion = version.major;
    s_info.dwMinorVersion = version.minor;
    s_info.dwBuildNumber = version.build;
    // The family the system tells apart here is the NT one this platform
    // stands in for; service packs do not exist.
    s_info.dwPlatformId = result ? kOsPlatformNt : 0;
    s_info.wServicePackMajor = 0;
    s_info.wServicePackMinor = 0;
    static_assert(sizeof s_info.szCSDVersion == sizeof version.text);
    std::memcpy(s_info.szCSDVersion, version.text, sizeof s_info.szCSDVersion);
}

bool DevCapsManager::LoadDevCaps(const char* path) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return false;
    // The buffer is static, which keeps a whole record off the stack but makes the method unfit
    // for calls from two threads at once.
    static uint8_t block[kDeviceInfoSize];
    const size_t read = std::fread(block, 1, sizeof block, file);
    std::fclose(file);
    // A short read is passed on with its true length and refused there; bytes beyond one record
    // are not read at all.
    return LoadDevCapsFromBytes(block, read, path);
}

bool DevCapsManager::LoadDevCapsFromBytes(const uint8_t* data, size_t size, const char* path) {
    if (size < kDeviceInfoSize) {
        QV_FAIL_MSG("Devcaps file has the incorrect size. Unable to load devcaps.");
        return false;
    }
    // The bytes are decoded into a local record first, and the live one is replaced in a single
    // assignment.
    DeviceInfo loaded;
    LoadDeviceInfo(*reinterpret_cast<const uint8_t(*)[kDeviceInfoSize]>(data), loaded);
    // A record from another device type only causes a warning and is still loaded.
    if (loaded.devCaps.DeviceType != D3DDEVTYPE_HAL)
        QV_PRINT(nullptr, "Warning: Loading non-HAL device caps from %s for a %s. Is this intended?\n", path,
                 loaded.adapterDescription);
    s_info = loaded;
    return true;
}

// The caps file is replaced, not written in place: written in place, a
// failed or cut-off save left a file LoadDevCaps refuses in the place of a
// good one. A file that cannot be made at all answers false quietly, as an
// open that fails did; a failure after that is the write failure.
bool DevCapsManager::SaveDevCaps(const char* path) {
    static uint8_t block[kDeviceInfoSize];
    StoreDeviceInfo(s_info, block);
    bool created = false;
    const bool written = platform::SaveNativeFileReplacing(path, block, sizeof block, &created);
    // The flag separates the two failures: a file that could not be created returns before the
    // assertion, and only a failed write reaches it.
    if (!created) return false;
    QV_ASSERT_MSG(written, "Unable to write devcaps.");
    return written;
}

}  // namespace qv::graphics
