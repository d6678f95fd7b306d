// The transform stack and matrix operations.
#include "kiv/script/natives/math/kiv_transform_stack.h"

#include <cmath>
#include <cstring>
#include <new>

#include "kiv/script/core/kiv_assert.h"
#include "kiv/script/memory/kiv_runtime_pools.h"

namespace {

// raw and rawSize are what the pool handed out and must get back; entries is the aligned address
// inside that block.
struct Stack {
    KivTransformEntry* entries = nullptr;
    void* raw = nullptr;
    size_t rawSize = 0;
    uint16_t capacity = 0;
    uint16_t count = 0;
};
Stack sStack;  // render thread only

// Clamps an index past the end to the last entry: with capacity 4, index 4 gives entry 3. Null
// means that there is no stack.
KivTransformEntry* EntryAt(uint16_t index) {
    if (sStack.entries == nullptr || sStack.capacity == 0) return nullptr;
    return &sStack.entries[index < sStack.capacity ? index : sStack.capacity - 1];
}

}  // namespace

namespace KivMath {

bool InitStack(uint32_t capacity) {
    KIV_ASSERT_MSG(capacity <= 0xFFFF, "Max Transforms is currently bounded by a uint 16.");
    if (capacity > 0xFFFF) capacity = 0xFFFF;
    // At least one entry is needed, because entry 0 receives the identity below.
    if (capacity == 0) capacity = 1;
    // The old stack goes before the new one is requested, so a refused allocation leaves no stack
    // at all and the entry functions answer null.
    FreeStack();
    FERUL_PoolManager* pool = KivGetGeneralPool();
    // The 16 spare bytes leave room to move the start up to a multiple of 16. A block at 0x1008
    // starts its entries at 0x1010.
    const size_t size = sizeof(KivTransformEntry) * capacity + 16;
    void* raw = pool != nullptr ? pool->MemAlloc(size) : nullptr;
    if (raw == nullptr) return false;
    const uintptr_t aligned = (reinterpret_cast<uintptr_t>(raw) + 15u) & ~static_cast<uintptr_t>(15u);
    sStack.raw = raw;
    sStack.rawSize = size;
    sStack.entries = reinterpret_cast<KivTransformEntry*>(aligned);
    for (uint32_t i = 0; i < capacity; ++i) new (&sStack.entries[i]) KivTransformEntry();
    sStack.capacity = static_cast<uint16_t>(capacity);
    sStack.count = 0;
    LoadIdentityEntry(sStack.entries[0]);
    return true;
}

// Does nothing without a stack. Resetting the structure at the end makes a second call harmless.
void FreeStack() {
    if (sStack.raw == nullptr) return;
    for (uint16_t i = 0; i < sStack.capacity; ++i) sStack.entries[i].~KivTransformEntry();
    if (FERUL_PoolManager* pool = KivGetGeneralPool()) pool->MemFree(sStack.raw, sStack.rawSize);
    sStack = Stack();
}

// The new entry still holds what an earlier use left there; the caller fills it, or uses
// PushIdentity. The count rises even when the entry is clamped, so matching pops return to the
// right place: with capacity 4 and count 3, a push gives count 4 and entry 3, and the pop gives
// count 3 again.
KivTransformEntry* PushStackEntry() {
    KIV_ASSERT_AS(sStack.count + 1 < sStack.capacity, "(m_nStackCount+1) < m_nStackCapacity");
    ++sStack.count;
    return EntryAt(sStack.count);
}

// Returns the entry that is on top after the pop, not the one removed.
KivTransformEntry* PopStackEntry() {
    KIV_ASSERT_AS(sStack.count < sStack.capacity, "m_nStackCount < m_nStackCapacity");
    --sStack.count;
    return EntryAt(sStack.count);
}

KivTransformEntry* GetStackEntry() {
    KIV_ASSERT_AS(sStack.count < sStack.capacity, "m_nStackCount < m_nStackCapacity");
    return EntryAt(sStack.count);
}

bool ClipStackIsEmpty() {
    KIV_ASSERT_AS(sStack.count < sStack.capacity, "m_nStackCount < m_nStackCapacity");
    // Zero means that only the base entry is in use, so entry 0 remains readable on an empty
    // stack.
    return sStack.count == 0;
}

void LoadIdentity() {
    if (KivTransformEntry* entry = GetStackEntry()) LoadIdentityEntry(*entry);
}

void PushIdentity() {
    if (KivTransformEntry* entry = PushStackEntry()) LoadIdentityEntry(*entry);
}

uint16_t StackCount() { return sStack.count; }
uint16_t StackCapacity() { return sStack.capacity; }

void LoadIdentityEntry(KivTransformEntry& entry) {
    Identity(entry.matrix);
    entry.colour.mMultiply.SetValue(0xFFFFFFFFu);
    entry.colour.mAdd.SetValue(0);
}

// Applies a first, then b, for flat transforms. Only six cells are written, so out must already
// hold the identity's other values. The inputs are read into locals first, which lets out be a or
// b. If a moves by 5 in x and b scales by 2 and moves by 1, the new x offset is 5 * 2 + 1 = 11.
void Multiply2D(Matrix& out, const Matrix& b, const Matrix& a) {
    const float a00 = a[0][0], a01 = a[0][1], a10 = a[1][0], a11 = a[1][1], a30 = a[3][0], a31 = a[3][1];
    const float b00 = b[0][0], b01 = b[0][1], b10 = b[1][0], b11 = b[1][1], b30 = b[3][0], b31 = b[3][1];
    out[0][0] = a00 * b00 + a01 * b10;
    out[0][1] = a00 * b01 + a01 * b11;
    out[1][0] = a10 * b00 + a11 * b10;
    out[1][1] = a10 * b01 + a11 * b11;
    out[3][0] = a30 * b00 + a31 * b10 + b30;
    out[3][1] = a30 * b01 + a31 * b11 + b31;
}

void Multiply(Matrix& out, const Matrix& b, const Matrix& a) {
    float ca[4][4];
    float cb[4][4];
    std::memcpy(ca, a, sizeof ca);
    std::memcpy(cb, b, sizeof cb);
    for (int r = 0; r < 4; ++r) {
        // The fourth column of out is left as it was, so out must already have one. The inputs'
        // fourth column still counts: the 1 in a's last row brings in b's translation.
        for (int c = 0; c < 3; ++c) {
            out[r][c] = ca[r][0] * cb[0][c] + ca[r][1] * cb[1][c] + ca[r][2] * cb[2][c] + ca[r][3] * cb[3][c];
        }
    }
}

void From2x3(Matrix& out, const float* m) {
    Identity(out);
    out[0][0] = m[0];
    out[0][1] = m[1];
    out[1][0] = m[2];
    out[1][1] = m[3];
    out[3][0] = m[4];
    out[3][1] = m[5];
}

// The reverse of From2x3. Depth and the fourth column are dropped, so only a flat transform
// survives the round trip.
void To2x3(float* m, const Matrix& matrix) {
    m[0] = matrix[0][0];
    m[1] = matrix[0][1];
    m[2] = matrix[1][0];
    m[3] = matrix[1][1];
    m[4] = matrix[3][0];
    m[5] = matrix[3][1];
}

void Identity(Matrix& out) {
    std::memset(out, 0, sizeof(float) * 16);
    for (int i = 0; i < 4; ++i) out[i][i] = 1.0f;
}

// Writes just the four cells of the rotation, so out should start as the identity. A quarter turn
// takes the row vector (1, 0, 0) to (0, 0, -1).
void RotationAboutY(Matrix& out, float radians) {
    const float c = std::cos(radians), s = std::sin(radians);
    out[0][0] = c;
    out[2][2] = c;
    out[2][0] = s;
    out[0][2] = -s;
}

// Like RotationAboutY, this relies on the other cells being set. A quarter turn takes (0, 1, 0) to
// (0, 0, 1).
void RotationAboutX(Matrix& out, float radians) {
    const float c = std::cos(radians), s = std::sin(radians);
    out[1][1] = c;
    out[2][2] = c;
    out[1][2] = s;
    out[2][1] = -s;
}

}  // namespace KivMath
