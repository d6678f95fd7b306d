// The C-style linear heap.
#include "engine/core/resource/linear_heap.h"

#include <cstddef>

#include "engine/core/debug/assert.h"
#include "engine/core/debug/deprecated.h"
#include "engine/core/memory/align.h"

QvLinearHeap* qv_Heap = nullptr;

QvLinearHeap* QvLinearAllocInitializeHeap(QvLinearHeap* heap, void* mem, uint32_t capacity) {
    QV_REPORT_DEPRECATED("");
    QV_ASSERT(heap);
    QV_ASSERT(mem);
    if (heap == nullptr) return nullptr;
    *heap = QvLinearHeap{static_cast<uint8_t*>(mem), 0, 0, 0, mem != nullptr ? capacity : 0};
    return heap;
}

QvLinearHeap* QvLinearAllocSetCurrentHeap(QvLinearHeap* heap) {
    QV_REPORT_DEPRECATED("");
    QvLinearHeap* previous = qv_Heap;
    qv_Heap = heap;
    return previous;
}

QvLinearHeap* QvLinearAllocGetCurrentHeap() {
    QV_REPORT_DEPRECATED("");
    return qv_Heap;
}

void* QvLinearAllocAlloc(uint32_t size, uint32_t alignment) {
    QV_REPORT_DEPRECATED("");
    QV_ASSERT(qv_Heap);
    if (qv_Heap == nullptr) return nullptr;
    uint8_t* const top = qv_Heap->memory + qv_Heap->currentUsage;
    const uint32_t padding =
        alignment != 0 ? static_cast<uint32_t>(static_cast<uint8_t*>(MemAlign(top, alignment)) - top) : 0;
    // Summed in 64 bits: a huge size must not wrap around and appear to fit.
    if (uint64_t{qv_Heap->currentUsage} + padding + size > qv_Heap->capacity) return nullptr;
    qv_Heap->allocationCount += 1;
    qv_Heap->paddingUsed += padding;
    qv_Heap->currentUsage += size + padding;
    return top + padding;
}

void QvLinearAllocGetCurrentHeapRestorePoint(QvLinearHeapRestorePoint* restorePoint) {
    QV_REPORT_DEPRECATED("");
    QV_ASSERT(qv_Heap != NULL);
    QV_ASSERT(restorePoint != NULL);
    if (qv_Heap == nullptr || restorePoint == nullptr) return;
    *restorePoint = {qv_Heap->allocationCount, qv_Heap->paddingUsed, qv_Heap->currentUsage};
}

void QvLinearAllocSetCurrentHeapRestorePoint(const QvLinearHeapRestorePoint* restorePoint) {
    QV_REPORT_DEPRECATED("");
    QV_ASSERT(qv_Heap != NULL);
    QV_ASSERT(restorePoint != NULL);
    if (qv_Heap == nullptr || restorePoint == nullptr) return;
    QV_ASSERT(qv_Heap->currentUsage >= restorePoint->currentUsage);
    qv_Heap->allocationCount = restorePoint->allocationCount;
    qv_Heap->paddingUsed = restorePoint->paddingUsed;
    qv_Heap->currentUsage = restorePoint->currentUsage;
}
