// The controller library's one view of every input device: a numbered list
// of devices with their descriptions, states and (for XInput pads) rumble
// effects. The singleton owns the low-level manager that fills the states
// once per Update. Created by the skeleton at start-up; game thread only.
#pragma once

#include <cstdint>

#include "engine/controller/device_effect.h"
#include "engine/controller/device_info.h"
#include "engine/controller/device_state.h"
#include "engine/core/memory/core_allocator.h"

namespace qv::core::controller {

class LLManager;

struct Options {
  Vy::Allocator::ICoreAllocator* allocator = nullptr;
  uint32_t xInput = 0;  // 0: off
};

class Manager {
 public:
  // Creating a second instance is reported and keeps the first.
  static Manager* CreateInstance(const Options& options);
  // Null, after a report, when there is no instance.
  static Manager* GetInstance();
  static void DestroyInstance();

  void Update();
  uint32_t GetNumDevices() const;
  DeviceInfo* GetDeviceInfo(uint32_t number) const;
  DeviceState* GetDeviceState(uint32_t number) const;
  DeviceEffect* GetDeviceEffect(uint32_t number) const;

 private:
  explicit Manager(const Options& options);
  ~Manager();
  template <class T, class... Args>
  friend T* ControllerNew(const char*, Args&&...);
  template <class T>
  friend void ControllerDelete(T*);

  LLManager* mLLManager = nullptr;
};

}  // namespace qv::core::controller
