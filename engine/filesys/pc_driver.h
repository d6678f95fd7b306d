// The driver of one drive ("C:"): files and directories of the host under
// the directory the drive stands for ("/" for "C:"). Drive paths are mapped
// with MapDrivePath, so no path reaches outside the drive's directory.
//
// An open file is a record of the host descriptor and the driver's own
// 64-bit position; seeks only move that position and every transfer names
// its position, so a record needs no system call to seek.
#pragma once

#include "engine/filesys/device_driver.h"

namespace qv::core::filesys {

class PCFileDeviceDriver : public DeviceDriver {
  public:
    // `root` is kept by pointer and must outlive the driver; null is "/".
    explicit PCFileDeviceDriver(const char* deviceName, const char* root = nullptr);

    void* Open(const char* path, uint32_t openFlags, void** parentHandle) override;
    // Closes through CloseChecked, which the file system calls: a driver
    // built on this one changes closing there.
    void Close(void* driverHandle) final;
    bool CloseChecked(void* driverHandle) override;
    bool Flush(void* driverHandle) override;
    // Through the host's one replacing commit (CommitReplacing).
    bool CommitReplacing(void* driverHandle, const char* temporaryPath, const char* path) override;
    int64_t Read(void* driverHandle, void* buffer, uint32_t size, DeviceDriver* parentDriver,
                 void* parentHandle) override;
    int64_t Write(void* driverHandle, const void* buffer, uint32_t size, DeviceDriver* parentDriver,
                  void* parentHandle) override;
    uint64_t Seek(void* driverHandle, uint64_t offset, int whence, DeviceDriver* parentDriver,
                  void* parentHandle) override;
    uint64_t GetSize(void* driverHandle) override;
    bool Resize(void* driverHandle, uint64_t size) override;
    // Through the host's one replacing save (SaveNativeFileReplacing).
    SaveResult Save(const char* path, const void* data, uint64_t size) override;
    bool Delete(const char* path) override;
    bool Rename(const char* oldPath, const char* newPath) override;
    void* FindFirst(const char* searchPath, FindData* findData) override;
    bool FindNext(void* findHandle, FindData* findData) override;
    bool FindClose(void* findHandle) override;
    bool MakeDir(const char* path) override;
    bool RemoveDir(const char* path) override;

    // The host path of a drive path; false when it is refused.
    bool ToHostPath(const char* path, char* out, size_t outSize) const;

  private:
    const char* mpRoot;
};

}  // namespace qv::core::filesys
