// The archive device "big:": a file-system driver that serves the entries of
// registered archive files as read-only files, Qpak entries decompressed
// while they are read.
//
// Registered as a virtual device, its opens and listings run on the default
// device's thread (or the caller's, for the synchronous queries). An open
// entry reads through its archive's file handle, which it reports as its
// parent, so its reads and seeks run on the worker of the archive file's
// device with that file's driver. No lock: archives are added and removed
// only while no entry is being opened or read.
#pragma once

#include <cstdint>

#include "engine/bigfile/big.h"
#include "engine/bigfile/big_source.h"
#include "engine/bigfile/big_table_loader.h"
#include "engine/core/memory/core_allocator.h"
#include "engine/filesys/device_driver.h"

namespace qv::core {

namespace filesys {
struct Handle;
}

class BigHandler : public filesys::DeviceDriver {
  public:
    enum : uint32_t { kArchiveSeparateHeader = 1 };  // AddArchiveFromFile: the table is in "<name>.bh"
    enum : uint32_t { kReportCollision = 1 };        // Hash16CollisionCheck

    explicit BigHandler(Vy::Allocator::ICoreAllocator* allocator);
    ~BigHandler() override;

    // The archive handle, or null when the file is missing or no archive.
    void* AddArchiveFromFile(const char* path, uint32_t flags);
    void RemoveArchive(void* archive);
    // True when no two entries of the registered "Viv4" archives share a
    // name hash.
    bool Hash16CollisionCheck(uint32_t flags);

    // "big:name", "big:/name", "name", or "archive|name" for the archives
    // registered under that name (after their device prefix).
    void* Open(const char* path, uint32_t openFlags, void** parentHandle) override;
    void Close(void* driverHandle) override;
    int64_t Read(void* driverHandle, void* buffer, uint32_t size, DeviceDriver* parentDriver,
                 void* parentHandle) override;
    uint64_t Seek(void* driverHandle, uint64_t offset, int whence, DeviceDriver* parentDriver,
                  void* parentHandle) override;
    uint64_t GetSize(void* driverHandle) override;
    uint64_t QueryLocation(void* driverHandle) override;
    void* FindFirst(const char* searchPath, FindData* findData) override;
    bool FindNext(void* findHandle, FindData* findData) override;
    bool FindClose(void* findHandle) override;

    struct Archive;
    struct OpenFile;
    struct FindRecord;

  private:
    Vy::Allocator::ICoreAllocator* mAllocator;
    // Registration order; head, tail and count.
    struct {
        Archive* head = nullptr;
        Archive* tail = nullptr;
        uint32_t count = 0;
    } mBigfileList;
};

}  // namespace qv::core
