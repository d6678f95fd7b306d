// Enumeration of a directory's entries through the driver of its device.
// A relative directory is looked up along the search path: the first
// location that has it is listed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/filesys/device_driver.h"
#include "engine/filesys/filesys_types.h"
#include "engine/filesys/manager.h"

namespace qv::core::filesys {

class DirectoryEntry {
  public:
    DirectoryEntry() = default;
    // Opens the enumeration at once; check IsValid.
    DirectoryEntry(const char* directory, const char* pattern);
    ~DirectoryEntry() { CloseDirectory(); }
    DirectoryEntry(const DirectoryEntry&) = delete;
    DirectoryEntry& operator=(const DirectoryEntry&) = delete;

    // Null or "." is the empty directory, null pattern "*". True when an
    // entry was found; the entry is then current.
    bool OpenDirectory(const char* directory, const char* pattern);
    // Advances; the entry is valid while this returns true.
    bool Next();
    void CloseDirectory();

    bool IsValid() const { return mValid; }
    const char* GetName() const { return mValid ? mFindData.mName : nullptr; }
    // Directory part and name; null when invalid or when it does not fit.
    const char* GetPath(char* pathBuffer, size_t bufferSize = kMaxPathLength) const;
    uint32_t GetAttributes() const { return mValid ? mFindData.mAttributes : 0; }
    uint64_t GetSize() const { return mValid ? mFindData.mSize : 0; }
    uint64_t GetCreationTime() const { return mValid ? mFindData.mCreationTime : 0; }
    uint64_t GetLastAccessTime() const { return mValid ? mFindData.mLastAccessTime : 0; }
    uint64_t GetLastWriteTime() const { return mValid ? mFindData.mLastWriteTime : 0; }

    // Entries made with new live in the file-system allocator; deleting one
    // ends its enumeration first (the destructor).
    static void* operator new(size_t size) noexcept { return Manager::Allocate(size); }
    static void operator delete(void* block) noexcept { Manager::Free(block); }

  private:
    bool mValid = false;
    DeviceDriver* mpDriver = nullptr;
    void* mpFindHandle = nullptr;
    char mDirectory[kMaxPathLength] = {};  // up to and including the last separator
    DeviceDriver::FindData mFindData = {};
};

}  // namespace qv::core::filesys
