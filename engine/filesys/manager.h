// The file-system manager: the process-wide owner of the devices, the search
// path and the current directory.
//
// Devices, search locations and the current directory are changed by the
// owner thread at start-up and shut-down only; worker threads read them
// without a lock. Every allocation of the file system goes through
// Manager::Allocate to the allocator of the options.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/filesys/device_driver.h"
#include "engine/filesys/filesys_types.h"
#include "engine/filesys/list_single.h"
#include "engine/filesys/options.h"
#include "engine/thread/thread_types.h"

namespace qv::core::filesys {

class Device;

class Manager {
  public:
    enum : uint32_t { kDeviceFlagVirtual = 1 };

    struct SearchLocation {
        const char* mpText;  // points into the search path buffer
        Device* mDevice;
    };

    static Manager* CreateInstance(const Options& options);
    // Created on first use with default options.
    static Manager* GetInstance();
    // Null while there is none; never creates one.
    static Manager* PeekInstance();
    static void DestroyInstance();

    static void* Allocate(size_t size);
    static void Free(void* block);

    // Flag kDeviceFlagVirtual: no worker thread of its own. The driver is
    // not owned and must outlive the device.
    Device* RegisterDevice(DeviceDriver* driver, uint32_t flags = 0);
    bool UnregisterDevice(Device* device);

    // Locations separated by ';'. Refused (false, nothing changed) when the
    // text does not fit the search path buffer.
    bool SetSearchPath(const char* text);
    bool AddSearchLocation(const char* location, bool atFront);
    bool RemoveSearchLocation(const char* location);
    // The path is copied. Refused without a device or when too long.
    bool SetCWD(const char* path);
    const char* GetCWD() const { return mCurrentDirectory; }

    uint32_t GetNumSearchLocations() const { return mNumSearchLocations; }
    const SearchLocation* GetSearchLocation(uint32_t index) const;
    Device* GetDefaultDevice() const { return mpDefaultDevice; }
    // The device registered right after the default device: it serves
    // network locations of the search path.
    Device* GetDeviceAfterDefault() const;
    // By name up to and including the colon, ignoring the case of A-Z.
    Device* FindDevice(const char* name, size_t length) const;
    const Vy::Thread::ThreadParameters& GetDeviceThreadParameters() const { return mThreadParameters; }

    static void* operator new(size_t size) noexcept;
    static void operator delete(void* block) noexcept;

  private:
    explicit Manager(const Options& options);
    ~Manager();
    bool Initialize();
    // Joins the current locations with ';' into `out`.
    bool JoinLocations(char* out, size_t outSize) const;

    detail::ListSingle<Device> mDevices;
    Vy::Thread::ThreadParameters mThreadParameters;
    Device* mpDefaultDevice = nullptr;
    char* mpSearchPath = nullptr;  // mMaxSearchPathLength bytes, split in place
    SearchLocation* mpSearchPathInfo = nullptr;  // mMaxSearchLocations records
    uint32_t mNumSearchLocations = 0;
    unsigned mMaxSearchPathLength;
    unsigned mMaxSearchLocations;
    char mCurrentDirectory[kMaxCurrentDirectoryLength];
    // The drivers the manager registers itself.
    NullDeviceDriver* mpNullDriver = nullptr;
    DeviceDriver* mpDriveDriver = nullptr;
};

}  // namespace qv::core::filesys

// The name under which the rest of the engine reaches the allocation
// functions.
namespace qv::core::filesystem {
using Manager = ::qv::core::filesys::Manager;
}
