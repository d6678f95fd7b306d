#pragma once

namespace qv {
class IResourceAllocator;
}

namespace voro {
// Creates the shell allocator (once until destroyed); null when its block
// cannot be had.
qv::IResourceAllocator* CreateShellAllocator();
qv::IResourceAllocator* GetShellAllocator();
void DestroyShellAllocator();
}  // namespace voro
