// The shell allocator: one 64 MiB block from the process default allocator,
// managed by a general resource allocator, from which the shell's services
// take their memory. It lives from start-up to stop; whatever is still
// allocated from it at stop is reported by its heap.
#include "host/shell/shell_allocator.h"

#include "engine/core/auxallocator/general_resource_allocator.h"
#include "engine/core/resource/resource_allocator.h"
#include "host/shell/shell_state.h"

namespace voro {
namespace {

constexpr uint32_t kShellAllocatorSize = 0x4000000;
constexpr uint32_t kShellAllocatorAlignment = 16;

qv::Resource gResource;
qv::core::GeneralResourceAllocator* gAllocator = nullptr;

}  // namespace

qv::IResourceAllocator* CreateShellAllocator() {
  if (gAllocator) return gAllocator;
  gResource = qv::GetDefaultAllocator()->Allocate(
      qv::core::GeneralResourceAllocator::GetResourceDescriptor(kShellAllocatorSize, kShellAllocatorAlignment),
      "Shell Allocator");
  // A refused block is the start's failure to report, not a broken call.
  if (gResource.GetMainMemory() != nullptr)
    gAllocator = qv::core::GeneralResourceAllocator::Initialize(gResource, kShellAllocatorSize, kShellAllocatorAlignment);
  if (!gAllocator) {
    qv::GetDefaultAllocator()->Free(gResource);
    gResource = qv::Resource();
    return nullptr;
  }
  ShellNote("shell allocator: %u MiB", kShellAllocatorSize >> 20);
  return gAllocator;
}

qv::IResourceAllocator* GetShellAllocator() { return gAllocator; }

void DestroyShellAllocator() {
  if (!gAllocator) return;
  gAllocator->Release();
  gAllocator = nullptr;
  qv::GetDefaultAllocator()->Free(gResource);
  gResource = qv::Resource();
}

}  // namespace voro
