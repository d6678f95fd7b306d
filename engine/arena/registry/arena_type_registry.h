// The arena type registry: one record of four callbacks per object type id,
// kept in a buffer that the application hands to qvArenaOpen. Records are
// appended in registration order and never removed; lookups are linear.
//
// A record is 20 bytes, as in the 32-bit design, so a buffer holds the number
// of types the application sized it for (16,384 bytes: 818 types). A
// callback slot is a 16-bit number of the callback in a process-wide table
// of distinct callbacks (ArenaCallbackTable), filled as modules register at
// start-up; calling through a slot is one more array read. The room the
// narrow slots leave holds the alignment the type's objects need, which a
// load checks before it changes anything. Registration and
// the table are written on one thread during start-up and only read after.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qv::core::arena {

class UnfixContextImpl;
class ArenaIterator;

using ArenaUnfixCallback = UnfixContextImpl* (*)(void* object, UnfixContextImpl* context);
using ArenaRefixCallback = void (*)(void* object, uint32_t position, ArenaIterator* iterator);
using ArenaFixupCallback = bool (*)(void* object, ArenaIterator* iterator);
using ArenaDestructCallback = void (*)(void* object);

// The distinct callbacks of every registry record. Number 0 is null.
class ArenaCallbackTable {
  public:
    using Generic = void (*)();
    // 818 types with four distinct callbacks each, and room to spare.
    static constexpr uint32_t kCapacity = 4096;
    static_assert(kCapacity <= UINT16_MAX + 1, "a callback's number fits a slot");

    // The callback's number, added on first sight; 0 for null and when the
    // table is full (reported).
    static uint32_t Intern(Generic callback);
    static Generic At(uint32_t number) { return number < kCapacity ? sCallbacks[number] : nullptr; }
    static uint32_t Size();

  private:
    static Generic sCallbacks[kCapacity];
};

// One callback of a record, stored as its number in ArenaCallbackTable. Set,
// compared and called like the function pointer it stands for.
template <typename Callback>
class ArenaCallbackSlot {
  public:
    ArenaCallbackSlot() = default;
    ArenaCallbackSlot(Callback callback) { *this = callback; }
    ArenaCallbackSlot(std::nullptr_t) {}
    ArenaCallbackSlot& operator=(Callback callback) {
        m_number = static_cast<uint16_t>(
            ArenaCallbackTable::Intern(reinterpret_cast<ArenaCallbackTable::Generic>(callback)));
        return *this;
    }
    ArenaCallbackSlot& operator=(std::nullptr_t) {
        m_number = 0;
        return *this;
    }

    Callback Get() const { return reinterpret_cast<Callback>(ArenaCallbackTable::At(m_number)); }
    template <typename... Args>
    auto operator()(Args... args) const {
        return Get()(args...);
    }
    bool operator==(Callback callback) const { return Get() == callback; }
    bool operator==(std::nullptr_t) const { return m_number == 0; }

  private:
    uint16_t m_number = 0;
};

struct ArenaTypeReg {
    uint32_t typeId;
    ArenaCallbackSlot<ArenaUnfixCallback> unfix;
    ArenaCallbackSlot<ArenaRefixCallback> refix;
    ArenaCallbackSlot<ArenaFixupCallback> fixup;
    ArenaCallbackSlot<ArenaDestructCallback> destruct;  // may be null
    // The alignment the type's callbacks need of an object's address; 1
    // asks nothing beyond what the image's entry states.
    uint32_t alignment;
    // The bytes of an object the type's callbacks read and write whatever
    // the object holds (its fixed record); 0 asks nothing of the entry.
    uint32_t minimumSize;
};
constexpr size_t kArenaTypeRegSize = sizeof(ArenaTypeReg);
static_assert(kArenaTypeRegSize == 20,
              "one id, four callback numbers, an alignment and a size, as the registry buffer is sized for");

struct qv_ArenaTypeRegHeader {
    uint32_t capacity;
    uint32_t count;
};
// The buffer start is rounded up to this, so that records are aligned.
constexpr size_t kArenaTypeRegistryAlignment = alignof(ArenaTypeReg);

UnfixContextImpl* qv_DefaultUnfixCB(void* object, UnfixContextImpl* context);
void qv_DefaultRefixCB(void* object, uint32_t position, ArenaIterator* iterator);
bool qv_DefaultFixupCB(void* object, ArenaIterator* iterator);

// Callbacks for types whose objects need no work in any pass.
UnfixContextImpl* qv_PassThroughUnfixCB(void* object, UnfixContextImpl* context);
void qv_PassThroughRefixCB(void* object, uint32_t position, ArenaIterator* iterator);
bool qv_PassThroughFixupCB(void* object, ArenaIterator* iterator);

class qv_ArenaTypeRegistry {
  public:
    // Lays the registry out in the buffer; null (reported) when the aligned
    // buffer cannot hold the header and one record.
    static qv_ArenaTypeRegistry* Open(void* buffer, size_t size);

    // A new record with the default callbacks; null (reported) when full.
    ArenaTypeReg* Add(uint32_t typeId);
    // The first record of the id, or null.
    ArenaTypeReg* Find(uint32_t typeId);
    const ArenaTypeReg* Find(uint32_t typeId) const;
    // Find, else Add: null only when the registry is full. Registrants check it.
    ArenaTypeReg* Get(uint32_t typeId);

    uint32_t Size() const { return m_header.count; }
    uint32_t Capacity() const { return m_header.capacity; }
    const ArenaTypeReg* Record(uint32_t index) const { return index < m_header.count ? Records() + index : nullptr; }

  private:
    ArenaTypeReg* Records() { return reinterpret_cast<ArenaTypeReg*>(this + 1); }
    const ArenaTypeReg* Records() const { return reinterpret_cast<const ArenaTypeReg*>(this + 1); }

    qv_ArenaTypeRegHeader m_header;
};
static_assert(sizeof(qv_ArenaTypeRegistry) == 8 && sizeof(qv_ArenaTypeRegistry) % alignof(ArenaTypeReg) == 0);

// Registers `typeId` with the four callbacks and the alignment its objects
// need (a power of two); false (reported) when full.
bool RegisterArenaType(qv_ArenaTypeRegistry* registry, uint32_t typeId, ArenaUnfixCallback unfix,
                       ArenaRefixCallback refix, ArenaFixupCallback fixup, ArenaDestructCallback destruct,
                       uint32_t alignment = 1);

// Records that objects of the type need `alignment` (a power of two) for its
// callbacks; a load refuses an image whose object of the type is placed below
// it. Registrants call it with alignof of the type their callbacks read.
void SetArenaTypeAlignment(ArenaTypeReg* record, uint32_t alignment);

// Records that objects of the type hold at least `size` bytes (the fixed
// record its callbacks read and write, and its destruct too after a refused
// load); a load refuses an image whose entry of the type is smaller before
// changing anything. Registrants call it with sizeof the stored record.
void SetArenaTypeMinimumSize(ArenaTypeReg* record, uint32_t size);

// The name of a type id in diagnostics, or null.
const char* GetArenaTypeName(uint32_t typeId);
// Reports a type id that is missing or unusable, by name when it has one.
void qv_AssertObjectTypeIdNotFound(uint32_t typeId, const char* suffix);

}  // namespace qv::core::arena
