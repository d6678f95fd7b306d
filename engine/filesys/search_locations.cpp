// Search locations in order. A location of the default device must be a
// network path and is served by the device registered after the default one.
#include "engine/filesys/search_locations.h"

#include "engine/core/debug/assert.h"
#include "engine/filesys/device.h"
#include "engine/filesys/filesys_types.h"
#include "engine/filesys/manager.h"
#include "engine/filesys/path_text.h"

namespace qv::core::filesys {

bool SearchLocationIterator::Next() {
    while (mIndex < mManager.GetNumSearchLocations()) {
        const Manager::SearchLocation* location = mManager.GetSearchLocation(mIndex++);
        Device* device = location->mDevice;
        if (device == nullptr) continue;  // unregistered meanwhile
        if (device == mManager.GetDefaultDevice()) {
            const bool network = location->mpText[0] == '\\' && location->mpText[1] == '\\';
            QV_ASSERT_MSG(network, "unknown device in search path");
            if (!network) continue;
            device = mManager.GetDeviceAfterDefault();
            QV_ASSERT_MSG(device != nullptr, "No device exists that can execute this operation.");
            if (device == nullptr) continue;
        }
        if (!device->IsRunning() && !device->Start()) continue;
        mpDevice = device;
        mpLocation = location->mpText;
        return true;
    }
    return false;
}

bool SearchLocationIterator::Compose(const char* path, char* out, size_t outSize) const {
    PathBuilder builder(out, outSize);
    if (IsSeparator(path[0])) return builder.Append(path).Ok();
    return builder.Append(mpLocation).Append('/').Append(path).Ok();
}

}  // namespace qv::core::filesys
