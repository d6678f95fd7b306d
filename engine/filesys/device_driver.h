// The device driver interface: the real input and output of one device.
//
// A driver handle is the driver's own record of an open file. A layered
// driver (an archive) opens its files through another driver and reports that
// driver's handle as the parent; reads and seeks then receive the parent
// driver and handle. Drivers that do not layer ignore them.
//
// Drivers are called from their device's worker thread and, for the
// synchronous functions, from callers' threads; a driver handle is used by
// one thread at a time.
#pragma once

#include <cstdint>

#include "engine/filesys/filesys_types.h"

namespace qv::core::filesys {

class DeviceDriver {
  public:
    struct FindData {
        enum : uint32_t { kAttributeReadOnly = 1, kAttributeDirectory = 2 };
        uint32_t mAttributes;
        uint64_t mCreationTime;
        uint64_t mLastAccessTime;
        uint64_t mLastWriteTime;
        uint64_t mSize;
        char mName[256];
    };

    // Names longer than 15 characters are reported and cut, so a long name
    // never matches a device prefix.
    explicit DeviceDriver(const char* deviceName);
    virtual ~DeviceDriver() = default;
    DeviceDriver(const DeviceDriver&) = delete;
    DeviceDriver& operator=(const DeviceDriver&) = delete;

    const char* GetName() const { return mName; }

    virtual bool Init() { return true; }
    virtual void Shutdown() {}
    virtual void* Open(const char* path, uint32_t openFlags, void** parentHandle) = 0;
    virtual void Close(void* driverHandle) = 0;
    // Close with the storage's answer: false when it reported an error on
    // the file as it let it go (a write it could not keep). A driver with no
    // such answer closes and says true.
    virtual bool CloseChecked(void* driverHandle) {
        Close(driverHandle);
        return true;
    }
    // Closes a file written under `temporaryPath` and gives it `path`'s
    // name, replacing the file there only once its bytes are on the
    // storage. The handle is let go in any case; false when any step failed
    // (the temporary file is then gone). A driver that cannot replace files
    // closes and says false.
    virtual bool CommitReplacing(void* driverHandle, const char* temporaryPath, const char* path) {
        CloseChecked(driverHandle);
        return false;
    }
    // Bytes read, or kIOFailed.
    virtual int64_t Read(void* driverHandle, void* buffer, uint32_t size, DeviceDriver* parentDriver,
                         void* parentHandle) = 0;
    // Bytes written, or kIOFailed.
    virtual int64_t Write(void* driverHandle, const void* buffer, uint32_t size, DeviceDriver* parentDriver,
                          void* parentHandle) {
        return 0;
    }
    // The new position, or kSeekFailed.
    virtual uint64_t Seek(void* driverHandle, uint64_t offset, int whence, DeviceDriver* parentDriver,
                          void* parentHandle) = 0;
    virtual uint64_t GetSize(void* driverHandle) = 0;
    virtual bool Resize(void* driverHandle, uint64_t size) { return false; }
    // Makes what was written reach the storage; false when the storage
    // refused. A driver that keeps nothing of its own has nothing to do.
    virtual bool Flush(void* driverHandle) { return true; }
    virtual uint64_t QueryLocation(void* driverHandle) { return 0; }
    // Bytes per read piece; -1 for no preference.
    virtual int GetOptimalReadSize() { return -1; }
    // How a whole-file save ended.
    enum class SaveResult { kNotCreated, kFailed, kSaved };
    // Replaces the file at `path` by `size` bytes of `data`, the old file
    // staying whole until the new one is complete on the storage.
    // kNotCreated when the file cannot be made here, nothing touched; a
    // driver that writes no files answers that.
    virtual SaveResult Save(const char* path, const void* data, uint64_t size) { return SaveResult::kNotCreated; }
    virtual bool Delete(const char* path) { return false; }
    virtual bool Rename(const char* oldPath, const char* newPath) { return false; }
    // `searchPath` ends in a name pattern; null when nothing matches.
    virtual void* FindFirst(const char* searchPath, FindData* findData) { return nullptr; }
    virtual bool FindNext(void* findHandle, FindData* findData) { return false; }
    virtual bool FindClose(void* findHandle) { return false; }
    virtual bool MakeDir(const char* path) { return false; }
    virtual bool RemoveDir(const char* path) { return false; }

  private:
    char mName[MAX_DEVICE_NAME_LENGTH];
};

// The driver of the default device "null:": files reach that device only
// through the search path, so it opens nothing.
class NullDeviceDriver : public DeviceDriver {
  public:
    NullDeviceDriver() : DeviceDriver("null:") {}
    void* Open(const char*, uint32_t, void**) override { return nullptr; }
    void Close(void*) override {}
    int64_t Read(void*, void*, uint32_t, DeviceDriver*, void*) override { return 0; }
    uint64_t Seek(void*, uint64_t, int, DeviceDriver*, void*) override { return 0; }
    uint64_t GetSize(void*) override { return 0; }
};

}  // namespace qv::core::filesys
