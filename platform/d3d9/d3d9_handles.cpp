// Handle table: slots with generation counts behind one mutex. The low 20
// bits of a handle are the slot index plus one, the high 12 its generation.
#include "platform/d3d9/d3d9_handles.h"

#include <mutex>
#include <vector>


namespace d3d9 {
namespace {

constexpr uint32_t kIndexBits = 20;
constexpr uint32_t kIndexMask = (1u << kIndexBits) - 1;
constexpr uint32_t kMaxSlots = kIndexMask;  // index + 1 must fit the index bits
constexpr uint32_t kGenerationMask = 0xFFFu;
static_assert((kRefusedHandle & kIndexMask) == 0, "a handle's index part is its slot index plus one, never 0");

struct Slot {
    IUnknown* object = nullptr;
    uint32_t generation = 0;
};

struct Table {
    std::mutex lock;  // guards everything below
    std::vector<Slot> slots;
    std::vector<uint32_t> freeSlots;
    uint32_t live = 0;
};

Table& TheTable() {
    static Table table;
    return table;
}

uint32_t MakeHandle(uint32_t index, uint32_t generation) { return generation << kIndexBits | (index + 1); }

}  // namespace

uint32_t RegisterHandle(IUnknown* object) {
    if (object == nullptr) return kNullHandle;
    Table& table = TheTable();
    std::lock_guard<std::mutex> guard(table.lock);
    uint32_t index;
    if (!table.freeSlots.empty()) {
        index = table.freeSlots.back();
        table.freeSlots.pop_back();
    } else {
        if (table.slots.size() >= kMaxSlots) return kNullHandle;  // creation then fails
        index = static_cast<uint32_t>(table.slots.size());
        table.slots.push_back(Slot{});
    }
    Slot& slot = table.slots[index];
    slot.object = object;
    ++table.live;
    return MakeHandle(index, slot.generation);
}

void UnregisterHandle(uint32_t handle) {
    if (handle == kNullHandle) return;
    Table& table = TheTable();
    std::lock_guard<std::mutex> guard(table.lock);
    uint32_t index = (handle & kIndexMask) - 1;
    if (index >= table.slots.size()) return;
    Slot& slot = table.slots[index];
    if (slot.object == nullptr || MakeHandle(index, slot.generation) != handle) return;
    slot.object = nullptr;
    slot.generation = (slot.generation + 1) & kGenerationMask;
    table.freeSlots.push_back(index);
    --table.live;
}

IUnknown* LookupHandle(uint32_t handle) {
    if (handle == kNullHandle) return nullptr;
    Table& table = TheTable();
    std::lock_guard<std::mutex> guard(table.lock);
    uint32_t index = (handle & kIndexMask) - 1;
    if (index >= table.slots.size()) return nullptr;
    const Slot& slot = table.slots[index];
    if (slot.object == nullptr || MakeHandle(index, slot.generation) != handle) return nullptr;
    return slot.object;
}

uint32_t LiveHandleCount() {
    Table& table = TheTable();
    std::lock_guard<std::mutex> guard(table.lock);
    return table.live;
}

}  // namespace d3d9
