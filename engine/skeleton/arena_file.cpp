// Reading arena files into memory and the arena operations around them.
#include <cstring>

#include "engine/arena/format/arena_format.h"
#include "engine/arena/format/arena_record.h"
#include "engine/core/debug/assert.h"
#include "engine/core/debug/deprecated.h"
#include "engine/core/memory/align.h"
#include "engine/core/memory/memory_hooks.h"
#include "engine/filesys/path_text.h"
#include "engine/skeleton/skeleton.h"
#include "engine/skeleton/skeleton_arena.h"
#include "platform/file/native_file.h"

namespace sk {
namespace {

namespace arena = qv::core::arena;

constexpr uint32_t kHostPathSize = 4096;

}  // namespace

// The host path of a drive path; false when it is refused.
bool HostArenaPath(const char* fileName, char* out, size_t size) {
  char drivePath[kHostPathSize];
  // Two conversions: the name is first brought into drive form, then "C:" is mapped onto the host
  // root. A null name is refused here, which lets callers pass theirs on unchecked.
  if (!fileName || !platform::SystemPathFromHostPath(fileName, drivePath, sizeof drivePath)) return false;
  return qv::core::filesys::MapDrivePath("C:", "/", drivePath, out, size);
}

namespace {

// A file opened for reading with its size.
class skArenaReader {
 public:
  // A refused path, a failed open and an unreadable size all leave mFile at -1, so IsOpen() is the
  // one test a caller needs.
  explicit skArenaReader(const char* fileName) {
    char host[kHostPathSize];
    if (!HostArenaPath(fileName, host, sizeof host)) return;
    platform::NativeOpenRequest request;
    request.sequential = true;
    mFile = platform::OpenNativeFile(host, request);
    if (mFile >= 0 && !platform::GetNativeFileSize(mFile, &mFileSize)) Close();
  }
  ~skArenaReader() { Close(); }
  bool IsOpen() const { return mFile >= 0; }
  uint64_t GetFileSize() const { return mFileSize; }
  uint64_t GetReadSize() const { return mReadSize; }
  // Succeeds only when the full size arrives. A short read returns false, but its bytes are in the
  // buffer and counted in mReadSize.
  bool Read(void* buffer, uint64_t size) {
    if (mFile < 0) return false;
    int64_t n = platform::ReadNativeFile(mFile, buffer, size);
    if (n > 0) mReadSize += static_cast<uint64_t>(n);
    return n == static_cast<int64_t>(size);
  }
  // Resetting the handle makes a repeated call harmless; the destructor relies on this after a
  // failed size query.
  void Close() {
    if (mFile >= 0) platform::CloseNativeFile(mFile);
    mFile = -1;
  }

