// Process-wide table of 32-bit object handles.
//
// Packed 32-bit records (rasters, buffers, compiled states in arenas) cannot
// hold an 8-byte pointer, so every device-layer object registers here and is
// named by a handle: a slot index with a generation count, never an address.
// A stale handle (its object released) looks up as null. Safe from any thread.
#pragma once

#include <cstdint>

namespace d3d9 {

class IUnknown;

constexpr uint32_t kNullHandle = 0;
// Never a registered handle, and looks up as null: what a record stores for
// an object the device will not make, apart from kNullHandle's "none made
// yet".
constexpr uint32_t kRefusedHandle = 0xFFF00000u;

// Registers `object` and returns its new handle (never kNullHandle).
uint32_t RegisterHandle(IUnknown* object);
// Frees the slot; the handle and any copy of it then look up as null.
void UnregisterHandle(uint32_t handle);
// The object a handle names, without adding a reference; null when stale.
IUnknown* LookupHandle(uint32_t handle);
// Number of objects registered now (for leak checks).
uint32_t LiveHandleCount();

}  // namespace d3d9
