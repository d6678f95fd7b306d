// Keeper of the one capability record (DeviceInfo) of the process: refreshed
// from the device when it is initialised and started, corrected for known
// cards by a replaceable callback, and saved to or loaded from a caps file.
// Rendering thread only.
#pragma once

#include <cstddef>

#include "engine/graphics/device_info.h"
#include "platform/d3d9/d3d9_interfaces.h"

namespace qv::graphics {

class DevCapsManager {
  public:
    using DeviceInfoCallback = int (*)(DeviceInfo*);

    static const d3d9::D3DCAPS9& GetD3DCAPS9() { return s_info.devCaps; }
    static DeviceInfo& GetDeviceInfo() { return s_info; }

    // Refills the record from the current device; without one (or when a
    // query fails) the record is zeroed and the result is false.
    static bool D3D9UpdateFromDevice();
    // The operating-system fields, from the running system.
    static void GetNonD3DDeviceInfo();
    static constexpr uint32_t kOsPlatformNt = 2;  // the version record's NT family

    // The caps file: exactly one record. A missing file is false without a
    // message; a short file is reported and leaves the live record alone.
    static bool LoadDevCaps(const char* path);
    static bool SaveDevCaps(const char* path);
    // The same from a file's bytes; only the first kDeviceInfoSize are read.
    static bool LoadDevCapsFromBytes(const uint8_t* data, size_t size, const char* path);

    static void SetDeviceInfoCallback(DeviceInfoCallback callback) { s_callback = callback; }
    static DeviceInfoCallback GetDeviceInfoCallback() { return s_callback; }
    static DeviceInfoCallback GetDefaultDeviceInfoCallback();

    // Fills `info` from `device`; on failure writes why into `error` (when
    // given) and returns false with `valid` 0.
    static bool FillFromDevice(d3d9::IDirect3DDevice9* device, DeviceInfo& info, char* error, size_t errorSize);

  private:
    static DeviceInfo s_info;
    static DeviceInfoCallback s_callback;
};

// The built-in corrections for known cards.
int DefaultDeviceInfoCallback(DeviceInfo* info);

}  // namespace qv::graphics
