// Fuzz target for the device caps file: any bytes may arrive in place of a
// saved capability record. A record that loads must store back to the same
// bytes (but for the terminators of its two texts), the card corrections
// must run over it, and the capability queries must stay in bounds.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/core/debug/assert.h"
#include "engine/graphics/dev_caps_manager.h"
#include "engine/graphics/device.h"

namespace {

// Reports of refused files are expected by the thousand; keep them quiet.
void Silent(qv::core::debug::Channel*, const char*, int, const char*, va_list) {}
bool NoBreak(const char*, const char*, const char*, int, const char*, va_list, int) { return false; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (qv::core::debug::SetMessageHook(Silent), qv::core::debug::SetAssertHook(NoBreak), true);
    (void)quiet;
    using qv::graphics::DevCapsManager;
    using qv::graphics::kDeviceInfoSize;
    if (!DevCapsManager::LoadDevCapsFromBytes(data, size, "fuzz")) {
        if (size >= kDeviceInfoSize) std::abort();
        return 0;
    }
    if (size < kDeviceInfoSize) std::abort();
    static uint8_t stored[kDeviceInfoSize];
    qv::graphics::StoreDeviceInfo(DevCapsManager::GetDeviceInfo(), stored);
    for (size_t i = 0; i < kDeviceInfoSize; ++i) {
        const bool terminator = i == 380 + 127 || i == 508 + 511;
        if (stored[i] != data[i] && !(terminator && stored[i] == 0)) std::abort();
    }
    qv::graphics::DeviceInfo copy = DevCapsManager::GetDeviceInfo();
    qv::graphics::DefaultDeviceInfoCallback(&copy);
    (void)std::strlen(copy.adapterDescription);
    (void)qv::graphics::Device::D3D9GetMaxSamplerStage(copy.devCaps.PixelShaderVersion);
    return 0;
}
