/*
 * Keeps the single controller manager and passes its device queries on to the low-level manager it
 * owns. CreateInstance must come first and DestroyInstance last; in between, Update refreshes the
 * states that the getters hand out. Without a low-level manager, Update does nothing, the device
 * count is 0 and the getters give null.
 */
#include "engine/controller/manager.h"

#include "engine/controller/controller_memory.h"
#include "engine/controller/ll_manager.h"
#include "engine/core/debug/assert.h"

namespace qv::core::controller {
namespace {
Manager* gInstance = nullptr;
}

Manager::Manager(const Options& options) {
  mLLManager = ControllerNew<LLManager>("qv::core::controller::LLManager", options);
}

Manager::~Manager() { ControllerDelete(mLLManager); }

Manager* Manager::CreateInstance(const Options& options) {
  QV_ASSERT_MSG(gInstance == nullptr, "instance already exists.");
  if (gInstance) return gInstance;
  // The allocator is set before the first ControllerNew, and DestroyInstance clears it after the
  // last ControllerDelete, so the manager and its devices live entirely within that span.
  SetControllerAllocator(options.allocator);
  gInstance = ControllerNew<Manager>("qv::core::controller::Manager", options);
  return gInstance;
}

Manager* Manager::GetInstance() {
  QV_ASSERT_MSG(gInstance != nullptr, "instance does not exist, call Manager::CreateInstance() first.");
  return gInstance;
}

void Manager::DestroyInstance() {
  QV_ASSERT_MSG(gInstance != nullptr, "instance does not exist, call Manager::CreateInstance() first.");
  if (!gInstance) return;
  ControllerDelete(gInstance);
  gInstance = nullptr;
  SetControllerAllocator(nullptr);
}

void Manager::Update() {
  if (mLLManager) mLLManager->Update();
}
uint32_t Manager::GetNumDevices() const { return mLLManager ? mLLManager->GetNumControllers() : 0; }
DeviceInfo* Manager::GetDeviceInfo(uint32_t number) const {
  return mLLManager ? mLLManager->GetDeviceInfo(number) : nullptr;
}
DeviceState* Manager::GetDeviceState(uint32_t number) const {
  return mLLManager ? mLLManager->GetDeviceState(number) : nullptr;
}
DeviceEffect* Manager::GetDeviceEffect(uint32_t number) const {
  return mLLManager ? mLLManager->GetDeviceEffect(number) : nullptr;
}

}  // namespace qv::core::controller
