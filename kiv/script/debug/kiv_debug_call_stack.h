// The interpreter's debug call stack: what is running, by name, for the
// host's debug queries. An entry copies the name of the record it was made
// from, or points at a name text the caller's value stack held borrowed
// (copied before such a text can die: CopyBorrowedNames), and points at the
// running object without holding a reference (the object outlives its own
// call). The entries are made once, in one block of the general pool, when
// the stack is created.
// Simulation thread only.
#pragma once

#include <cstdint>

#include "kiv/script/core/kiv_assert.h"
#include "kiv/script/string/vy_string.h"

class KivValue;

// Kinds of entries (bit values).
namespace KivDebugKind {
constexpr uint32_t kTimer = 0x80000;
constexpr uint32_t kFrameControls = 0x100000;
constexpr uint32_t kFrameActions = 0x200000;
constexpr uint32_t kInputHandler = 0x400000;
constexpr uint32_t kArraySort = 0x1000000;
constexpr uint32_t kEventByName = 0x2000000;
constexpr uint32_t kCallFunction = 0x4000000;
constexpr uint32_t kCallMethod = 0x8000000;
constexpr uint32_t kConstruct = 0x10000000;
}  // namespace KivDebugKind

// What a caller describes its run with.
struct KivDebugRecord {
    const char* name;
    KivValue* object;  // the script function that runs, or null
    uint32_t kind;
};

struct KivDebugEntry {
    const VyStringC& Name() const { return borrowedName != nullptr ? *borrowedName : name; }

    VyStringC name;                    // an own copy, or empty
    const VyStringC* borrowedName;     // or the text of a borrowed name value
    KivValue* object;
    uint32_t kind;
};

class KivDebugCallStack {
  public:
    KivDebugCallStack() = default;
    ~KivDebugCallStack();
    KivDebugCallStack(const KivDebugCallStack&) = delete;
    KivDebugCallStack& operator=(const KivDebugCallStack&) = delete;

    bool Create(int32_t capacity);
    // Pops and destroys every entry, then frees the array.
    void Destroy();

    // A push beyond the capacity is reported and refused.
    void Push(const KivDebugRecord& record);
    // Inline: every script call pushes and pops one entry.
    void Push(const VyStringC& name, KivValue* object, uint32_t kind) {
        KIV_ASSERT_AS(mCount < mCapacity, "m_nElements < m_nCapacity");
        if (mCount >= mCapacity) return;
        KivDebugEntry& entry = mEntries[mCount++];
        entry.name = name;
        entry.object = object;
        entry.kind = kind;
    }
    // Points at `name` without a copy: it is the text of a string value
    // the caller's value stack held borrowed, which dies only in a flush
    // of the delayed-release vector, whose before-destroy hook calls
    // CopyBorrowedNames first.
    void PushBorrowedName(const VyStringC& name, KivValue* object, uint32_t kind) {
        KIV_ASSERT_AS(mCount < mCapacity, "m_nElements < m_nCapacity");
        if (mCount >= mCapacity) return;
        KivDebugEntry& entry = mEntries[mCount++];
        entry.borrowedName = &name;
        entry.object = object;
        entry.kind = kind;
        ++mBorrowedNames;
    }
    void Pop() {
        if (mCount <= 0) return;
        KivDebugEntry& entry = mEntries[--mCount];
        if (entry.borrowedName != nullptr) {
            entry.borrowedName = nullptr;
            --mBorrowedNames;
        } else {
            entry.name.Clear();  // the name's text is not kept past its call
        }
        entry.object = nullptr;
    }
    // Every entry that points at a borrowed name takes a copy of its own.
    void CopyBorrowedNames() {
        if (mBorrowedNames != 0) CopyBorrowedNamesSlow();
    }

    int32_t GetSize() const { return mCount; }
    // The entry `depth` places below the top (0 = top); null outside.
    const KivDebugEntry* At(int32_t depth) const;

  private:
    void CopyBorrowedNamesSlow();

    KivDebugEntry* mEntries = nullptr;
    int32_t mCount = 0;
    int32_t mCapacity = 0;
    int32_t mBorrowedNames = 0;  // entries pointing at a borrowed name
};

// The interpreter's stack, as the host's debug queries read it.
int32_t KivGetDebugCallStackSize();
// The name of the entry `index` places below the top; null (reported) when
// the index is outside the stack.
const char* KivGetDebugCallStackName(int32_t index);
// Set by the interpreter at start-up (null at shut-down).
void KivSetPublishedDebugCallStack(const KivDebugCallStack* stack);
