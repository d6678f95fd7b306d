// The older C-style linear heap: a bump allocator over caller memory with a
// process-wide current heap. Deprecated: every call prints a notice. Kept
// for the callers that still use it; new code takes LinearResourceAllocator.
// Not synchronised: the heap and the current-heap pointer belong to one thread.
#pragma once

#include <cstdint>

struct QvLinearHeap {
    uint8_t* memory;
    uint32_t allocationCount;
    uint32_t paddingUsed;
    uint32_t currentUsage;  // bytes taken, padding included
    uint32_t capacity;
};

struct QvLinearHeapRestorePoint {
    uint32_t allocationCount;
    uint32_t paddingUsed;
    uint32_t currentUsage;
};

// The heap that QvLinearAllocAlloc takes from.
extern QvLinearHeap* qv_Heap;

QvLinearHeap* QvLinearAllocInitializeHeap(QvLinearHeap* heap, void* mem, uint32_t capacity);
// Returns the previous current heap.
QvLinearHeap* QvLinearAllocSetCurrentHeap(QvLinearHeap* heap);
QvLinearHeap* QvLinearAllocGetCurrentHeap();
// `size` bytes at `alignment` (0: none) from the current heap; null when they
// do not fit, and nothing changes then.
void* QvLinearAllocAlloc(uint32_t size, uint32_t alignment);
void QvLinearAllocGetCurrentHeapRestorePoint(QvLinearHeapRestorePoint* restorePoint);
void QvLinearAllocSetCurrentHeapRestorePoint(const QvLinearHeapRestorePoint* restorePoint);
