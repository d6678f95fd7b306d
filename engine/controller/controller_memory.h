// Every object of the controller library comes from the allocator given to
// Manager::CreateInstance, tagged with its class name; the library keeps
// that allocator while the manager exists.
#pragma once

#include <cstddef>
#include <new>
#include <utility>

#include "engine/core/memory/core_allocator.h"

namespace qv::core::controller {

Vy::Allocator::ICoreAllocator* GetControllerAllocator();
void SetControllerAllocator(Vy::Allocator::ICoreAllocator* allocator);

void* ControllerAlloc(size_t size, const char* name);
void ControllerFree(void* block);

template <class T, class... Args>
T* ControllerNew(const char* name, Args&&... args) {
  void* memory = ControllerAlloc(sizeof(T), name);
  return memory ? new (memory) T(std::forward<Args>(args)...) : nullptr;
}

template <class T>
void ControllerDelete(T* object) {
  if (!object) return;
  object->~T();
  ControllerFree(object);
}

}  // namespace qv::core::controller
