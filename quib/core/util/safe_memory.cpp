// The guarded memory operations over the C library's.
#include "quib/core/util/safe_memory.h"

#include <cstring>

#include "quib/core/base/debug_report.h"

namespace Quib {

// Wraps the C memory functions so that bad arguments are reported first. Checks are evaluated into
// separate flags, not joined with &&, so that two null pointers yield two reports. A size of zero
// is reported too, but the call goes ahead and changes nothing. MemCopy rests on memcpy and so
// needs areas that do not overlap.
void MemCopy(void* pDest, const void* pSource, size_t uSize) {
    const bool destOk = QUIB_CHECK(pDest != NULL, kNullObjectMessage);
    const bool sourceOk = QUIB_CHECK(pSource != NULL, kNullObjectMessage);
    QUIB_CHECK(uSize > 0, "Attempt to MemCopy 0 bytes.");
    if (destOk && sourceOk) memcpy(pDest, pSource, uSize);
}

void MemMove(void* pDest, const void* pSource, size_t uSize) {
    const bool destOk = QUIB_CHECK(pDest != NULL, kNullObjectMessage);
    const bool sourceOk = QUIB_CHECK(pSource != NULL, kNullObjectMessage);
    QUIB_CHECK(uSize > 0, "Attempt to MemCopy 0 bytes.");
    if (destOk && sourceOk) memmove(pDest, pSource, uSize);
}

void MemFill8(void* pDest, unsigned uData, size_t uSize) {
    const bool destOk = QUIB_CHECK(pDest != NULL, kNullObjectMessage);
    // The check looks at the whole value, the fill at its low byte: 256 passes unreported and
    // still fills with zeros.
    QUIB_CHECK(uData > 0,
               "MemFill8 may be less efficient than MemClear.  Please use MemClear when setting memory to 0.");
    QUIB_CHECK(uSize > 0, "Attempt to MemFill8 a buffer of size 0.");
    if (destOk) memset(pDest, static_cast<unsigned char>(uData), uSize);
}

void MemClear(void* pDest, size_t uSize) {
    const bool destOk = QUIB_CHECK(pDest != NULL, kNullObjectMessage);
    QUIB_CHECK(uSize > 0, "Attempt to MemClear a buffer of size 0.");
    if (destOk) memset(pDest, 0, uSize);
}

int MemCompare(const void* pSource1, const void* pSource2, size_t uSize) {
    const bool firstOk = QUIB_CHECK(pSource1 != NULL, kNullObjectMessage);
    const bool secondOk = QUIB_CHECK(pSource2 != NULL, kNullObjectMessage);
    QUIB_CHECK(uSize > 0, "Attempt to compare 0 bytes.");
    // Callers cannot tell this 0 from equal areas.
    if (!firstOk || !secondOk) return 0;
    return memcmp(pSource1, pSource2, uSize);
}

}  // namespace Quib
