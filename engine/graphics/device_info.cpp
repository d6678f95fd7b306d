// Stored form of the capability record: the D3DCAPS9 part through the device
// layer's field table, everything behind it as the little-endian fields they
// are in memory on this target.
#include "engine/graphics/device_info.h"

#include <cstring>

namespace qv::graphics {

void StoreDeviceInfo(const DeviceInfo& info, uint8_t (&out)[kDeviceInfoSize]) {
    uint8_t caps[d3d9::kCaps9StoredSize];
    d3d9::WriteCaps9(info.devCaps, caps);
    std::memcpy(out, caps, sizeof caps);
    std::memcpy(out + sizeof caps, reinterpret_cast<const uint8_t*>(&info) + sizeof caps,
                kDeviceInfoSize - sizeof caps);
}

void LoadDeviceInfo(const uint8_t (&bytes)[kDeviceInfoSize], DeviceInfo& info) {
    d3d9::ReadCaps9(bytes, d3d9::kCaps9StoredSize, info.devCaps);
    std::memcpy(reinterpret_cast<uint8_t*>(&info) + d3d9::kCaps9StoredSize, bytes + d3d9::kCaps9StoredSize,
                kDeviceInfoSize - d3d9::kCaps9StoredSize);
    // Texts from a file need not be terminated.
    info.szCSDVersion[sizeof info.szCSDVersion - 1] = '\0';
    info.adapterDescription[sizeof info.adapterDescription - 1] = '\0';
}

}  // namespace qv::graphics
