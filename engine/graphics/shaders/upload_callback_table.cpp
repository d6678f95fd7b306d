// The process-wide table of upload callback slots.
#include "engine/graphics/shaders/upload_callback_table.h"

#include "engine/core/debug/assert.h"

namespace qv::graphics {
namespace {

// Numbers callbacks by appending each new one to a fixed array and handing out its index plus one;
// the reverse lookup subtracts that one again. Entries are never removed or moved, so a slot stays
// valid once given out.
constexpr uint32_t kMaxSlots = 1024;
UploadCallbackWord s_slots[kMaxSlots];  // slot n at index n - 1
uint32_t s_numSlots = 0;

}  // namespace

uint32_t UploadCallbackSlot(UploadCallbackWord callback) {
    if (callback == nullptr) return 0;
    // Searching first gives a callback that comes back its old slot.
    for (uint32_t i = 0; i < s_numSlots; ++i) {
        if (s_slots[i] == callback) return i + 1;
    }
    QV_ASSERT_MSG(s_numSlots < kMaxSlots, "Too many shader upload callbacks");
    if (s_numSlots >= kMaxSlots) return 0;
    s_slots[s_numSlots++] = callback;
    return s_numSlots;
}

UploadCallbackWord UploadCallbackAt(uint32_t slot) {
    return slot != 0 && slot <= s_numSlots ? s_slots[slot - 1] : nullptr;
}

}  // namespace qv::graphics
