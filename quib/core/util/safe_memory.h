// The SDK's guarded memory operations. Each checks its arguments and reports
// every violated condition through the debug strategy; a null pointer then
// skips the operation (it would only crash), any other violation does not.
#pragma once

#include <cstddef>

namespace Quib {

void MemCopy(void* pDest, const void* pSource, size_t uSize);
// Copy that allows the areas to overlap.
void MemMove(void* pDest, const void* pSource, size_t uSize);
// Fills with the low byte of `uData`; 0 works but MemClear says it better.
void MemFill8(void* pDest, unsigned uData, size_t uSize);
void MemClear(void* pDest, size_t uSize);
// Negative, zero or positive as the first differing byte; 0 for a null area.
int MemCompare(const void* pSource1, const void* pSource2, size_t uSize);

}  // namespace Quib
