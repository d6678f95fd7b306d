// The skeleton's file-level interface to arenas: load an arena file and fix
// it up (or load its bytes without fix-up), destroy a loaded arena, add
// objects, list objects by type, and write an arena back out as its binary
// image or as C-array source text. File names are drive paths ("C:\...");
// a POSIX absolute path is taken as a path of drive C.
#pragma once

#include <cstdint>
#include <cstdio>

#include "engine/arena/core/arena.h"
#include "engine/core/resource/resource_allocator.h"

namespace sk {

using qv::core::arena::Arena;

struct SKLoadedArena {
  Arena* arena = nullptr;
  qv::Resource resource;
  qv::ResourceDescriptor descriptor;
  qv::IResourceAllocator* allocator = nullptr;
};

// An allocator that forwards exactly one allocation to the caller's and
// remembers what it produced; a second allocation is reported and refused.
class skArenaResourceAllocator final : public qv::IResourceAllocator {
 public:
  explicit skArenaResourceAllocator(qv::IResourceAllocator& wrapped) : mWrapped(wrapped) {}
  const qv::Resource& GetResource() const { return mResource; }
  const qv::ResourceDescriptor& GetDescriptor() const { return mDescriptor; }

 protected:
  qv::Resource DoAllocate(const qv::ResourceDescriptor& descriptor, const char* name) override;
  void DoFree(const qv::Resource& resource) override;

 private:
  qv::IResourceAllocator& mWrapped;
  qv::Resource mResource;
  qv::ResourceDescriptor mDescriptor;
  bool mAllocated = false;
};

// The bytes a file of this descriptor holds: base resources 0 and 1 (2 and
// 3 are never stored), each starting at a multiple of its alignment.
uint64_t CalculateTotalArenaSize(const qv::ResourceDescriptor& descriptor);

// The host path of an arena file name; false when the name is refused.
bool HostArenaPath(const char* fileName, char* out, size_t size);

SKLoadedArena SKArenaLoad(const char* fileName, bool& success, qv::IResourceAllocator& allocator);
qv::Resource SKArenaLoadResourceNoFixup(const char* fileName, bool& success, qv::Resource& resource,
                                        qv::ResourceDescriptor& descriptor, qv::IResourceAllocator& allocator);
// Deprecated: one block from the engine's memory hook.
Arena* SKArenaLoad(const char* fileName);

void SKArenaDestroy(Arena* arena, const qv::Resource& resource, qv::IResourceAllocator& allocator);
// Deprecated: frees the arena's block through the engine's memory hook.
void SKArenaDestroy(Arena* arena);

// Deprecated. With no memory the object is allocated in the arena (or from
// the engine's memory hook for a virtual arena).
uint32_t SKArenaAddObject(Arena* arena, void* object, uint32_t size, uint32_t alignment, uint32_t type);

// Stores the objects of `type` in dictionary order, at most
// arraySizeInBytes / sizeof(void*) of them; returns how many.
uint32_t SKArenaGetObjectsByType(Arena* arena, void** array, uint32_t arraySizeInBytes, uint32_t type);
// With an empty *array, counts the objects first and allocates the array
// through `allocate` (size, alignment). 0 when there is none or no function,
// -1 when the allocation fails.
int32_t SKArenaGetObjectsByType(Arena* arena, void*** array, void* (*allocate)(size_t size, size_t alignment),
                                uint32_t type);

// The two writers the refix pass calls once per object: its bytes, its size
// and the padding before it. Each adds size + padding to its total, or sets
// the total to 0 and returns 0 on a failed write.
class ArenaFileWriter {
 public:
  explicit ArenaFileWriter(FILE* file) : mFile(file) {}
  virtual ~ArenaFileWriter() = default;
  virtual int32_t Write(const void* bytes, uint32_t size, uint32_t padding) = 0;
  uint64_t GetTotal() const { return mTotal; }
  void Fail() { mTotal = 0; }

 protected:
  FILE* mFile;
  uint64_t mTotal = 0;
};

class ArenaBinaryWriter final : public ArenaFileWriter {
 public:
  using ArenaFileWriter::ArenaFileWriter;
  int32_t Write(const void* bytes, uint32_t size, uint32_t padding) override;
};

class ArenaCArrayWriter final : public ArenaFileWriter {
 public:
  using ArenaFileWriter::ArenaFileWriter;
  int32_t Write(const void* bytes, uint32_t size, uint32_t padding) override;
};

// Writes the arena to `path` (unfixed against base 0, then refixed through
// the writer) and returns the bytes written, objects and padding; 0 on
// failure.
uint64_t SKArenaWriteBinary(Arena* arena, const char* path);
uint64_t SKArenaWriteCArray(Arena* arena, const char* path);

}  // namespace sk
