// Scratch stack allocator.
#include "engine/audio/core/stack_allocator.h"

#include "engine/audio/core/audio_util.h"

namespace qv::audio::core {

// The limits are rounded inwards to multiples of 128, which keeps mpTop a multiple of 128 from
// then on. A range of 0x1010 to 0x1FF0 becomes 0x1080 to 0x1F80.
void StackAllocator::Init(void* start, void* end, System* system) {
    mpSystem = system;
    mpLowerLimit = AlignUp(reinterpret_cast<uintptr_t>(start), 128);
    const uintptr_t e = reinterpret_cast<uintptr_t>(end);
    mpUpperLimit = e < 128 ? 0 : (e & ~uintptr_t(127));
    mpTop = mpUpperLimit;
    QVA_CHECK(mpSystem, mpUpperLimit >= mpLowerLimit, "0 <= (intptr_t)mpUpperLimit - (intptr_t)mpLowerLimit",
              "qv::audio::core::StackAllocator::Init - Invalid stack size, must be initialized with a positive size.");
    // An inverted range becomes an empty stack; otherwise mpTop - mpLowerLimit would wrap to a
    // huge free size.
    if (mpUpperLimit < mpLowerLimit) mpTop = mpUpperLimit = mpLowerLimit;
}

void* StackAllocator::Alloc(Handle* pHandle, int size) {
    QVA_CHECK(mpSystem, pHandle != nullptr, "pHandle != 0", "qv::audio::core::StackAllocator::Alloc - pHandle must be non zero.");
    if (pHandle == nullptr) return nullptr;
    const uintptr_t bytes = AlignUp(uintptr_t(size < 0 ? 0 : size), 128);
    // Comparing with the space left, and not subtracting from mpTop first, avoids a wrap below
    // zero when the request is too large.
    const bool fits = bytes <= mpTop - mpLowerLimit;
    QVA_CHECK(mpSystem, fits, "(uintptr_t)size <= mpTop - mpLowerLimit",
              "qv::audio::core::StackAllocator::Alloc - Allocation failed, stack full.");
    if (!fits) {
        pHandle->pMem = nullptr;
        pHandle->pLastTop = 0;
        return nullptr;
    }
    // The old top is what Free restores. With the top at 0x1F80, a request for 200 bytes takes
    // 256, returns 0x1E80 and records 0x1F80.
    pHandle->pLastTop = mpTop;
    mpTop -= bytes;
    pHandle->pMem = reinterpret_cast<void*>(mpTop);
    return pHandle->pMem;
}

// A handle whose pMem is null is ignored, so releasing after a failed Alloc, or twice through the
// same handle, does nothing.
void StackAllocator::Free(Handle* pHandle) {
    QVA_CHECK(mpSystem, pHandle != nullptr, "pHandle != 0", "qv::audio::core::StackAllocator::Free - pHandle must be non zero.");
    if (pHandle == nullptr || pHandle->pMem == nullptr) return;
    const uintptr_t mem = reinterpret_cast<uintptr_t>(pHandle->pMem);
    const bool inside = mpLowerLimit <= mem && mem < mpUpperLimit;
    QVA_CHECK(mpSystem, inside, "(mpLowerLimit <= (uintptr_t)pHandle->pMem && (uintptr_t)pHandle->pMem < mpUpperLimit)",
              "qv::audio::core::StackAllocator::Free - memory handle invalid");
    QVA_CHECK(mpSystem, mem <= pHandle->pLastTop, "pHandle->pMem <= (void*)pHandle->pLastTop",
              "qv::audio::core::StackAllocator::Free - memory handle invalid");
    QVA_CHECK(mpSystem, mem == mpTop, "(uintptr_t)pHandle->pMem == mpTop",
              "qv::audio::core::StackAllocator::Free - invalid handle, out of order deallocation?");
    // Being out of order is not a reason to return here. If A is released before the later B, the
    // top moves up to A's old top; B's release then leaves it there, because B's old top is lower.
    if (!inside || mem > pHandle->pLastTop) return;
    // An out-of-order release still unwinds to that handle's top, which
    // releases everything allocated after it too; the caller has been told.
    if (pHandle->pLastTop > mpTop) mpTop = pHandle->pLastTop;
    pHandle->pMem = nullptr;
    pHandle->pLastTop = 0;
}

}  // namespace qv::audio::core