 private:
  int mFile = -1;
  uint64_t mFileSize = 0;
  uint64_t mReadSize = 0;
};

// Reads an arena file into a resource of its descriptor, allocated once
// through `allocator`. A file whose size differs from what its descriptor
// says is refused before any memory is taken.
bool ReadArenaFile(const char* fileName, qv::IResourceAllocator& allocator, qv::Resource& resource,
                   qv::ResourceDescriptor& descriptor) {
  skArenaReader input(fileName);
  QV_ASSERT_MSG(input.IsOpen(), "SKArenaLoad: cannot open %s", fileName ? fileName : "(null)");
  if (!input.IsOpen()) return false;
  // The record is read on its own first, because it holds the descriptor that says how much memory
  // the rest needs.
  uint8_t record[arena::kArenaRecordSize];
  bool ok = input.Read(record, sizeof record);
  QV_ASSERT_MSG(ok, "SKArenaLoad: cannot read the arena record");
  if (!ok) return false;
  arena::ArenaRecordFields fields;
  arena::ReadArenaRecord(record, fields);
  if (!arena::ToResourceDescriptor(fields.resourceDescriptor, descriptor)) return false;
  uint64_t total = CalculateTotalArenaSize(descriptor);
  QV_ASSERT_MSG(input.GetFileSize() == total, "Arena file size %u does not match total size of arena resource "
                "descriptor %u", static_cast<unsigned>(input.GetFileSize()), static_cast<unsigned>(total));
  // The second test protects the subtraction below: a main part smaller than the record would make
  // mainSize - sizeof record wrap to a huge length.
  if (input.GetFileSize() != total || descriptor.GetBaseResourceDescriptor(0).GetSize() < sizeof record) return false;

  skArenaResourceAllocator once(allocator);
  resource = once.Allocate(descriptor, "SKArenaLoad");
  void* main = resource.GetBaseResource(0);
  if (!main) return false;
  // The record's bytes have already left the file, so they are copied to the front and reading
  // goes on right behind them.
  std::memcpy(main, record, sizeof record);
  uint64_t mainSize = descriptor.GetBaseResourceDescriptor(0).GetSize();
  ok = input.Read(static_cast<uint8_t*>(main) + sizeof record, mainSize - sizeof record);
  uint64_t disposable = descriptor.GetBaseResourceDescriptor(1).GetSize();
  // Base resource 1 follows the main part directly in the file. An empty one is skipped; one with
  // a size but no memory counts as a failed read.
  if (ok && disposable) ok = resource.GetBaseResource(1) && input.Read(resource.GetBaseResource(1), disposable);
  QV_ASSERT_MSG(ok, "SKArenaLoad: short read");
  if (!ok) {
    // The caller gets an empty resource after a failure and must not free it again. The descriptor
    // keeps what was read.
    allocator.Free(resource);
    resource = qv::Resource();
  }
  return ok;
}

}  // namespace

// A second call gets an empty resource and does not reach the wrapped allocator. DoFree does not
// reset mAllocated, so freeing does not make the object usable again.
qv::Resource skArenaResourceAllocator::DoAllocate(const qv::ResourceDescriptor& descriptor, const char* name) {
  QV_ASSERT_MSG(!mAllocated, "An skArenaResourceAllocator object may only be used for a single allocation.");
  if (mAllocated) return qv::Resource();
  mAllocated = true;
  mDescriptor = descriptor;
  mResource = mWrapped.Allocate(descriptor, name);
  return mResource;
}

void skArenaResourceAllocator::DoFree(const qv::Resource& resource) { mWrapped.Free(resource); }

// Adds the stored parts without padding, so the size before a part must already meet that part's
// alignment. A main part of 4096 bytes and 512 bytes aligned to 16 give 4608; a main part of 100
// bytes would trip the assert, as 100 % 16 is 4. An empty part is skipped together with its
// alignment.
uint64_t CalculateTotalArenaSize(const qv::ResourceDescriptor& descriptor) {
  uint64_t size = descriptor.GetBaseResourceDescriptor(0).GetSize();
  // Base resources 2 and 3 are never stored.
  for (uint32_t i = 1; i < 2; ++i) {
    uint64_t partSize = descriptor.GetBaseResourceDescriptor(i).GetSize();
    if (partSize == 0) continue;
    [[maybe_unused]] uint64_t alignment = descriptor.GetBaseResourceDescriptor(i).GetAlignment();
    QV_ASSERT_MSG(alignment == 0 || size % alignment == 0,
                  "SKArenaLoad: Total size %u preceding base resource %u does not match required alignment %u.\n",
                  static_cast<unsigned>(size), i, static_cast<unsigned>(alignment));
    size += partSize;
  }
  return size;
}

// Success is reported only once the arena has been initialized in place from the loaded bytes. If
// that step fails, the memory goes back to the allocator and the returned resource is empty. The
// allocator is recorded in the result in either case.
SKLoadedArena SKArenaLoad(const char* fileName, bool& success, qv::IResourceAllocator& allocator) {
  SKLoadedArena loaded;
  loaded.allocator = &allocator;
  success = false;
  if (!ReadArenaFile(fileName, allocator, loaded.resource, loaded.descriptor)) return loaded;
  loaded.arena = Arena::InitializeFromMemoryDump(loaded.resource, nullptr, nullptr);
  success = loaded.arena != nullptr;
  if (!success) {
    allocator.Free(loaded.resource);
    loaded.resource = qv::Resource();
  }
  return loaded;
}

// The out parameter and the return value describe the same allocation, so it is to be freed once.
// The bytes stay as read from the file; no arena is initialized from them.
qv::Resource SKArenaLoadResourceNoFixup(const char* fileName, bool& success, qv::Resource& resource,
                                        qv::ResourceDescriptor& descriptor, qv::IResourceAllocator& allocator) {
  resource = qv::Resource();
  success = ReadArenaFile(fileName, allocator, resource, descriptor);
  return resource;
}

// Reads the whole file into one block aligned to 16, without comparing its size to the descriptor.
// An empty file, a failed allocation, a short read and a failed initialization all end in the
// shared failure branch, which frees the block if there is one.
Arena* SKArenaLoad(const char* fileName) {
  QV_REPORT_DEPRECATED("Use SKArenaLoad(const QvChar *filename, QvBool &success, IResourceAllocator& allocator)");
  skArenaReader input(fileName);
  if (!input.IsOpen()) {
    SKInfoMessage("Failed to load file.");
    return nullptr;
  }
  uint64_t size = input.GetFileSize();
  void* block = size ? QvHookAlignedAlloc(size, 16, __FILE__, __LINE__) : nullptr;
  Arena* arena = nullptr;
  if (block && input.Read(block, size)) arena = Arena::InitializeFromMemoryDump(block, size, nullptr, nullptr);
  if (!arena) {
    if (block) QvHookAlignedFree(block);
    SKInfoMessage("Failed to load file.");
  }
  return arena;
}

// Release comes first because the arena lives inside the resource being freed. The allocator must
// be the one that supplied the resource.
void SKArenaDestroy(Arena* arena, const qv::Resource& resource, qv::IResourceAllocator& allocator) {
  QV_ASSERT_MSG(arena != NULL, "arena != NULL");
  if (!arena) return;
  arena->Release();
  allocator.Free(resource);
}

// Frees the arena pointer itself, so it fits only an arena placed at the start of a block from
// QvHookAlignedAlloc, not one loaded through a resource allocator.
void SKArenaDestroy(Arena* arena) {
  QV_REPORT_DEPRECATED("Use SKArenaDestroy(Arena *arena, Resource& arenaResource)");
  QV_ASSERT_MSG(arena != NULL, "arena != NULL");
  if (!arena) return;
  arena->Release();
  QvHookAlignedFree(arena);
}

uint32_t SKArenaAddObject(Arena* arena, void* object, uint32_t size, uint32_t alignment, uint32_t type) {
  QV_REPORT_DEPRECATED("");
  if (!arena) return arena::kInvalidEntryIndex;
  qv::ResourceDescriptor descriptor(size, alignment);
  qv::Resource memory(object);
  // Memory passed in is registered as it is. Without it, a virtual arena's object gets its own
  // block from the memory hooks, with alignment 0 raised to 1, while other arenas supply the
  // memory themselves.
  if (!object) {
    if (!arena->IsVirtual()) {
      memory = arena->Allocate(descriptor);
    } else {
      void* buf = QvHookAlignedAlloc(size, alignment ? alignment : 1, __FILE__, __LINE__);
      QV_ASSERT(buf);
      memory = qv::Resource(buf);
    }
  }
  if (!memory.GetBaseResource(0)) return arena::kInvalidEntryIndex;
  return arena->AddObject(memory, type, descriptor);
}

// The array size is in bytes: 20 bytes hold two 8-byte pointers. The walk stops at a full array,
// so a result equal to the capacity may mean that more objects match.
uint32_t SKArenaGetObjectsByType(Arena* arena, void** array, uint32_t arraySizeInBytes, uint32_t type) {
  QV_ASSERT(array);
  if (!arena || !array) return 0;
  uint32_t capacity = arraySizeInBytes / sizeof(void*);
  uint32_t stored = 0;
  arena::ExportedObject object;
  for (uint32_t i = 0; stored < capacity && arena->GetExportedObjectByIndex(i, &object); ++i)
    if (object.typeId == type) array[stored++] = object.object;
  return stored;
}

// Works in two passes when *array is null: the first counts the matches, then an array of exactly
// that size is allocated and the overload above fills it. No match returns 0 without allocating,
// and a failed allocation returns -1. The array is left for the caller to release.
int32_t SKArenaGetObjectsByType(Arena* arena, void*** array, void* (*allocate)(size_t size, size_t alignment),
                                uint32_t type) {
  if (!arena || !array) return 0;
  if (!*array) {
    if (!allocate) return 0;
    uint32_t count = 0;
    arena::ExportedObject object;
    for (uint32_t i = 0; arena->GetExportedObjectByIndex(i, &object); ++i)
      if (object.typeId == type) ++count;
    if (count == 0) return 0;
    *array = static_cast<void**>(allocate(count * sizeof(void*), alignof(void*)));
    if (!*array) return -1;
    return static_cast<int32_t>(SKArenaGetObjectsByType(arena, *array, count * sizeof(void*), type));
  }
  return 0;
}

}  // namespace sk
