// Drive "D:", the product's own, and the update's recovery at the start.
#include "host/shell/product_drive.h"

#include <memory>
#include <new>

#include "engine/filesys/manager.h"
#include "engine/filesys/path_text.h"
#include "engine/filesys/pc_driver.h"
#include "host/shell/shell_state.h"
#include "quib/productupdate/deployment.h"

namespace voro {
namespace {

constexpr size_t kHostPathSize = 4096;
// The driver keeps its root by pointer: both live until the release.
char gDriveRoot[kHostPathSize];
qv::core::filesys::PCFileDeviceDriver* gDriveDriver = nullptr;

}  // namespace

bool MountProductDrive(Vy::Allocator::ICoreAllocator& allocator, qv::core::filesys::Manager& files, const char* dataDirectory) {
  if (!qv::core::filesys::MapDrivePath("C:", "/", dataDirectory, gDriveRoot, sizeof gDriveRoot)) {
    ShellLog("drive D: the data directory %s is no path of drive C", dataDirectory);
    return false;
  }
  void* memory = allocator.Alloc(sizeof(qv::core::filesys::PCFileDeviceDriver), "Drive D", 0,
                                 alignof(qv::core::filesys::PCFileDeviceDriver), 0);
  if (memory == nullptr) {
    ShellLog("drive D: no memory for its driver");
    return false;
  }
  gDriveDriver = new (memory) qv::core::filesys::PCFileDeviceDriver("D:", gDriveRoot);
  if (files.RegisterDevice(gDriveDriver, 0) == nullptr) {
    ShellLog("drive D: not registered");
    ReleaseProductDrive(allocator);
    return false;
  }
  ShellNote("file system: drive D: is %s", dataDirectory);
  if (!Quib::FinishInterruptedUpdate())
    ShellLog("product update: what an interrupted update left in d:/patch could not all be put right; the next start "
             "tries again");
  return true;
}

void ReleaseProductDrive(Vy::Allocator::ICoreAllocator& allocator) {
  if (gDriveDriver == nullptr) return;
  std::destroy_at(gDriveDriver);
  allocator.Free(gDriveDriver);
  gDriveDriver = nullptr;
}

}  // namespace voro
