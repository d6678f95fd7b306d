// The records of the archive device: registered archives, open entries and
// listings. Private to the handler's files.
#pragma once

#include "engine/bigfile/big_entry_reader.h"
#include "engine/bigfile/handler/big_handler.h"
#include "engine/filesys/filesys_types.h"

namespace qv::core {

// Reads an archive file by absolute offset. Outside the archive's device
// (adding an archive, the probe of an open) it queues blocking operations
// on the file's device; inside it (an entry's reads and seeks, which the
// worker of that device runs) it calls the file's driver directly.
class ArchiveFileSource : public IBigSource {
  public:
    explicit ArchiveFileSource(filesys::Handle* file = nullptr) : mpFile(file) {}
    void SetFile(filesys::Handle* file) { mpFile = file; }
    // Direct calls through this driver and handle; null: blocking operations.
    void SetParent(filesys::DeviceDriver* driver, void* handle) {
        mpParentDriver = driver;
        mpParentHandle = handle;
    }
    int64_t ReadAt(uint64_t offset, void* buffer, uint32_t size) override;
    uint64_t GetSize() override;

  private:
    filesys::Handle* mpFile;
    filesys::DeviceDriver* mpParentDriver = nullptr;
    void* mpParentHandle = nullptr;
};

struct BigHandler::Archive {
    Archive* next = nullptr;
    filesys::Handle* file = nullptr;
    ArchiveFileSource source;
    BigTableOfContents toc;
    Big reader;
    char* name = nullptr;
    uint64_t baseLocation = 0;
    int layout = BFTYPE_UNKNOWN;

    explicit Archive(Vy::Allocator::ICoreAllocator* allocator) : toc(allocator) {}
};

struct BigHandler::OpenFile {
    static constexpr uint32_t kSignature = 0x4E45504F;  // "OPEN" in memory order
    uint32_t signature = kSignature;
    Archive* archive;
    uint32_t flags;
    uint64_t offset;  // entry start within the archive file
    ArchiveFileSource source;
    BigEntryReader reader;

    OpenFile(Vy::Allocator::ICoreAllocator* allocator, Archive* archive_, uint32_t flags_, uint64_t offset_)
        : archive(archive_), flags(flags_), offset(offset_), source(archive_->file), reader(allocator) {}
};

struct BigHandler::FindRecord {
    Archive* archive;
    int index;
    Big::Cursor cursor;
    char pattern[256];
};

}  // namespace qv::core
