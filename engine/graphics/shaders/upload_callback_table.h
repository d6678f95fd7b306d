// Slot numbers for upload callbacks, so that 32-bit records in arena objects
// can name a function (an address does not fit in 32 bits here). A callback
// keeps its slot for the life of the process; slot 0 is "none".
// Rendering thread only.
#pragma once

#include <cstdint>

namespace qv::graphics {

using UploadCallbackWord = void (*)();

// The slot of `callback` (taking a new one on first use); 0 for null or
// when the table is full (reported).
uint32_t UploadCallbackSlot(UploadCallbackWord callback);
// The callback of a slot; null for 0 or an unknown slot.
UploadCallbackWord UploadCallbackAt(uint32_t slot);

}  // namespace qv::graphics
